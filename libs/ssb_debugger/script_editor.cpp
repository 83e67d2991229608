/*
 * Builds one script tab: its tab label, an action row, a read-only source view and a list of
 * position marks. load takes the script from the file manager, keeps a cloned model as the working
 * copy and derives the source text and marks from it. Editing a mark goes through the host, is
 * written back into the working copy and refreshes both views. save hands the working copy to the
 * file manager and continues on a fresh clone, and set_modified keeps the "*", the save button and
 * modified_changed in step.
 */
#include "ssb_debugger/script_editor.h"

#include <atkmm/object.h>

#include "lanternox_files/core/i18n.h"
#include "lanternox_files/ssb/ssb.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "roamscript/source_map.h"
#include "ssb_debugger/abstract_debugger_control_context.h"
#include "ssb_debugger/script_listing.h"
#include "ssb_debugger/ssb_file_manager.h"
#include "ssb_debugger/ssb_loaded_file.h"

namespace ssb_debugger {

using lanternox_files::_;

namespace {

// The text after the last '/', or the whole path without one: "SCRIPT/a/b.ssb" gives "b.ssb".
std::string base_name(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Marks count whole tiles plus quarter tiles: 12.5 is half a tile past the twelfth.
std::string tile_position(const roamscript::SourceMapPositionMark& mark, bool x) {
    // Picks the coordinate with its offset and formats it as text for the list.
    double tiles = x ? mark.x_with_offset() : mark.y_with_offset();
    return Glib::ustring::format(tiles).raw();
}

}  // namespace

ScriptEditor::ScriptEditor(AbstractDebuggerControlContext& context_, std::shared_ptr<SsbFileManager> file_manager_,
                           Gtk::Window& window_, std::string filename_, ScriptScene scene)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      filename(std::move(filename_)),
      context(context_),
      file_manager(std::move(file_manager_)),
      window(window_),
      script_scene(std::move(scene)) {
    // build comes first because load fills the widgets it creates; an exception from load leaves
    // the constructor.
    build();
    load();
}

ScriptEditor::~ScriptEditor() = default;

void ScriptEditor::build() {
    // Tab: name and a close button.
    tab = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    tab_title = Gtk::make_managed<Gtk::Label>(base_name(filename));
    tab_title->set_tooltip_text(filename);
    tab_close = Gtk::make_managed<Gtk::Button>();
    tab_close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    tab_close->set_relief(Gtk::RELIEF_NONE);
    tab_close->set_focus_on_click(false);
    tab_close->set_tooltip_text(_("Close the script"));
    // The button shows only an icon, so assistive tools get this name.
    tab_close->get_accessible()->set_name(_("Close the script"));
    tab->pack_start(*tab_title, true, true);
    tab->pack_start(*tab_close, false, false);
    tab->show_all();

    // Action row: view switcher left, actions right.
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    actions->property_margin() = 6;
    auto* stack = views = Gtk::make_managed<Gtk::Stack>();
    stack->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
    switcher->set_stack(*stack);
    actions->pack_start(*switcher, false, false);

    save_btn = Gtk::make_managed<Gtk::Button>(_("_Save"), true);
    save_btn->get_style_context()->add_class("suggested-action");
    save_btn->set_tooltip_text(_("Save the script into the ROM file"));
    // Enabled only while there are unsaved changes, by set_modified.
    save_btn->set_sensitive(false);
    open_map = Gtk::make_managed<Gtk::Button>(_("Open _Map"), true);
    open_map->set_tooltip_text(_("Show the scenes of this script's map in the editor"));
    open_scene = Gtk::make_managed<Gtk::Button>(_("Open S_cene"), true);
    open_scene->set_tooltip_text(_("Show the scene of this script in the editor"));
    // Without a known scene type there is no scene to open.
    open_scene->set_sensitive(!script_scene.scene_type.empty());
    actions->pack_end(*save_btn, false, false);
    actions->pack_end(*open_map, false, false);
    actions->pack_end(*open_scene, false, false);
    pack_start(*actions, false, false);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);

    // Source.
    auto* source_scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    roamscript_text_view = Gtk::make_managed<Gtk::TextView>();
    // Read-only: the source changes only by editing position marks, which regenerates it.
    roamscript_text_view->set_editable(false);
    roamscript_text_view->set_monospace(true);
    roamscript_text_view->set_left_margin(12);
    roamscript_text_view->set_top_margin(8);
    roamscript_text_view->set_bottom_margin(8);
    // Sends the selected text to the host when a selection appears; losing the selection sends
    // nothing.
    roamscript_text_view->get_buffer()->property_has_selection().signal_changed().connect([this] {
        Gtk::TextIter start, end;
        auto buffer = roamscript_text_view->get_buffer();
        if (buffer->get_selection_bounds(start, end)) context.on_selected_string_changed(buffer->get_text(start, end));
    });
    source_scroll->add(*roamscript_text_view);
    stack->add(*source_scroll, "source", _("Script"));

    // Position marks: a list, or a note when the script has none.
    marks_stack = Gtk::make_managed<Gtk::Stack>();
    auto* marks_box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* marks_scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    mark_store = Gtk::ListStore::create(mark_columns);
    mark_view = Gtk::make_managed<Gtk::TreeView>(mark_store);
    mark_view->append_column(_("Name"), mark_columns.name);
    mark_view->append_column(_("X (tiles)"), mark_columns.x);
    mark_view->append_column(_("Y (tiles)"), mark_columns.y);
    for (auto* column : mark_view->get_columns()) column->set_expand(true);
    // Activating a row edits its mark, the same as the edit button.
    mark_view->signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { on_edit_mark_clicked(); });
    mark_view->get_selection()->signal_changed().connect(sigc::mem_fun(*this, &ScriptEditor::on_selection_changed));
    marks_scroll->add(*mark_view);
    marks_box->pack_start(*marks_scroll, true, true);
    auto* mark_actions = Gtk::make_managed<Gtk::ActionBar>();
    edit_mark = Gtk::make_managed<Gtk::Button>(_("_Edit Position…"), true);
    edit_mark->set_tooltip_text(_("Move the selected mark on the scene"));
    edit_mark->set_sensitive(false);
    mark_actions->pack_end(*edit_mark);
    marks_box->pack_start(*mark_actions, false, false);
    marks_stack->add(*marks_box, "list");
    auto* no_marks = Gtk::make_managed<Gtk::Label>(_("This script names no positions on its map."));
    no_marks->get_style_context()->add_class("dim-label");
    marks_stack->add(*no_marks, "empty");
    stack->add(*marks_stack, "marks", _("Position Marks"));

    pack_start(*stack, true, true);

    save_btn->signal_clicked().connect([this] { this->save(); });
    open_scene->signal_clicked().connect(sigc::mem_fun(*this, &ScriptEditor::on_open_scene_clicked));
    open_map->signal_clicked().connect(sigc::mem_fun(*this, &ScriptEditor::on_open_map_clicked));
    edit_mark->signal_clicked().connect(sigc::mem_fun(*this, &ScriptEditor::on_edit_mark_clicked));
    show_all();
}

void ScriptEditor::load() {
    // The loaded model stays untouched; all edits go to this clone until saved.
    loaded = file_manager->get(filename);
    working = std::static_pointer_cast<lanternox_files::Ssb>(
        std::shared_ptr<lanternox_files::Model>(loaded->ssb_model->clone()));
    pos_marks = roamscript::SourceMap::from_ssb(*working).position_marks;
    fill_source();
    fill_marks();
}

void ScriptEditor::show_view(const std::string& name) {
    views->set_visible_child(name);
}

void ScriptEditor::fill_source() {
    roamscript_text_view->get_buffer()->set_text(script_source_text(*working, context.get_static_data()->script_data));
}

void ScriptEditor::fill_marks() {
    mark_store->clear();
    for (std::size_t i = 0; i < pos_marks.size(); ++i) {
        const auto& mark = pos_marks[i];
        auto row = *mark_store->append();
        // Stores the mark's position in pos_marks so that a selected row leads back to its mark.
        row[mark_columns.index] = static_cast<unsigned>(i);
        row[mark_columns.name] = mark.name;
        row[mark_columns.x] = tile_position(mark, true);
        row[mark_columns.y] = tile_position(mark, false);
    }
    // Shows the note instead of an empty list when the script names no positions.
    marks_stack->set_visible_child(pos_marks.empty() ? "empty" : "list");
}

void ScriptEditor::set_modified(bool value) {
    // Returns early so modified_changed fires only on a real change.
    if (modified == value) return;
    modified = value;
    // For example, "b.ssb" becomes "*b.ssb" while modified.
    tab_title->set_text((modified ? "*" : "") + base_name(filename));
    save_btn->set_sensitive(modified);
    modified_changed.emit();
}

bool ScriptEditor::save() {
    try {
        // The host keeps what it was given; further edits go to a new copy.
        auto stored = working;
        working =
            std::static_pointer_cast<lanternox_files::Ssb>(std::shared_ptr<lanternox_files::Model>(stored->clone()));
        // If cloning or saving throws, the error is shown and the script stays marked modified.
        file_manager->save(filename, stored);
    } catch (...) {
        context.display_error(std::current_exception(), _("The script could not be saved."),
                              std::string(_("Lanternox Script Engine Debugger - Error")), {{"script", filename}}, true);
        return false;
    }
    set_modified(false);
    return true;
}

bool ScriptEditor::edit_position_mark(std::size_t index) {
    // An out-of-range index changes nothing.
    if (index >= pos_marks.size()) return false;
    if (!context.edit_position_mark(script_scene.map_name, script_scene.scene_name, script_scene.scene_type, pos_marks,
                                    index)) {
        // When the host's editor reports no change, the script, its views and its modified state
        // stay as they were.
        return false;
    }
    // Writes the marks back into the working copy, then rebuilds the source text and the list from
    // it.
    roamscript::SourceMap{pos_marks}.apply_to(*working);
    fill_source();
    fill_marks();
    set_modified(true);
    return true;
}

void ScriptEditor::on_open_scene_clicked() {
    // The scene's own name with the script extension, so the host finds the scene whatever the
    // script's suffix ("name00.ssb" of the sub scene "name.sss").
    std::string stem = script_scene.scene_name.substr(0, script_scene.scene_name.rfind('.'));
    context.open_scene_editor(script_scene.scene_type, "SCRIPT/" + script_scene.map_name + "/" + stem + ".ssb");
}

void ScriptEditor::on_open_map_clicked() {
    context.open_scene_editor_for_map(script_scene.map_name);
}

void ScriptEditor::on_edit_mark_clicked() {
    auto selected = mark_view->get_selection()->get_selected();
    // Does nothing when no row is selected.
    if (!selected) return;
    edit_position_mark((*selected)[mark_columns.index]);
}

void ScriptEditor::on_selection_changed() {
    edit_mark->set_sensitive(static_cast<bool>(mark_view->get_selection()->get_selected()));
}

}  // namespace ssb_debugger
