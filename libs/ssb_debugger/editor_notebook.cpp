/*
 * Keeps one tab per open script in a notebook, keyed by ROM path in `editors`, and shows a
 * "placeholder" child of the stack instead while none is open. open_ssb builds a ScriptEditor,
 * which loads the script, and adds it as a page; close_tab and close_all_tabs ask about unsaved
 * changes before discard_tab or drop_all_tabs remove pages without asking. `currently_open`
 * follows the notebook's switch-page signal, and the methods that add or remove pages also set it,
 * so save_current acts on the shown script.
 */
#include "ssb_debugger/editor_notebook.h"

#include <vector>

#include "lanternox_files/core/i18n.h"
#include "ssb_debugger/abstract_debugger_control_context.h"
#include "ssb_debugger/ssb_file_manager.h"

namespace ssb_debugger {

using lanternox_files::_;

EditorNotebook::EditorNotebook(Gtk::Notebook& notebook_, Gtk::Stack& stack_, Gtk::Window& window_,
                               AbstractDebuggerControlContext& context_, std::shared_ptr<SsbFileManager> file_manager_,
                               SceneLookup scene_of_)
    : notebook(notebook_),
      stack(stack_),
      window(window_),
      context(context_),
      file_manager(std::move(file_manager_)),
      scene_of(std::move(scene_of_)) {
    // Tracks the page the user switches to; the cast yields null for a page that is not a
    // ScriptEditor.
    switch_page = notebook.signal_switch_page().connect(
        [this](Gtk::Widget* page, guint) { currently_open = dynamic_cast<ScriptEditor*>(page); });
    // No scripts are open yet, so this shows the placeholder.
    update_placeholder();
}

EditorNotebook::~EditorNotebook() {
    // Disconnected first so that removing pages during teardown no longer runs the handler on this
    // object.
    switch_page.disconnect();
    drop_all_tabs();
}

void EditorNotebook::open_ssb(const std::string& filename) {
    auto found = editors.find(filename);
    if (found == editors.end()) {
        std::unique_ptr<ScriptEditor> editor;
        try {
            // The scene comes from the script list through `scene_of`; the constructor loads the
            // script, so a load failure throws here.
            editor = std::make_unique<ScriptEditor>(context, file_manager, window, filename, scene_of(filename));
        } catch (...) {
            context.display_error(std::current_exception(), _("The script could not be opened."),
                                  std::string(_("Lanternox Script Engine Debugger - Error")), {{"script", filename}},
                                  true);
            // Nothing was added: no page, no map entry, and the host is not told of an edit.
            return;
        }
        ScriptEditor& added = *editor;
        // The filename is captured by value; the close button goes through close_tab, so unsaved
        // changes are asked about.
        added.close_button().signal_clicked().connect([this, filename] { close_tab(filename); });
        found = editors.emplace(filename, std::move(editor)).first;
        notebook.append_page(added, added.tab_label());
        notebook.set_tab_reorderable(added, true);
        // The host hears about a script only when its tab is first created, not when an open tab
        // is shown again.
        context.on_script_edit(filename);
    }
    update_placeholder();
    notebook.set_current_page(notebook.page_num(*found->second));
    // Also set directly so it is correct without relying on the switch-page handler alone.
    currently_open = found->second.get();
}

bool EditorNotebook::close_tab(const std::string& filename) {
    auto found = editors.find(filename);
    // An unknown path counts as closed.
    if (found == editors.end()) return true;
    if (found->second->is_modified()) {
        switch (ask_unsaved(_("Save the changes to this script before closing it?"))) {
            case Unsaved::CANCEL:
                return false;
            case Unsaved::SAVE:
                // A failed save has already shown its error; the tab stays open.
                if (!found->second->save()) return false;
                break;
            case Unsaved::DISCARD:
                break;
        }
    }
    discard_tab(filename);
    return true;
}

bool EditorNotebook::close_all_tabs() {
    std::vector<ScriptEditor*> unsaved;
    for (auto& [name, editor] : editors) {
        if (editor->is_modified()) unsaved.push_back(editor.get());
    }
    if (!unsaved.empty()) {
        switch (ask_unsaved(_("Some scripts have unsaved changes. Save them before closing?"))) {
            case Unsaved::CANCEL:
                return false;
            case Unsaved::SAVE:
                for (auto* editor : unsaved) {
                    // The first failing save stops here with every tab still open; scripts saved
                    // before it stay saved.
                    if (!editor->save()) return false;
                }
                break;
            case Unsaved::DISCARD:
                break;
        }
    }
    drop_all_tabs();
    return true;
}

void EditorNotebook::drop_all_tabs() {
    while (!editors.empty()) discard_tab(std::string(editors.begin()->first));
}

bool EditorNotebook::save_current() {
    return currently_open != nullptr && currently_open->save();
}

EditorNotebook::Unsaved EditorNotebook::ask_unsaved(const std::string& question) {
    auto dialog = context.message_dialog(&window, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                                         Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, question,
                                         {.secondary_text = std::string(_("Unsaved changes are lost."))});
    dialog->add_button(_("Close _without Saving"), Gtk::RESPONSE_NO);
    dialog->add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
    dialog->add_button(_("_Save"), Gtk::RESPONSE_YES);
    dialog->set_default_response(Gtk::RESPONSE_YES);
    int response = dialog->run();
    dialog.reset();
    // Any other response, including closing the dialog, counts as cancel.
    if (response == Gtk::RESPONSE_NO) return Unsaved::DISCARD;
    if (response == Gtk::RESPONSE_YES) return Unsaved::SAVE;
    return Unsaved::CANCEL;
}

void EditorNotebook::discard_tab(const std::string& filename) {
    auto found = editors.find(filename);
    if (found == editors.end()) return;
    // The editor is moved out so it stays alive until the notebook has dropped its page, and it is
    // already gone from the map while that happens.
    std::unique_ptr<ScriptEditor> editor = std::move(found->second);
    editors.erase(found);
    if (currently_open == editor.get()) currently_open = nullptr;
    notebook.remove_page(*editor);
    editor.reset();
    // If nothing set it during the removal, picks the page that is now current.
    if (currently_open == nullptr && notebook.get_n_pages() > 0) {
        currently_open = dynamic_cast<ScriptEditor*>(notebook.get_nth_page(notebook.get_current_page()));
    }
    update_placeholder();
}

void EditorNotebook::update_placeholder() {
    stack.set_visible_child(editors.empty() ? "placeholder" : "editors");
}

}  // namespace ssb_debugger
