/*
 * Carries a ROM project through opening, saving, Save As, reloading and closing the window, and
 * keeps the recent-files list. Opens and saves are started here and finished by completions that
 * the host passes back: open_file and save point loading_dialog at the builder's
 * file_opening_dialog, start RomProject::open or project->save, then run that dialog modally until
 * on_file_opened, on_file_saved or their error handlers hide it. after_save_action and
 * last_save_succeeded carry state from the start of a save to its completion. The prompts'
 * unsaved-changes answer decides whether an open or a close goes on, saves first, or stops.
 * connect_handlers needs the dialog taken in the constructor, and disconnect, which the destructor
 * also runs, drops every connection made there.
 */
#include "lanternox/app/controller/project_lifecycle.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "lanternox/app/controller/main_window_frame.h"
#include "lanternox/app/controller/project_prompts.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/project/project_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox {

namespace fs = std::filesystem;
using lanternox_files::_;
using lanternox_files::f;

namespace {

// Fetched once, on the first call, and the same logger is returned after that.
std::shared_ptr<spdlog::logger> lifecycle_logger() {
    static auto log = get_logger("lanternox.controller.main_controller");
    return log;
}

// Keeps only the last path component, so "/roms/game.nds" gives "game.nds".
std::string base_name(const std::string& path) {
    return fs::path(path).filename().string();
}

// Rethrows the error to reach its message. A null pointer gives an empty string, and anything not
// derived from std::exception gives the translated "Unknown error.".
std::string exception_text(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return _("Unknown error.");
    }
    return {};
}

}  // namespace

// Reads the recent files from the settings only here; later changes go through
// update_recent_files, which writes them back.
ProjectLifecycle::ProjectLifecycle(const Glib::RefPtr<Gtk::Builder>& builder_, Gtk::ApplicationWindow& window_,
                                   LanternoxSettingsStore& settings_, MainWindowFrame& frame_, ProjectViewHost& views_,
                                   DebuggerManager& debugger_, ProjectPrompts& prompts_, ProjectHost& host_)
    : builder(builder_),
      window(window_),
      settings(settings_),
      frame(frame_),
      views(views_),
      debugger(debugger_),
      prompts(prompts_),
      host(host_) {
    recent = settings.get_recent_files();
    recent_files_store = builder_get_assert<Gtk::ListStore>(builder, "recent_files_store");
    // A missing store stops construction, so the rest of the class can use recent_files_store
    // without checking it.
    if (!recent_files_store) throw AssertionError("lanternox.glade lacks the list store 'recent_files_store'.");
    // The unique_ptr takes the builder's top-level dialog and deletes it when the lifecycle is
    // destroyed.
    file_opening_dialog.reset(&builder_require<Gtk::Dialog>(builder, "file_opening_dialog"));
}

ProjectLifecycle::~ProjectLifecycle() {
    // Dropping the connections first means no signal can reach a member function after this object
    // is gone.
    disconnect();
}

void ProjectLifecycle::disconnect() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
}

void ProjectLifecycle::connect_handlers() {
    connections.push_back(
        window.signal_delete_event().connect(sigc::mem_fun(*this, &ProjectLifecycle::on_main_window_delete_event)));
    // The false makes this handler run before the window's default key handling, so Ctrl+S and
    // Ctrl+O are seen before the focused widget gets the key.
    connections.push_back(
        window.signal_key_press_event().connect(sigc::mem_fun(*this, &ProjectLifecycle::on_key_press_event), false));
    // The window we hold is never destroyed while we live: closing it (the default of its delete
    // request, like any gtk_widget_destroy of a window owned from C++) only hides it, and the
    // application ends once its last window is hidden.
    connections.push_back(window.signal_hide().connect(sigc::mem_fun(*this, &ProjectLifecycle::on_destroy)));

    // Looks up each button by id, failing on a missing one through builder_require, and keeps the
    // connection so disconnect can drop it.
    auto button = [this](const char* id, void (ProjectLifecycle::*handler)()) {
        connections.push_back(
            builder_require<Gtk::Button>(builder, id).signal_clicked().connect(sigc::mem_fun(*this, handler)));
    };
    button("save_button", &ProjectLifecycle::on_save_button_clicked);
    button("save_as_button", &ProjectLifecycle::on_save_as_button_clicked);
    button("reload_button", &ProjectLifecycle::on_reload_button_clicked);
    button("open_more", &ProjectLifecycle::on_open_more_clicked);
    button("open_more_main", &ProjectLifecycle::on_open_more_clicked);
    // Both recent-file trees, in the popover and on the start page, share the store and this
    // handler.
    for (const char* id : {"open_tree", "open_tree_main"}) {
        auto& tree = builder_require<Gtk::TreeView>(builder, id);
        // Activation (a click, or Enter), not any change of selection: a tree view that gets the
        // keyboard focus selects its first row by itself, and that must not open a ROM.
        connections.push_back(
            tree.signal_row_activated().connect([this, &tree](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) {
                on_open_tree_selection_changed(tree);
            }));
    }
    // The loading dialog ends with its open or save, never by the user.
    connections.push_back(file_opening_dialog->signal_delete_event().connect([](GdkEventAny*) { return true; }));
}

// --- Opening --------------------------------------------------------------------------------

void ProjectLifecycle::on_open_more_clicked() {
    // Closes the open menu first. A cancelled chooser gives nothing, and then nothing is opened.
    if (auto* popover = builder_get_assert<Gtk::Popover>(builder, "open_menu")) popover->popdown();
    if (auto filename = prompts.choose_file_to_open()) open_file(*filename);
}

void ProjectLifecycle::on_open_tree_selection_changed(Gtk::TreeView& tree) {
    auto selection = tree.get_selection();
    auto row = selection->get_selected();
    if (!row) return;
    std::string path;
    // Column 0 holds the full path; column 1 only holds the text shown (see
    // load_recent_files_lists).
    row->get_value(0, path);
    // Unselected at once, so picking the same file again later still reacts.
    selection->unselect_all();
    if (auto* popover = builder_get_assert<Gtk::Popover>(builder, "open_menu")) popover->popdown();
    open_file(path);
}

void ProjectLifecycle::open_file(const std::string& filename) {
    // False covers a cancel and also a save that reopens this file itself once it succeeds.
    if (!check_open_file(filename)) return;
    // Set before the open starts, so a completion that arrives during RomProject::open can hide
    // the dialog and leave run_loading_dialog nothing to run.
    loading_dialog = file_opening_dialog.get();
    builder_require<Gtk::Label>(builder, "file_opening_dialog_label")
        .set_text(f("Loading ROM \"{rom_name}\"...", fmt::arg("rom_name", base_name(filename))));
    if (!RomProject::open(filename, host)) {
        // Cancelled at the backup question: nothing opens and no completion comes.
        loading_dialog = nullptr;
        return;
    }
    // The recent files learn of the file once it has opened (on_file_opened).
    run_loading_dialog();
}

bool ProjectLifecycle::check_open_file(const std::string& filename) {
    // The debugger's own unsaved-script check comes first; if it refuses, the project question is
    // never asked.
    if (!debugger.check_save()) return false;
    auto project = RomProject::get_current();
    if (project && project->has_modifications()) {
        const int response = prompts.show_are_you_sure(*project);
        // Response 0 ("Don't Save") replaces the project and drops its changes. Response 1 saves
        // and calls open_file again from the after-save action. Any other response, cancel
        // included, stops the open.
        if (response == 0) return true;
        if (response == 1) save(false, [this, filename] { open_file(filename); });
        return false;
    }
    return true;
}

void ProjectLifecycle::reload_project() {
    auto project = RomProject::get_current();
    // With no project, or a project that has no file name, there is nothing to reopen.
    if (!project || project->filename().empty()) return;
    open_file(project->filename().string());
}

void ProjectLifecycle::on_reload_button_clicked() {
    reload_project();
}

void ProjectLifecycle::run_loading_dialog() {
    // Null here means a completion already came and hid the dialog, so it must not be run again.
    Gtk::Dialog* dialog = loading_dialog;
    if (dialog == nullptr) return;
    dialog->set_transient_for(window);
    dialog->run();
}

void ProjectLifecycle::hide_loading_dialog() {
    if (loading_dialog) loading_dialog->hide();
    loading_dialog = nullptr;
}

bool ProjectLifecycle::on_file_opened() {
    auto load_span = record_span("sys", "on-file-loaded");
    auto project = RomProject::get_current();
    // A completion with no current project goes down the same error path as a failed load.
    if (!project) {
        on_file_opened_error(std::make_exception_ptr(std::logic_error("The opened project is gone.")));
        return false;
    }
    {
        auto span = record_span("ui", "init-sprite-loader");
        if (auto provider = project->get_sprite_provider()) provider->init_loader(window.get_screen());
    }
    {
        auto span = record_span("ui", "init-window-after-file-load");
        views.replace_project(project);
        // These controls only make sense with a project loaded, so they are enabled here and not
        // before.
        for (const char* id : {"save_button", "save_as_button", "settings_tessellar", "settings_spritecollab",
                               "reload_button", "main_item_list_search", "debugger_button"}) {
            if (auto* widget = builder_get_assert<Gtk::Widget>(builder, id)) widget->set_sensitive(true);
        }
        if (auto* tree_box = builder_get_assert<Gtk::Widget>(builder, "main_tree_box")) tree_box->show();
        frame.set_title(project->filename().filename().string(), false);
    }
    // Fetched before the try so it stays in scope for the lines after it. A missing module is only
    // thrown inside the try, so it reaches on_file_opened_error like any other load failure.
    std::shared_ptr<rom::RomModule> rom_module = rom::rom_module_of(*project);
    try {
        if (!rom_module) throw std::logic_error("The project has no ROM module.");
        rom_module->load_rom_data();
        project->init_patch_properties();
        lifecycle_logger()->info("Loaded ROM {} ({})", project->filename().string(),
                                 rom_module->get_static_data().game_edition);
        ItemTree& tree = views.item_tree();
        {
            auto span = record_span("load-tree-items", "RomModule");
            rom_module->load_tree_items(tree);
        }
        debugger.handle_project_change();
        auto modules = project->get_modules(false);
        // The sort is stable, so modules with equal sort orders keep the order get_modules gave.
        // For example, orders 2, 1, 2 for modules a, b, c load as b, a, c.
        std::stable_sort(modules.begin(), modules.end(),
                         [](const auto& a, const auto& b) { return a->module_sort_order() < b->module_sort_order(); });
        for (const auto& module : modules) {
            auto span = record_span("load-tree-items", module->module_class_name());
            module->load_tree_items(tree);
            if (module->module_class_name() == map_bg::MapBgModule::class_name()) views.set_map_bg_module(module.get());
        }
        {
            auto span = record_span("ui", "finalize-tree");
            tree.finalize();
        }
        // The open event fires only after the whole tree is finalized and the debugger has seen
        // the change.
        EventManager::instance().trigger(EVT_PROJECT_OPEN, {.project = project});
        if (auto root = rom_module->get_root_node(); root && root->valid()) views.select_entry(*root);
    } catch (...) {
        on_file_opened_error(std::current_exception());
        return false;
    }
    update_recent_files(project->filename().string());
    // rom_module cannot be null here: a null module would have thrown inside the try.
    if (auto root = rom_module->get_root_node(); root && root->valid()) host.load_view_main_list(*root);
    hide_loading_dialog();
    return true;
}

void ProjectLifecycle::on_file_opened_error(std::exception_ptr error) {
    lifecycle_logger()->error("Error on file open.\n{}", exception_text(error));
    hide_loading_dialog();
    // After a failed load, the project on screen may no longer be the current one. In that case
    // the view is cleared, because saves would go to a different project than the one shown.
    if (RomProject::get_current() != views.shown_project()) {
        // The load failed and no project is current: the tree and view on screen belong to a project
        // that is no longer the one edits would be saved to. Leave nothing editable behind.
        views.replace_project(nullptr);
        views.show_start_page();
        frame.reset_title();
    }
    prompts.show_error(error, exception_text(error), _("Error opening the ROM"));
}

// --- Saving ---------------------------------------------------------------------------------

void ProjectLifecycle::on_save_button_clicked() {
    save();
}

// force skips the modification check, which Save As needs. A new call replaces any after-save
// action still pending.
void ProjectLifecycle::save(bool force, std::function<void()> action) {
    auto project = RomProject::get_current();
    if (!project || (!force && !project->has_modifications())) return;
    after_save_action = std::move(action);
    loading_dialog = file_opening_dialog.get();
    const std::string rom_name = project->filename().filename().string();
    builder_require<Gtk::Label>(builder, "file_opening_dialog_label")
        .set_text(f("Saving ROM \"{rom_name}\"...", fmt::arg("rom_name", rom_name)));
    lifecycle_logger()->debug("Saving ROM {}.", project->filename().string());
    // Returns before the save ends; the host reports the result through on_file_saved or
    // on_file_saved_error.
    project->save(&host);
    run_loading_dialog();
}

void ProjectLifecycle::on_file_saved() {
    // Only this completion sets the flag, which Save As clears just before its save.
    last_save_succeeded = true;
    hide_loading_dialog();
    if (auto project = RomProject::get_current()) frame.set_title(project->filename().filename().string(), false);
    // The title and the item tree lose their unsaved marks only after a successful save.
    views.item_tree().mark_all_as_unmodified();
    if (after_save_action) {
        // Taken before it runs: the action may start a save of its own with a new action.
        auto action = std::move(after_save_action);
        after_save_action = nullptr;
        action();
    }
}

void ProjectLifecycle::on_file_saved_error(std::exception_ptr error) {
    // last_save_succeeded stays as it was, so a Save As waiting on this save puts the old file
    // name back.
    lifecycle_logger()->error("Error on save open.\n{}", exception_text(error));
    hide_loading_dialog();
    prompts.show_error(error, exception_text(error), _("Error saving the ROM"));
}

void ProjectLifecycle::on_save_as_button_clicked() {
    auto project = RomProject::get_current();
    if (!project) return;
    auto chosen = prompts.choose_file_to_save_as(project->filename().string());
    if (!chosen) return;
    const std::string filename = lanternox_files::add_extension_if_missing(*chosen, "nds");
    // The save writes to the project's file name, so the project takes the new one for the save;
    // everything else follows only once the file was written.
    const fs::path previous = project->filename();
    // The old name is kept so it can be restored if the save under the new name fails.
    project->set_filename(filename);
    last_save_succeeded = false;
    save(true);
    // save(true) does not return until its loading dialog closes, and that only happens in a
    // completion, so the flag already holds the result here.
    if (!last_save_succeeded) {
        // Nothing was written under the new name: the project stays with the file it came from.
        project->set_filename(previous);
        return;
    }
    // Only after the file is written do the ROM module and the recent files take the new name.
    if (auto rom_module = rom::rom_module_of(*project)) rom_module->update_filename();
    update_recent_files(filename);
}

// --- Recent files -------------------------------------------------------------------------------

void ProjectLifecycle::update_recent_files(const std::string& path) {
    // Moves path to the front and drops duplicates, keeping first positions: [a, b, c] with b
    // gives [b, a, c].
    std::vector<std::string> updated{path};
    for (const auto& entry : recent) {
        if (std::find(updated.begin(), updated.end(), entry) == updated.end()) updated.push_back(entry);
    }
    recent = std::move(updated);
    // A failed store only logs a warning; the list in memory still holds the new order.
    try {
        settings.set_recent_files(recent);
    } catch (const std::exception& error) {
        lifecycle_logger()->warn("Could not store the recent files: {}", error.what());
    }
}

void ProjectLifecycle::load_recent_files_lists() {
    auto& open_tree_sw = builder_require<Gtk::ScrolledWindow>(builder, "open_tree_sw");
    auto& open_tree_main_sw = builder_require<Gtk::ScrolledWindow>(builder, "open_tree_main_sw");
    for (auto* sw : {&open_tree_sw, &open_tree_main_sw}) {
        sw->set_min_content_width(285);
        sw->set_min_content_height(130);
    }
    // With no recent files, both lists and their label are hidden and the buttons read "Open a
    // ROM".
    if (recent.empty()) {
        builder_require<Gtk::Widget>(builder, "recent_files_main_label").hide();
        open_tree_main_sw.hide();
        open_tree_sw.hide();
        builder_require<Gtk::Button>(builder, "open_more").set_label(_("Open a ROM"));
        builder_require<Gtk::Button>(builder, "open_more_main").set_label(_("Open a ROM"));
        return;
    }
    for (const auto& path : recent) {
        fs::path file(path);
        Gtk::TreeModel::Row row = *recent_files_store->append();
        row.set_value(0, Glib::ustring(path));
        // "/roms/game.nds" shows as "game.nds (/roms)".
        row.set_value(1, Glib::ustring(file.filename().string() + " (" + file.parent_path().string() + ")"));
    }
    for (const char* id : {"open_tree", "open_tree_main"}) {
        auto& tree = builder_require<Gtk::TreeView>(builder, id);
        // Each call appends another column and more rows, so this runs once, at construction.
        auto* column = Gtk::manage(new Gtk::TreeViewColumn("Filename"));
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        renderer->property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
        column->pack_start(*renderer, true);
        column->add_attribute(*renderer, "text", 1);
        tree.append_column(*column);
        tree.set_model(recent_files_store);
    }
}

// --- Closing and keys ---------------------------------------------------------------------------

bool ProjectLifecycle::on_main_window_delete_event(GdkEventAny*) {
    // Returning true blocks the close; false lets the window's default close go on and hide the
    // window.
    if (!debugger.close()) return true;
    auto project = RomProject::get_current();
    if (project && project->has_modifications()) {
        const int response = prompts.show_are_you_sure(*project);
        // Response 0 closes and drops the changes. Response 1 keeps the window open until the save
        // succeeds, then hides it from the after-save action. Any other response keeps it open.
        if (response == 0) return false;
        if (response == 1) save(false, [this] { window.hide(); });
        return true;
    }
    return false;
}

void ProjectLifecycle::on_destroy() {
    // The hide signal can fire more than once; quitting and stopping the timer happen only on the
    // first.
    if (window_closed) return;
    window_closed = true;
    lifecycle_logger()->debug("Window destroyed.");
    frame.stop_geometry_timer();
    if (auto application = Gio::Application::get_default()) application->quit();
}

bool ProjectLifecycle::on_key_press_event(GdkEventKey* event) {
    // Only the standard modifiers are compared, so a lock key such as Num Lock does not stop the
    // shortcut, while Ctrl+Shift+S does not match.
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (modifiers == GDK_CONTROL_MASK && event->keyval == GDK_KEY_s) {
        // With no project, Ctrl+S returns false, so the key goes on to the other handlers.
        if (RomProject::get_current()) {
            save();
            return true;
        }
    } else if (modifiers == GDK_CONTROL_MASK && event->keyval == GDK_KEY_o) {
        on_open_more_clicked();
        return true;
    }
    return false;
}

}  // namespace lanternox
