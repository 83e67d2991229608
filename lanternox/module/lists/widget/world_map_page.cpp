/*
 * Edits the world map markers: a tree lists every marker, a main canvas draws the markers of one
 * level over that level's rendered map background, and a modal dialog with its own canvas edits
 * one marker. Selecting a row highlights the marker and may switch the main canvas to the marker's
 * level, and clicking a marker on the canvas selects its row. edit_selected fills the dialog's
 * selectors while filling_dialog is set, runs the dialog, builds a new marker from the choices and
 * hands it to apply_marker. apply_marker renders any new map first, then writes the whole table,
 * then updates the row and canvas. Map pictures come from the map background module, using the
 * level's mapid.
 */
#include "lanternox/module/lists/widget/world_map_page.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>

#include <exception>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox/module/lists/world_map_drawer.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

// Column positions in the marker list store; fill_row writes all four.
constexpr int MARKER_COL_INDEX = 0;
constexpr int MARKER_COL_MAP = 1;
constexpr int MARKER_COL_POSITION = 2;
constexpr int MARKER_COL_LOCATION = 3;

// Both selectors of the dialog: an id and the text shown.
constexpr int CHOICE_ID = 0;
// CHOICE_ID is column 0, holding a level id or a marker index; CHOICE_TEXT is what the selector
// shows.
constexpr int CHOICE_TEXT = 1;
// Pixels per map tile, used to turn a map's camera size in tiles into pixels.
constexpr int MAP_TILE_PIXELS = 8;
// The markers of dungeons follow the first ground map's.
constexpr size_t FIRST_DUNGEON_MARKER = 1;
// Markers 1 to 180 take dungeon names; every marker from 181 on takes a ground map name.
constexpr size_t DUNGEON_MARKERS = 180;

// Builds a fresh id/text model for a selector, attaches it and shows its text column; the returned
// store is cleared and refilled for each edit.
Glib::RefPtr<Gtk::ListStore> marker_choice_store(Gtk::ComboBox& combo) {
    Gtk::TreeModelColumnRecord record;
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> text;
    record.add(id);
    record.add(text);
    auto store = Gtk::ListStore::create(record);
    combo.set_model(store);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    combo.pack_start(*renderer, true);
    combo.add_attribute(*renderer, "text", CHOICE_TEXT);
    return store;
}

void add_marker_choice(const Glib::RefPtr<Gtk::ListStore>& store, int id, const std::string& text) {
    append_values(store, {int_value(id), text_value(text)});
}

// Returns nullopt while no row is active, as after unset_active or with an empty store.
std::optional<int> active_marker_choice(Gtk::ComboBox& combo) {
    Gtk::TreeModel::iterator iter = combo.get_active();
    if (!iter) return std::nullopt;
    int id = 0;
    iter->get_value(CHOICE_ID, id);
    return id;
}

// Runs `show`, which puts a level's map on a canvas: a map that cannot be shown is reported and
// the canvas keeps what it showed.
void showing_map(const std::function<void()>& show) {
    // Only std::exception is caught here; anything else propagates to the caller.
    try {
        show();
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error showing the map."));
    }
}

}  // namespace

LxListsWorldMapPage* LxListsWorldMapPage::create(ListsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/lists/world_map.ui");
    return built_or_thrown(page_template.instantiate<LxListsWorldMapPage>(module, item_data));
}

LxListsWorldMapPage::LxListsWorldMapPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                         ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    try {
        // The dialog first: it is the page's to destroy, even when the rest fails to build.
        dialog = &builder_require<Gtk::Dialog>(builder, "dialog");
        tree = &builder_require<Gtk::TreeView>(builder, "tree");
        draw_area = &builder_require<Gtk::DrawingArea>(builder, "draw_area");
        btn_edit = &builder_require<Gtk::Button>(builder, "btn_edit");
        btn_map_bg = &builder_require<Gtk::Button>(builder, "btn_map_bg");
        dialog_draw_area = &builder_require<Gtk::DrawingArea>(builder, "dialog_draw_area");
        cb_map = &builder_require<Gtk::ComboBox>(builder, "cb_map");
        cb_reference = &builder_require<Gtk::ComboBox>(builder, "cb_reference");
        radio_position = &builder_require<Gtk::RadioButton>(builder, "radio_position");
        radio_reference = &builder_require<Gtk::RadioButton>(builder, "radio_reference");
        list_store = builder_require<Gtk::ListStore>(builder, "list_store");

        RomProject& project = module.get_project();
        // Without the map background module no picture can be rendered, so construction fails and
        // the error is kept in construction_error.
        map_bg_module = std::dynamic_pointer_cast<map_bg::MapBgModule>(project.get_module("map_bg"));
        if (!map_bg_module) throw std::logic_error("The world map page needs the map background module.");
        markers = module.get_world_map_markers();
        static_data = project.load_rom_data();

        build_location_names();
        // fill_row finds rows by position, so row i is appended before it is filled.
        for (size_t i = 0; i < markers.size(); ++i) {
            append_values(list_store, {text_value(""), text_value(""), text_value(""), text_value("")});
            fill_row(i);
        }

        // Both drawers take the page's markers and the same scale; start connects their draw
        // handlers and queues the first draw.
        drawer = std::make_unique<WorldMapDrawer>(*draw_area, markers, SCALE);
        dialog_drawer = std::make_unique<WorldMapDrawer>(*dialog_draw_area, markers, SCALE);
        drawer->start();
        dialog_drawer->start();

        // The selector models are built in code, one per combo box.
        map_store = marker_choice_store(*cb_map);
        reference_store = marker_choice_store(*cb_reference);

        tree->get_selection()->signal_changed().connect(sigc::mem_fun(*this, &LxListsWorldMapPage::on_tree_selection_changed));
        tree->signal_row_activated().connect(
            [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { edit_selected(); });
        btn_edit->signal_clicked().connect(sigc::mem_fun(*this, &LxListsWorldMapPage::edit_selected));
        btn_map_bg->signal_clicked().connect(sigc::mem_fun(*this, &LxListsWorldMapPage::on_map_bg_clicked));
        draw_area->signal_button_press_event().connect([this](GdkEventButton* event) {
            // Only a single left press counts; double and triple presses arrive as other event
            // types. Returning false lets other handlers see the event.
            if (event->type == GDK_BUTTON_PRESS && event->button == 1) click_main_canvas(event->x, event->y);
            return false;
        });
        dialog_draw_area->signal_button_press_event().connect([this](GdkEventButton* event) {
            if (event->type == GDK_BUTTON_PRESS && event->button == 1) click_dialog_canvas(event->x, event->y);
            return false;
        });
        cb_map->signal_changed().connect(sigc::mem_fun(*this, &LxListsWorldMapPage::on_map_selector_changed));
        cb_reference->signal_changed().connect([this] {
            // Skipped while edit_selected refills the selectors, so the partly filled reference
            // list is not applied.
            if (!filling_dialog) apply_mode();
        });
        radio_reference->signal_toggled().connect(sigc::mem_fun(*this, &LxListsWorldMapPage::on_radio_toggled));

        // Starts on the world map when the level list has level 268, otherwise on level 0. If that
        // level cannot be rendered, the error becomes construction_error.
        bool has_world_map = false;
        for (const auto& level : static_data->script_data.level_list) {
            if (level.id == WORLD_MAP_DEFAULT_ID) has_world_map = true;
        }
        show_level(has_world_map ? WORLD_MAP_DEFAULT_ID : 0);
    } catch (...) {
        construction_error = std::current_exception();
    }
}

LxListsWorldMapPage::~LxListsWorldMapPage() {
    // The dialog is a separate top-level from the template, not a child of this box, so the page
    // destroys it itself.
    safe_destroy(dialog);
    dialog = nullptr;
}

// Index worked through: marker 0 gets ground[0], marker 5 gets dungeons[4], marker 181 gets
// ground[1]; a missing name stays empty.
void LxListsWorldMapPage::build_location_names() {
    auto strings = module.get_project().get_string_provider();
    const std::vector<std::string> ground = strings->get_all(StringType::GROUND_MAP_NAMES);
    const std::vector<std::string> dungeons = strings->get_all(StringType::DUNGEON_NAMES_SELECTION);
    location_names.assign(markers.size(), std::string());
    for (size_t i = 0; i < markers.size(); ++i) {
        if (i < FIRST_DUNGEON_MARKER) {
            if (!ground.empty()) location_names[i] = ground[0];
        } else if (i < FIRST_DUNGEON_MARKER + DUNGEON_MARKERS) {
            if (i - FIRST_DUNGEON_MARKER < dungeons.size()) location_names[i] = dungeons[i - FIRST_DUNGEON_MARKER];
        } else if (i - DUNGEON_MARKERS < ground.size()) {
            location_names[i] = ground[i - DUNGEON_MARKERS];
        }
    }
}

const std::string& LxListsWorldMapPage::location_name(size_t marker) const {
    // An index out of range yields this shared empty string, so the returned reference stays
    // valid.
    static const std::string none;
    return marker < location_names.size() ? location_names[marker] : none;
}

std::string LxListsWorldMapPage::position_text(const Marker& marker) {
    // A negative level means not shown; otherwise a reference takes precedence over the stored x
    // and y.
    if (marker.level_id < 0) return _("<Not on map>");
    if (marker.reference_id > -1) {
        return lanternox_files::f("<Uses marker of entry {entry.reference_id}>",
                                  fmt::arg("entry.reference_id", marker.reference_id));
    }
    return "(" + std::to_string(marker.x) + ", " + std::to_string(marker.y) + ")";
}

// Linear search of the level list; an unknown or negative id yields an empty name, which
// on_tree_selection_changed treats as "no map to show".
std::string LxListsWorldMapPage::level_name(int level_id) const {
    if (level_id < 0) return "";
    for (const auto& level : static_data->script_data.level_list) {
        if (level.id == level_id) return level.name;
    }
    return "";
}

void LxListsWorldMapPage::fill_row(size_t index) {
    // The row is found by position, so index must be below the row count.
    Gtk::TreeModel::iterator iter = list_store->children()[static_cast<unsigned>(index)];
    if (!iter) return;
    const Marker& marker = markers[index];
    // The C call sets all four columns in one go, emitting a single row-changed for the row.
    gtk_list_store_set(list_store->gobj(), iter.gobj(), MARKER_COL_INDEX, std::to_string(index).c_str(), MARKER_COL_MAP,
                       level_name(marker.level_id).c_str(), MARKER_COL_POSITION, position_text(marker).c_str(), MARKER_COL_LOCATION,
                       location_name(index).c_str(), -1);
}

LxListsWorldMapPage::MapPicture LxListsWorldMapPage::render_level(int level_id) {
    MapPicture picture;
    // Level -1 gets a blank 1 x 1 surface; the picture keeps level_id -1 and size 1 x 1.
    if (level_id == -1) {
        picture.surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
        return picture;
    }
    const auto levels = static_data->script_data.level_list_by_id();
    const auto level = levels.find(static_cast<uint16_t>(level_id));
    // The negative check comes before the lookup result is trusted, because the uint16_t cast
    // wraps negative ids, turning -2 into 65534.
    if (level_id < 0 || level == levels.end()) {
        throw lanternox_files::Error("The level " + std::to_string(level_id) + " is not in the level list.");
    }
    const int64_t mapid = level->second.mapid;
    auto bma = map_bg_module->get_bma(mapid);
    auto bpl = map_bg_module->get_bpl(mapid);
    auto bpc = map_bg_module->get_bpc(mapid);
    auto bpas = map_bg_module->get_bpas(mapid);
    // Only the first rendered image is used.
    const std::vector<lximage::Image> images = bma->to_image(*bpc, *bpl, bpas, false, false, true);
    if (images.empty()) throw lanternox_files::Error("The map background rendered no image.");
    picture.surface = image_to_cairo_surface(images.front().to_rgba());
    picture.level_id = level_id;
    // The world map always shows its fixed visible part, 504 x 336 map pixels, which is 1008 x 672
    // on the canvas. Other maps use their camera size: for example 32 x 24 tiles gives 512 x 384
    // map pixels and 1024 x 768 on the canvas.
    if (level_id == WORLD_MAP_DEFAULT_ID) {
        picture.width = WORLD_MAP_WIDTH * SCALE;
        picture.height = WORLD_MAP_HEIGHT * SCALE;
    } else {
        picture.width = bma->map_width_camera * MAP_TILE_PIXELS * SCALE;
        picture.height = bma->map_height_camera * MAP_TILE_PIXELS * SCALE;
    }
    return picture;
}

// Cannot fail, so all rendering is done before a canvas or drawer is touched.
void LxListsWorldMapPage::show_picture(const MapPicture& picture, Gtk::DrawingArea& canvas,
                                       WorldMapDrawer& map_drawer) {
    canvas.set_size_request(picture.width, picture.height);
    map_drawer.level_id = picture.level_id;
    map_drawer.map_bg = picture.surface;
    canvas.queue_draw();
}

void LxListsWorldMapPage::change_map_bg(int level_id, Gtk::DrawingArea& canvas, WorldMapDrawer& map_drawer) {
    show_picture(render_level(level_id), canvas, map_drawer);
}

void LxListsWorldMapPage::show_level(int level_id) {
    show_level(render_level(level_id));
}

void LxListsWorldMapPage::show_level(const MapPicture& picture) {
    show_picture(picture, *draw_area, *drawer);
    // shown_level tracks the main canvas only; the dialog canvas is not reflected here.
    shown_level = picture.level_id;
    // With no map shown there is no map background to open.
    btn_map_bg->set_sensitive(shown_level >= 0);
}

std::optional<size_t> LxListsWorldMapPage::selected_row() const {
    Gtk::TreeModel::iterator iter = tree->get_selection()->get_selected();
    if (!iter) return std::nullopt;
    const Gtk::TreeModel::Path path = list_store->get_path(iter);
    // The row's position is its marker index; a position outside markers counts as no selection.
    if (path.empty() || path[0] < 0 || static_cast<size_t>(path[0]) >= markers.size()) return std::nullopt;
    return static_cast<size_t>(path[0]);
}

void LxListsWorldMapPage::on_tree_selection_changed() {
    const std::optional<size_t> index = selected_row();
    if (!index) return;
    drawer->set_selected(*index);
    const Marker& marker = markers[*index];
    // The highlight moves in any case; the main canvas only switches for a listed level other than
    // the one shown, so markers off the map leave it as it is.
    if (!level_name(marker.level_id).empty() && marker.level_id != shown_level) {
        showing_map([&] { show_level(marker.level_id); });
    }
}

void LxListsWorldMapPage::click_main_canvas(double x, double y) {
    // Canvas pixels become map pixels: a click at (101, 60) is probed at (50, 30).
    drawer->set_mouse_position(static_cast<int>(x / SCALE), static_cast<int>(y / SCALE));
    const std::optional<size_t> found = drawer->get_under_mouse();
    if (!found) return;
    const Gtk::TreeModel::Path path(std::to_string(*found));
    // Selecting the row emits the selection change, which moves the highlight and may switch
    // levels.
    tree->get_selection()->select(path);
    tree->scroll_to_cell(path, *tree->get_column(0));
}

void LxListsWorldMapPage::on_map_bg_clicked() {
    if (shown_level < 0) return;
    const auto levels = static_data->script_data.level_list_by_id();
    const auto level = levels.find(static_cast<uint16_t>(shown_level));
    if (level == levels.end()) return;
    // Opens the map background editor for the shown level's map.
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_MAP_BG, ItemData(static_cast<int64_t>(level->second.mapid))));
}

void LxListsWorldMapPage::size_dialog() {
    // Three quarters of the monitor that shows the active window.
    int width = FALLBACK_DIALOG_WIDTH;
    int height = FALLBACK_DIALOG_HEIGHT;
    // The last active top-level in the list wins; with none active, or no monitor found, the
    // fallback 1015 x 865 is kept.
    Gtk::Window* active = nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->is_active()) active = window;
    }
    Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
    if (display && active && active->get_window()) {
        if (Glib::RefPtr<Gdk::Monitor> monitor = display->get_monitor_at_window(active->get_window())) {
            Gdk::Rectangle geometry;
            monitor->get_geometry(geometry);
            // For example, a 1920 x 1080 monitor gives a 1440 x 810 dialog.
            width = static_cast<int>(std::lround(geometry.get_width() * 0.75));
            height = static_cast<int>(std::lround(geometry.get_height() * 0.75));
        }
    }
    dialog->set_default_size(width, height);
    dialog->resize(width, height);
}

void LxListsWorldMapPage::edit_selected() {
    const std::optional<size_t> selected = selected_row();
    if (!selected) return;
    const size_t idx = *selected;
    const Marker& marker = markers[idx];

    std::string title = _("Edit Marker") + " " + std::to_string(idx);
    if (!location_name(idx).empty()) title += " (" + location_name(idx) + ")";
    dialog->set_title(title);
    // The dialog is made transient only when the page sits inside a real top-level window.
    if (auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel()); parent && parent->get_is_toplevel()) {
        dialog->set_transient_for(*parent);
        dialog->set_attached_to(*parent);
    }
    size_dialog();

    {
        filling_dialog = true;
        // Clears filling_dialog when the block ends, including when it ends by an exception.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{filling_dialog};
        map_store->clear();
        // Row 0 is the "don't show" choice with id -1, so level rows start at 1. active_map stays
        // 0 when the marker's level is not listed.
        add_marker_choice(map_store, -1, _("<Don't show on map>"));
        int active_map = 0;
        int row = 1;
        for (const auto& level : static_data->script_data.level_list) {
            add_marker_choice(map_store, level.id, level.name);
            if (level.id == marker.level_id) active_map = row;
            ++row;
        }
        cb_map->set_active(active_map);

        reference_store->clear();
        cb_reference->unset_active();
        int active_reference = -1;
        row = 0;
        // The edited marker is left out, so row numbers differ from marker ids after idx. For
        // example, editing marker 2 with reference 5 activates row 4.
        for (size_t im = 0; im < markers.size(); ++im) {
            if (im == idx) continue;
            const std::string& dlabel = location_name(im);
            add_marker_choice(reference_store, static_cast<int>(im),
                       dlabel.empty() ? std::to_string(im) : std::to_string(im) + " (" + dlabel + ")");
            if (static_cast<int>(im) == marker.reference_id) active_reference = row;
            ++row;
        }
        if (active_reference >= 0) cb_reference->set_active(active_reference);
        if (marker.reference_id > -1) {
            radio_reference->set_active(true);
        } else {
            radio_position->set_active(true);
        }
    }
    // The selector's level: the marker's, or none when the level list lacks it.
    showing_map([&] { change_map_bg(active_marker_choice(*cb_map).value_or(-1), *dialog_draw_area, *dialog_drawer); });
    // apply_mode needs edited_marker set; edited_pos starts at the marker's stored position until
    // the dialog canvas is clicked.
    edited_marker = idx;
    edited_pos = {marker.x, marker.y};
    apply_mode();

    // run blocks in a nested main loop; clicks and selector changes in the dialog are handled
    // meanwhile.
    const int response = dialog->run();
    dialog->hide();
    // Drops the dialog drawer's edit state, including its selection, once the dialog is closed.
    dialog_drawer->set_editing(std::nullopt);
    // Any response other than Apply discards the edit.
    if (response != Gtk::RESPONSE_APPLY) return;

    const std::optional<int> level = active_marker_choice(*cb_map);
    if (!level) {
        display_error(nullptr, _("You need to select a map."), {.window = main_window_or_null()});
        return;
    }
    std::optional<int> reference;
    if (radio_reference->get_active()) {
        reference = active_marker_choice(*cb_reference);
        if (!reference) {
            display_error(nullptr, _("You need to select a reference."),
                          {.window = main_window_or_null(), .should_report = false});
            return;
        }
    }
    try {
        Marker changed = marker;
        // The fields are, in order, level, reference, x and y. "Don't show" clears all four, and a
        // reference zeroes the position. A failure in i16::checked or apply_marker is reported by
        // the catch below.
        if (*level == -1) {
            changed = {-1, -1, -1, -1};
        } else if (reference) {
            changed = {static_cast<int16_t>(*level), static_cast<int16_t>(*reference), 0, 0};
        } else {
            changed = {static_cast<int16_t>(*level), -1, i16::checked(edited_pos.first),
                       i16::checked(edited_pos.second)};
        }
        apply_marker(idx, changed);
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error editing the marker."));
    }
}

void LxListsWorldMapPage::apply_marker(size_t idx, const Marker& changed) {
    std::optional<MapPicture> picture;
    // Rendering only when the level changes; it may throw before anything is written.
    if (changed.level_id != shown_level) picture = render_level(changed.level_id);
    // The table is written from a copy, so a failing write leaves markers untouched.
    std::vector<Marker> written = markers;
    written[idx] = changed;
    module.set_world_map_markers(written);
    // The drawers read this list: it changes in place.
    markers[idx] = changed;
    fill_row(idx);
    if (picture) {
        show_level(*picture);
    } else {
        // Same level: the picture stays and only the markers are redrawn.
        draw_area->queue_draw();
    }
}

void LxListsWorldMapPage::on_map_selector_changed() {
    if (filling_dialog) return;
    const std::optional<int> level = active_marker_choice(*cb_map);
    if (!level) return;
    // Changes only the dialog canvas; the main canvas follows after Apply, through apply_marker.
    showing_map([&] { change_map_bg(*level, *dialog_draw_area, *dialog_drawer); });
}

void LxListsWorldMapPage::on_radio_toggled() {
    if (filling_dialog) return;
    apply_mode();
}

// In reference mode the drawer puts the chosen reference marker in the edit role, hides the edited
// marker and shows no position override. With no reference chosen yet, the drawer keeps its
// previous edit state. In position mode the edited marker is drawn at edited_pos.
void LxListsWorldMapPage::apply_mode() {
    if (!edited_marker) return;
    if (radio_reference->get_active()) {
        cb_reference->set_sensitive(true);
        if (const std::optional<int> chosen = active_marker_choice(*cb_reference)) {
            dialog_drawer->set_editing(static_cast<size_t>(*chosen), std::nullopt, edited_marker);
        }
    } else {
        cb_reference->set_sensitive(false);
        dialog_drawer->set_editing(edited_marker, edited_pos);
    }
}

void LxListsWorldMapPage::click_dialog_canvas(double x, double y) {
    // The conversion to int truncates towards zero, so a canvas x of -3 gives -1 before snapping.
    int map_x = static_cast<int>(x / SCALE);
    int map_y = static_cast<int>(y / SCALE);
    // Floor: a position left of or above the picture snaps further out, not towards 0.
    map_x -= ((map_x % SNAP) + SNAP) % SNAP;
    // For example, (12, -1) snaps to (12, -4): 12 % 4 is 0, and -1 % 4 is -1, which becomes 3
    // after adding 4 and taking % 4.
    map_y -= ((map_y % SNAP) + SNAP) % SNAP;
    dialog_drawer->set_mouse_position(map_x, map_y);
    edited_pos = {map_x, map_y};
    // The click position is kept even outside editing, but the drawer only shows it while a marker
    // is being edited.
    if (edited_marker) dialog_drawer->set_editing(edited_marker, edited_pos);
}

}  // namespace lanternox::lists
