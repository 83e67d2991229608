/*
 * Runs the editor page for one dungeon background, the one numbered by the item data. Construction
 * loads the background's five members and builds the chunk images from them. It then sets up the
 * map drawing area with its Drawer and the chunk icon view with its DrawerCellRenderer, and wires
 * the menus, toolbar and format-info buttons. The chunk selected in the icon view is the brush: a
 * left press or drag on the map snaps the pointer to a chunk cell, places that chunk in the dbg,
 * marks the background as modified and copies the mappings to the drawer. Zooming halves or
 * doubles scale_factor, and update_scales resizes the map and the icon cells. reload_all rebuilds
 * the images, the drawer data and the icon view after the members change.
 */
#include "lanternox/module/dungeon_graphics/widget/dungeon_bg_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/iconview.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>

#include <cmath>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/bg_drawer.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;
using namespace lanternox_files;

namespace {

// Side of one chunk in pixels: tiles per chunk side times tile side. MAP_PX below is the map's
// side at scale 1.
constexpr int CHUNK_PX = static_cast<int>(DBG_TILING_DIM) * DPCI_TILE_DIM;
constexpr int MAP_PX = static_cast<int>(DBG_WIDTH_AND_HEIGHT) * CHUNK_PX;

// The chunk list's store: the chunk number.
struct BgChunkColumns : Gtk::TreeModel::ColumnRecord {
    // The only column: the chunk number, bound to the renderer's chunkidx property.
    Gtk::TreeModelColumn<int> chunk;
    BgChunkColumns() { add(chunk); }
};

const BgChunkColumns& bg_chunk_columns() {
    // One instance built on first use and shared by the store and every row access.
    static const BgChunkColumns columns;
    return columns;
}

}  // namespace

std::string info_imexport_entire() {
    // Format notes shown by the map export and import dialogs' info buttons.
    return _("- The images is a 256-color indexed PNG.\n"
             "- The 256 colors are divided into 16 16 color palettes.\n"
             "- Each 8x8 tile in the image MUST only use colors from\n"
             "  one of these 16 palettes.\n"
             "- The first color in each palette is transparency.\n"
             "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
             "  (=not existing with another palette or flipped or rotated).\n"
             "\n"
             "Some image editors have problems when working with indexed\n"
             "images, that contain the same color multiple times. You can\n"
             "make all colors on the map unique before exporting at\n"
             "Palettes > Edit Palettes.");
}

std::string info_imexport_chunk() {
    // Format notes for the chunk export and import dialogs.
    return _("- The image is a 256-color indexed PNG.\n"
             "- The 256 colors are divided into 16 16 color palettes.\n"
             "- Each 8x8 tile in the image MUST only use colors from\n"
             "  one of these 16 palettes.\n"
             "- The first color in each palette is transparency.\n"
             "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
             "  (=not existing with another palette or flipped or rotated).\n"
             "\n"
             "Some image editors have problems when working with indexed\n"
             "images, that contain the same color multiple times. You can\n"
             "make all colors on the map unique before exporting at\n"
             "Palettes > Edit Palettes.");
}

std::string info_imexport_tiles() {
    // Format notes for the tile export and import dialogs.
    return _("- The image consists of 8x8 tiles.\n"
             "- The image is a 256-color indexed PNG.\n"
             "- The 256 colors are divided into 16 16 color palettes.\n"
             "- Each 8x8 tile in the image MUST only use colors from\n"
             "  one of these 16 palettes.\n"
             "- The first color in each palette is transparency.\n"
             "- The exported palettes are only for your convenience.\n"
             "  They are based on the first time the tile is used in a \n"
             "  chunk mapping (Chunks > Edit Chunks).\n"
             "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
             "  (=not existing with another palette or flipped or rotated).\n");
}

LxDungeonGraphicsDungeonBgPage* LxDungeonGraphicsDungeonBgPage::create(DungeonGraphicsModule& module,
                                                                       const ItemData& item_data) {
    // The template is parsed on the first call and reused by later pages.
    static const LocalePatchedGtkTemplate page_template("widget/dungeon_graphics/dungeon_bg.ui");
    return built_or_thrown(page_template.instantiate<LxDungeonGraphicsDungeonBgPage>(module, item_data));
}

LxDungeonGraphicsDungeonBgPage::LxDungeonGraphicsDungeonBgPage(BaseObjectType* cobject,
                                                               const Glib::RefPtr<Gtk::Builder>& builder,
                                                               DungeonGraphicsModule& module_,
                                                               const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), item_id(static_cast<size_t>(item_data.as_int())) {
    build_whole([&] {
        // The members are loaded first because the chunk images, the drawer and the icon view are
        // all built from them. Each accessor throws for a missing or undecodable member.
        dbg = module.get_bg_dbg(item_id);
        dpl = module.get_bg_dpl(item_id);
        dpla = module.get_bg_dpla(item_id);
        dpc = module.get_bg_dpc(item_id);
        dpci = module.get_bg_dpci(item_id);

        // These dialogs are destroyed explicitly in the destructor.
        builder_get_assert(builder, "dialog_map_export", widgets.dialog_map_export);
        builder_get_assert(builder, "dialog_map_import", widgets.dialog_map_import);
        builder_get_assert(builder, "dialog_chunks_export", widgets.dialog_chunks_export);
        builder_get_assert(builder, "dialog_chunks_import", widgets.dialog_chunks_import);
        builder_get_assert(builder, "dialog_tiles_export", widgets.dialog_tiles_export);
        builder_get_assert(builder, "dialog_tiles_import", widgets.dialog_tiles_import);
        builder_get_assert(builder, "dialog_palettes_animated_settings", widgets.dialog_palettes_animated_settings);
        // Looked up as file chooser buttons so the PNG filter can be attached before they are
        // stored in widgets.
        Gtk::FileChooserButton* map_file = nullptr;
        Gtk::FileChooserButton* chunks_file = nullptr;
        Gtk::FileChooserButton* tiles_file = nullptr;
        builder_get_assert(builder, "map_import_layer1_file", map_file);
        builder_get_assert(builder, "chunks_import_file", chunks_file);
        builder_get_assert(builder, "tiles_import_file", tiles_file);
        add_dialog_png_filter(*map_file);
        add_dialog_png_filter(*chunks_file);
        add_dialog_png_filter(*tiles_file);
        widgets.map_import_layer1_file = map_file;
        widgets.chunks_import_file = chunks_file;
        widgets.tiles_import_file = tiles_file;
        builder_get_assert(builder, "chunks_import_palettes", widgets.chunks_import_palettes);
        builder_get_assert(builder, "palette_animation11_enabled", widgets.palette_animation11_enabled);
        builder_get_assert(builder, "palette_animation12_enabled", widgets.palette_animation12_enabled);
        // Frame time widgets are named with a suffix from 0 up to FRAME_TIMES_PER_PALETTE - 1, one
        // set for each animated palette.
        for (size_t c = 0; c < FRAME_TIMES_PER_PALETTE; ++c) {
            builder_get_assert(builder, "palette_animation11_frame_time" + std::to_string(c),
                                widgets.palette_animation11_frame_time[c]);
            builder_get_assert(builder, "palette_animation12_frame_time" + std::to_string(c),
                                widgets.palette_animation12_frame_time[c]);
        }
        bg_draw_sw = builder_get_assert<Gtk::ScrolledWindow>(builder, "bg_draw_sw");
        chunks_icon_view = builder_get_assert<Gtk::IconView>(builder, "bg_chunks_view");
        tb_chunk_grid = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_chunk_grid");
        tb_tile_grid = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_tile_grid");
        tb_bg_color = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_bg_color");
        // Stored as a callable; show_format_info does nothing while it is empty.
        info_box = [](const std::string& text) {
            LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                                       Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text);
            box.set_position(Gtk::WIN_POS_CENTER);
            box.run();
        };

        // Order matters. The images must exist before the drawer and renderer that take their
        // surfaces and durations, and build_map_area creates bg_drawer, which the selection
        // handler and update_scales use. The menu controller must exist before connect_signals.
        init_chunk_imgs();
        menu_controller = std::make_unique<BgMenuController>(*this);
        build_map_area();
        // Connected before init_chunks_icon_view, which also calls the handler directly after its
        // first selection.
        connections.push_back(chunks_icon_view->signal_selection_changed().connect(
            sigc::mem_fun(*this, &LxDungeonGraphicsDungeonBgPage::on_chunks_selection_changed)));
        init_chunks_icon_view();
        // Needs both bg_drawer and the icon view renderer, so it runs after both are built.
        update_scales();
        connect_signals(builder);
    });
}

LxDungeonGraphicsDungeonBgPage::~LxDungeonGraphicsDungeonBgPage() {
    // Handlers are disconnected first, then the renderer's timer is stopped and the drawer
    // dropped, all before the dialogs are destroyed.
    for (auto& connection : connections) connection.disconnect();
    if (current_icon_view_renderer) current_icon_view_renderer->stop();
    bg_drawer.reset();
    safe_destroy(widgets.dialog_map_export);
    safe_destroy(widgets.dialog_map_import);
    safe_destroy(widgets.dialog_chunks_export);
    safe_destroy(widgets.dialog_chunks_import);
    safe_destroy(widgets.dialog_tiles_export);
    safe_destroy(widgets.dialog_tiles_import);
    safe_destroy(widgets.dialog_palettes_animated_settings);
    // Cleared so no widget pointer outlives its destroyed dialog.
    widgets = {};
}

void LxDungeonGraphicsDungeonBgPage::connect_signals(const Glib::RefPtr<Gtk::Builder>& builder) {
    menu_controller->connect_menu_items(builder);
    // Menu handlers capture the controller by reference; the page owns it for its whole life.
    auto on_menu = [&builder](const char* id, auto handler) {
        Gtk::MenuItem* item = nullptr;
        builder_get_assert(builder, id, item);
        item->signal_activate().connect(handler);
    };
    BgMenuController& m = *menu_controller;
    on_menu("men_map_export", [&m] { m.on_men_map_export_activate(); });
    on_menu("men_map_import", [&m] { m.on_men_map_import_activate(); });

    // Each handler is moved into a std::function and its connection kept for the destructor.
    auto on_tool = [&builder, this](const char* id, std::function<void()> handler) {
        auto* button = builder_get_assert<Gtk::ToolButton>(builder, id);
        connections.push_back(button->signal_clicked().connect(std::move(handler)));
    };
    on_tool("tb_zoom_out", [this] { on_zoom_out(); });
    on_tool("tb_zoom_in", [this] { on_zoom_in(); });
    on_tool("converter_tool",
            [] { show_tessellar_dialog(static_cast<int>(DPL_MAX_PAL), static_cast<int>(DPL_PAL_LEN)); });
    connections.push_back(tb_chunk_grid->signal_toggled().connect(
        [this] { bg_drawer->set_draw_chunk_grid(tb_chunk_grid->get_active()); }));
    connections.push_back(
        tb_tile_grid->signal_toggled().connect([this] { bg_drawer->set_draw_tile_grid(tb_tile_grid->get_active()); }));
    // The pink background applies to both the map drawer and the current chunk renderer.
    connections.push_back(tb_bg_color->signal_toggled().connect([this] {
        bg_drawer->set_pink_bg(tb_bg_color->get_active());
        if (current_icon_view_renderer) current_icon_view_renderer->set_pink_bg(tb_bg_color->get_active());
    }));

    // The text function is called at click time, so the translation is looked up then.
    auto on_info = [&builder, this](const char* id, std::string (*text)()) {
        auto* button = builder_get_assert<Gtk::Button>(builder, id);
        connections.push_back(button->signal_clicked().connect([this, text] { show_format_info(text()); }));
    };
    on_info("map_export_format_info", &info_imexport_entire);
    on_info("map_import_format_info", &info_imexport_entire);
    on_info("chunks_export_format_info", &info_imexport_chunk);
    on_info("chunks_import_format_info", &info_imexport_chunk);
    on_info("tiles_export_format_info", &info_imexport_tiles);
    on_info("tiles_import_format_info", &info_imexport_tiles);
}

void LxDungeonGraphicsDungeonBgPage::show_format_info(const std::string& text) {
    if (info_box) info_box(text);
}

void LxDungeonGraphicsDungeonBgPage::init_chunk_imgs() {
    // Holds the chunk surfaces and palette animation durations that the drawer and the icon
    // renderer both draw from.
    images = build_chunk_images(*dpc, *dpci, *dpl, *dpla);
}

void LxDungeonGraphicsDungeonBgPage::build_map_area() {
    // An event box wraps the new drawing area so it receives press, release and motion events;
    // each handler returns true to stop further handling.
    if (bg_draw_sw->get_child()) bg_draw_sw->remove();  // the template's placeholder
    bg_draw_event_box = Gtk::manage(new Gtk::EventBox());
    bg_draw_event_box->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    connections.push_back(bg_draw_event_box->signal_button_press_event().connect([this](GdkEventButton* event) {
        on_bg_draw_press(event->x, event->y, event->button);
        return true;
    }));
    connections.push_back(bg_draw_event_box->signal_button_release_event().connect([this](GdkEventButton* event) {
        on_bg_draw_release(event->button);
        return true;
    }));
    connections.push_back(bg_draw_event_box->signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        on_bg_draw_motion(event->x, event->y);
        return true;
    }));
    bg_draw = Gtk::manage(new Gtk::DrawingArea());
    bg_draw->set_halign(Gtk::ALIGN_START);
    bg_draw->set_valign(Gtk::ALIGN_START);
    bg_draw_event_box->add(*bg_draw);
    bg_draw_sw->add(*bg_draw_event_box);
    // Sized for scale 1 here; update_scales resizes it to the current zoom.
    bg_draw->set_size_request(MAP_PX, MAP_PX);
    bg_draw_event_box->show_all();
    // The drawer gets a raw pointer to the dbg; the page keeps the shared pointer and resets the
    // drawer before it is released.
    bg_drawer = std::make_unique<Drawer>(bg_draw, dbg.get(), images.pal_ani_durations, images.surfaces);
    bg_drawer->start();
}

void LxDungeonGraphicsDungeonBgPage::init_chunks_icon_view() {
    // The old renderer goes with the icon view's cells; its timer ends with it.
    if (current_icon_view_renderer) current_icon_view_renderer->stop();
    current_icon_view_renderer = nullptr;
    chunks_icon_view->clear();
    chunks_icon_view->unset_model();
    // In browse mode exactly one item stays selected while the store has any rows.
    chunks_icon_view->set_selection_mode(Gtk::SELECTION_BROWSE);
    current_icon_view_renderer =
        Gtk::manage(new DrawerCellRenderer(chunks_icon_view, images.pal_ani_durations, images.surfaces));
    chunks_store = Gtk::ListStore::create(bg_chunk_columns());
    chunks_icon_view->set_model(chunks_store);
    chunks_icon_view->pack_start(*current_icon_view_renderer, true);
    chunks_icon_view->add_attribute(current_icon_view_renderer->property_chunkidx(), bg_chunk_columns().chunk);
    // One row per chunk in the dpc, numbered from 0.
    for (size_t c = 0; c < dpc->chunks.size(); ++c) {
        (*chunks_store->append())[bg_chunk_columns().chunk] = static_cast<int>(c);
    }
    // An empty dpc leaves nothing selected, and the handler below then returns early.
    if (!dpc->chunks.empty()) chunks_icon_view->select_path(Gtk::TreePath("0"));
    // Browse mode may have picked the first chunk already, without a change to tell.
    on_chunks_selection_changed();
    current_icon_view_renderer->start();
    // The new renderer takes the current pink background state, as the toggle only updates the
    // renderer that existed when it fired.
    current_icon_view_renderer->set_pink_bg(tb_bg_color->get_active());
}

void LxDungeonGraphicsDungeonBgPage::on_chunks_selection_changed() {
    // The handler can run before the drawer or store exist, and with no selection; in those cases
    // the brush chunk is left unchanged.
    if (!bg_drawer || !chunks_store) return;
    const auto selected = chunks_icon_view->get_selected_items();
    if (selected.empty()) return;
    auto iter = chunks_store->get_iter(selected.front());
    if (!iter) return;
    bg_drawer->set_selected_chunk((*iter)[bg_chunk_columns().chunk]);
}

void LxDungeonGraphicsDungeonBgPage::update_scales() {
    // The map side is rounded to the nearest pixel (scale 0.5 gives MAP_PX / 2), while the icon
    // cell below is truncated.
    const int side = static_cast<int>(std::nearbyint(MAP_PX * scale_factor.value()));
    bg_draw->set_size_request(side, side);
    bg_drawer->set_scale(scale_factor);
    if (current_icon_view_renderer) {
        current_icon_view_renderer->set_scale(scale_factor);
        const int cell = static_cast<int>(CHUNK_PX * scale_factor.value());
        current_icon_view_renderer->set_fixed_size(cell, cell);
    }
    chunks_icon_view->queue_resize();
}

void LxDungeonGraphicsDungeonBgPage::on_zoom_out() {
    // Each click halves the scale; this code sets no lower bound.
    scale_factor /= 2;
    update_scales();
}

void LxDungeonGraphicsDungeonBgPage::on_zoom_in() {
    scale_factor *= 2;
    update_scales();
}

// Converts widget coordinates to scale-1 map pixels and rounds down to a multiple of CHUNK_PX.
std::pair<int, int> LxDungeonGraphicsDungeonBgPage::snapped(double x, double y) const {
    auto snap = [this](double v) {
        const auto px = static_cast<int>(std::trunc(v / scale_factor.value()));
        // Rounds down for negatives too: px = -1 gives cell -1, so a point left of the map snaps
        // to -CHUNK_PX instead of folding onto column 0.
        const int cell = px >= 0 ? px / CHUNK_PX : -((-px + CHUNK_PX - 1) / CHUNK_PX);
        return cell * CHUNK_PX;
    };
    return {snap(x), snap(y)};
}

void LxDungeonGraphicsDungeonBgPage::on_bg_draw_press(double x, double y, unsigned int button) {
    // Only the left button paints; the flag it sets lets dragging keep painting.
    if (button != 1) return;
    bg_draw_is_clicked = true;
    const auto [sx, sy] = snapped(x, y);
    set_chunk_at_pos(sx, sy);
}

void LxDungeonGraphicsDungeonBgPage::on_bg_draw_release(unsigned int button) {
    if (button == 1) bg_draw_is_clicked = false;
}

void LxDungeonGraphicsDungeonBgPage::on_bg_draw_motion(double x, double y) {
    // The hover position is updated on every move; chunks are placed only while the left button is
    // held.
    const auto [sx, sy] = snapped(x, y);
    bg_drawer->set_mouse_position(sx, sy);
    if (bg_draw_is_clicked) set_chunk_at_pos(sx, sy);
}

void LxDungeonGraphicsDungeonBgPage::set_chunk_at_pos(int x, int y) {
    // Points outside the map and brush ids outside the 16-bit range are ignored, so nothing is
    // marked for them.
    if (x < 0 || y < 0) return;
    const auto column = static_cast<size_t>(x / CHUNK_PX);
    const auto row = static_cast<size_t>(y / CHUNK_PX);
    if (column >= DBG_WIDTH_AND_HEIGHT || row >= DBG_WIDTH_AND_HEIGHT) return;
    const int chunk = bg_drawer->get_selected_chunk_id();
    if (chunk < 0 || chunk > 0xffff) return;
    mark_as_modified();
    dbg->place_chunk(column, row, static_cast<uint16_t>(chunk));
    // The drawer keeps its own copy of the mappings, so it is refreshed after every placement.
    bg_drawer->mappings = dbg->mappings;
}

void LxDungeonGraphicsDungeonBgPage::mark_as_modified() {
    // true selects the background entry for item_id rather than the tileset with that number.
    module.mark_as_modified(item_id, true);
}

void LxDungeonGraphicsDungeonBgPage::reload_all() {
    // The old renderer's timer is stopped before the images it draws are replaced. The drawer is
    // then reset with the new data, the icon view gets a fresh renderer, and the scales are
    // reapplied to it.
    if (current_icon_view_renderer) current_icon_view_renderer->stop();
    init_chunk_imgs();
    bg_drawer->reset(dbg.get(), images.pal_ani_durations, images.surfaces);
    init_chunks_icon_view();
    update_scales();
}

}  // namespace lanternox::dungeon_graphics
