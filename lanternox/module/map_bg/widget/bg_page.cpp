/*
 * Builds and runs the map background editor page. create instantiates the page from its UI
 * template, and the constructor runs build, holding any failure for create to report. build loads
 * the models, copies shared files, sets up the Drawer canvas, the first tab and the rest-room
 * overlay, and connects every signal. All tabs share one editing area and one toolbox: init_tab
 * moves them into the tab being shown and points the drawer at that tab's layer. Mouse presses and
 * drags edit the BMA through paint_cell, while on_self_destroy disconnects signals, stops
 * renderers and destroys the dialogs and the boxes kept outside the page tree.
 */
#include "lanternox/module/map_bg/widget/bg_page.h"

#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/iconview.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/controller/bg_menu.h"
#include "lanternox/module/map_bg/drawer_cell_renderer.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/rest_room_renderer.h"
#include "lanternox/module/map_bg/scene_bg_cache.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_script_level.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::map_bg {

namespace {

// The dialogs of the page's template, which the page destroys with itself.
constexpr const char* MENU_DIALOGS[] = {
    "dialog_settings",      "dialog_width_height",  "dialog_map_export",
    "dialog_map_import",    "dialog_chunks_export", "dialog_chunks_import",
    "dialog_tiles_export",  "dialog_tiles_import",  "dialog_tiles_animated_settings",
    "dialog_tiles_animated_export", "dialog_palettes_animated_settings"};

}  // namespace

using lanternox_files::_;
using lanternox_files::BPC_TILE_DIM;

namespace {

// The model columns of the chunk icon view and of the data value list.
struct ChunkColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> chunk;
    ChunkColumns() { add(chunk); }
};
// Built once on first use and shared by every chunk store, so the column indices match in each
// model.
const ChunkColumns& chunk_columns() {
    static const ChunkColumns columns;
    return columns;
}

struct DataColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> label;
    Gtk::TreeModelColumn<int> value;
    DataColumns() {
        add(label);
        add(value);
    }
};
const DataColumns& data_columns() {
    static const DataColumns columns;
    return columns;
}

// Moves `widget` to the start of `box`, expanding and filling. The widget is held across the move:
// taken out of its last container it would otherwise be destroyed.
void move_into(Gtk::Widget& widget, Gtk::Box& box) {
    widget.reference();
    if (auto* parent = widget.get_parent()) parent->remove(widget);
    box.pack_start(widget, true, true, 0);
    box.reorder_child(widget, 0);
    widget.unreference();
}

// Rounded to the nearest integer, halves to the even neighbour.
int round_half_even(double value) {
    // std::nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

LxMapBgBgPage* LxMapBgBgPage::create(MapBgModule& module, const ItemData& item_data) {
    // The template is loaded once, on the first call, and then instantiated for every page.
    static const LocalePatchedGtkTemplate page_template("widget/map_bg/bg.ui");
    auto* page = page_template.instantiate<LxMapBgBgPage>(module, item_data);
    // construction_error is set by the constructor when build throws, and is passed along so that
    // create reports the failure.
    return built_or_thrown(page, page->construction_error);
}

LxMapBgBgPage::LxMapBgBgPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                             MapBgModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject),
      module(module_),
      item_id(item_data.as_int()),
      page_builder(builder),
      menu_controller(std::make_unique<BgMenuController>(*this)) {
    try {
        build(builder);
    } catch (...) {
        // A map whose files cannot be read: create() reports it once the widget is whole.
        construction_error = std::current_exception();
    }
}

// The order of steps matters. Models are fetched before the chunk images are made, and are fetched
// again if the asset copy replaced them. The drawer needs the chunk surfaces and the BMA before
// the first tab or the rest-room overlay can use it.
void LxMapBgBgPage::build(const Glib::RefPtr<Gtk::Builder>& builder) {
    bg_layers = builder_get_assert<Gtk::Box>(builder, "bg_layers");
    bg_layers_toolbox_layers = builder_get_assert<Gtk::Box>(builder, "bg_layers_toolbox_layers");
    bg_layers_toolbox_collision = builder_get_assert<Gtk::Box>(builder, "bg_layers_toolbox_collision");
    bg_layers_toolbox_data = builder_get_assert<Gtk::Box>(builder, "bg_layers_toolbox_data");
    // These live outside the page's tree; without a reference of the page they would die with the
    // builder.
    for (Gtk::Box* outside : {bg_layers, bg_layers_toolbox_layers, bg_layers_toolbox_collision, bg_layers_toolbox_data}) {
        // Balanced by the unreference in on_self_destroy, which also destroys these boxes.
        outside->reference();
    }
    bg_layers_toolbox = builder_get_assert<Gtk::Box>(builder, "bg_layers_toolbox");
    bg_draw_sw = builder_get_assert<Gtk::ScrolledWindow>(builder, "bg_draw_sw");
    bg_chunks_view = builder_get_assert<Gtk::IconView>(builder, "bg_chunks_view");
    collison_switch = builder_get_assert<Gtk::Switch>(builder, "collison_switch");
    data_combo_box = builder_get_assert<Gtk::ComboBox>(builder, "data_combo_box");
    tb_chunk_grid = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_chunk_grid");
    tb_tile_grid = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_tile_grid");
    tb_hide_other = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_hide_other");
    tb_rectangle = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_rectangle");
    tb_bg_color = builder_get_assert<Gtk::ToggleToolButton>(builder, "tb_bg_color");
    editor_rest_room_note = builder_get_assert<Gtk::InfoBar>(builder, "editor_rest_room_note");
    editor_warning_palette = builder_get_assert<Gtk::InfoBar>(builder, "editor_warning_palette");
    // The order of these ids fixes the indices refresh_metadata writes to: 0 is the BMA, 1 the
    // BPC, 2 the BPL, and 3 to 10 the eight BPA slots.
    for (const char* id : {"filename_bma", "filename_bpc", "filename_bpl", "filename_bpa1", "filename_bpa2",
                           "filename_bpa3", "filename_bpa4", "filename_bpa5", "filename_bpa6", "filename_bpa7",
                           "filename_bpa8"}) {
        auto* label = builder_get_assert<Gtk::Label>(builder, id);
        metadata_labels.push_back(label);
    }
    auto* bg_notebook = builder_get_assert<Gtk::Notebook>(builder, "bg_notebook");

    // The models and the chunk images.
    fetch_models();
    // The chunk images come from the models as first fetched and are not rebuilt after a copy
    // below.
    prep.init_chunk_imgs(*bpc, *bpl, bpas);
    // The map's own copies of files it shares.
    {
        auto& list = module.bgs();
        prep.perform_asset_copy(module.get_project(), list, static_cast<size_t>(item_id), *bma, *bpc, *bpl, bpas);
        // The copy gives the map files of its own, so the page must hold the module's new models
        // rather than the shared ones fetched above.
        if (prep.was_asset_copied) fetch_models();
    }
    show_palette_warning();
    // The drawer, and the tab shown first.
    notebook = bg_notebook;
    init_drawer();
    // The switch-page signal is connected only further down, so the tab shown at opening is set up
    // by hand here.
    if (Gtk::Widget* shown = notebook->get_nth_page(notebook->get_current_page())) init_tab(shown);
    refresh_metadata();
    // The dungeon-tile overlay of a level drawn with a dungeon tileset; without one the note goes.
    const MapTilesetResolver resolve_tileset = [&project = module.get_project()](const lanternox_files::Pmd2ScriptLevel& level) {
        return resolve_rest_room_renderer(project, level);
    };
    // The drawer is handed over so an overlay can be put on it at once. On false, the info bar
    // leaves the page and the member is nulled.
    if (!prep.init_rest_room_note(module.get_all_associated_script_maps(item_id), resolve_tileset, drawer.get())) {
        editor_rest_room_note->get_parent()->remove(*editor_rest_room_note);
        editor_rest_room_note = nullptr;
    }
    // The map may change here: the scene pages render their background anew.
    SceneBgCache::instance().clear();

    switch_page_connection = notebook->signal_switch_page().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_bg_notebook_switch_page));
    // A container that takes the page's widgets down before the page is deleted hides its tabs one
    // by one, which switches pages: nothing may be set up from then on.
    destroy_handler = g_signal_connect_swapped(gobj(), "destroy", G_CALLBACK(+[](LxMapBgBgPage* page) {
                                                   page->switch_page_connection.disconnect();
                                                   page->icon_view_connection.disconnect();
                                                   // The object's handlers go with it.
                                                   page->destroy_handler = 0;
                                               }),
                                               this);
    // Connected before the default handler (after is false). on_collison_switch_state_set returns
    // false, so the switch still changes its own state.
    collison_switch->signal_state_set().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_collison_switch_state_set),
                                                false);
    data_combo_box->signal_changed().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_data_combo_box_changed));
    tb_hide_other->signal_toggled().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_tb_hide_other_toggled));
    tb_chunk_grid->signal_toggled().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_tb_chunk_grid_toggled));
    tb_tile_grid->signal_toggled().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_tb_tile_grid_toggled));
    tb_bg_color->signal_toggled().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_tb_bg_color_toggled));
    auto* tool = builder_get_assert<Gtk::ToolButton>(builder, "tb_zoom_in");
    tool->signal_clicked().connect(sigc::mem_fun(*this, &LxMapBgBgPage::zoom_in));
    tool = builder_get_assert<Gtk::ToolButton>(builder, "tb_zoom_out");
    tool->signal_clicked().connect(sigc::mem_fun(*this, &LxMapBgBgPage::zoom_out));
    tool = builder_get_assert<Gtk::ToolButton>(builder, "tb_goto_scene");
    tool->signal_clicked().connect(sigc::mem_fun(*this, &LxMapBgBgPage::goto_scene));
    tool = builder_get_assert<Gtk::ToolButton>(builder, "converter_tool");
    tool->signal_clicked().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_converter_tool_clicked));
    auto* item = builder_get_assert<Gtk::MenuItem>(builder, "men_map_go_scripts");
    item->signal_activate().connect(sigc::mem_fun(*this, &LxMapBgBgPage::goto_scene));
    item = builder_get_assert<Gtk::MenuItem>(builder, "men_tools_tessellar");
    item->signal_activate().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_converter_tool_clicked));
    // Each pair names a template menu item and the controller method its activation calls. The
    // three-argument builder_get_assert writes the found widget into item.
    const std::pair<const char*, void (BgMenuController::*)()> menu_commands[] = {
        {"men_map_settings", &BgMenuController::on_men_map_settings_activate},
        {"men_map_width_height", &BgMenuController::on_men_map_width_height_activate},
        {"men_map_export_gif", &BgMenuController::on_men_map_export_gif_activate},
        {"men_map_export", &BgMenuController::on_men_map_export_activate},
        {"men_map_import", &BgMenuController::on_men_map_import_activate},
        {"men_chunks_layer1_edit", &BgMenuController::on_men_chunks_layer1_edit_activate},
        {"men_chunks_layer2_edit", &BgMenuController::on_men_chunks_layer2_edit_activate},
        {"men_chunks_layer1_export", &BgMenuController::on_men_chunks_layer1_export_activate},
        {"men_chunks_layer1_import", &BgMenuController::on_men_chunks_layer1_import_activate},
        {"men_chunks_layer2_export", &BgMenuController::on_men_chunks_layer2_export_activate},
        {"men_chunks_layer2_import", &BgMenuController::on_men_chunks_layer2_import_activate},
        {"men_tiles_layer1_export", &BgMenuController::on_men_tiles_layer1_export_activate},
        {"men_tiles_layer1_import", &BgMenuController::on_men_tiles_layer1_import_activate},
        {"men_tiles_layer2_export", &BgMenuController::on_men_tiles_layer2_export_activate},
        {"men_tiles_layer2_import", &BgMenuController::on_men_tiles_layer2_import_activate},
        {"men_tiles_ani_settings", &BgMenuController::on_men_tiles_ani_settings_activate},
        {"men_tiles_ani_export", &BgMenuController::on_men_tiles_ani_export_activate},
        {"men_palettes_edit", &BgMenuController::on_men_palettes_edit_activate},
        {"men_palettes_ani_settings", &BgMenuController::on_men_palettes_ani_settings_activate},
        {"men_palettes_ani_edit", &BgMenuController::on_men_palettes_ani_edit_activate},
    };
    for (const auto& [id, command] : menu_commands) {
        builder_get_assert(builder, id, item);
        item->signal_activate().connect(sigc::mem_fun(*menu_controller, command));
    }
    auto* button = builder_get_assert<Gtk::Button>(builder, "btn_about_palettes");
    button->signal_clicked().connect([this] { MapBgPreparation::on_btn_about_palettes_clicked(parent_window()); });
    builder_get_assert(builder, "dialog_tiles_animated_export_export_btn", button);
    button->signal_clicked().connect(
        sigc::mem_fun(*menu_controller, &BgMenuController::on_dialog_tiles_animated_export_export_btn_clicked));
    builder_get_assert(builder, "dialog_tiles_animated_export_import_btn", button);
    button->signal_clicked().connect(
        sigc::mem_fun(*menu_controller, &BgMenuController::on_dialog_tiles_animated_export_import_btn_clicked));
    button = builder_get_assert<Gtk::Button>(builder, "btn_toggle_overlay_rendering");
    button->signal_clicked().connect([this] { prep.on_btn_toggle_overlay_rendering_clicked(); });
    // Export and import dialogs of the same kind share one note. The text is fetched only when the
    // button is clicked.
    const std::pair<const char*, std::string (*)()> format_notes[] = {
        {"format_details_map_export", &LxMapBgBgPage::format_note_entire},
        {"format_details_map_import", &LxMapBgBgPage::format_note_entire},
        {"format_details_chunks_export", &LxMapBgBgPage::format_note_chunks},
        {"format_details_chunks_import", &LxMapBgBgPage::format_note_chunks},
        {"format_details_tiles_export", &LxMapBgBgPage::format_note_tiles},
        {"format_details_tiles_import", &LxMapBgBgPage::format_note_tiles},
    };
    for (const auto& [id, text] : format_notes) {
        button = builder_get_assert<Gtk::Button>(builder, id);
        button->signal_clicked().connect([this, button, text] { show_format_note(*button, text()); });
    }

    // Shared files were copied: tell so, and mark the map and the level list to be saved.
    if (prep.was_asset_copied) {
        LanternoxMessageDialog notice(parent_window(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                      _("This map background shared some asset files with other map backgrounds.\n"
                                        "Lanternox can't edit shared files, so those assets were copied."),
                                      {.title = _("Lanternox - Notice")});
        // Blocks until dismissed, while the page is still being built.
        notice.run();
        module.mark_as_modified(item_id);
        module.mark_level_list_as_modified();
    }
}

LxMapBgBgPage::~LxMapBgBgPage() {
    on_self_destroy();
}

// Each release is followed by clearing its handle, and the checks skip cleared handles, so a
// second call (from the destructor after destroy) does not release anything twice.
void LxMapBgBgPage::on_self_destroy() {
    // After the destroy signal, the lambda in build has already set destroy_handler to 0, because
    // the object's handlers are gone.
    if (destroy_handler != 0) g_signal_handler_disconnect(gobj(), destroy_handler);
    destroy_handler = 0;
    // Taking the tabs down switches pages: nothing may be set up any more.
    switch_page_connection.disconnect();
    icon_view_connection.disconnect();
    // The icon view renderer and the drawer are stopped before their widgets are taken down.
    stop_icon_view_renderer();
    if (drawer) drawer->stop();
    // The menus' dialogs are windows of their own.
    if (page_builder) {
        for (const char* id : MENU_DIALOGS) {
            // These dialogs are toplevels outside the page tree, so the page's own destruction
            // would not reach them.
            if (auto* dialog = builder_get_assert<Gtk::Widget>(page_builder, id)) {
                gtk_widget_destroy(GTK_WIDGET(dialog->gobj()));
            }
        }
        page_builder.reset();
    }
    for (Gtk::Box** outside :
         {&bg_layers_toolbox_collision, &bg_layers_toolbox_data, &bg_layers_toolbox_layers, &bg_layers}) {
        // Already released by an earlier call.
        if (*outside == nullptr) continue;
        Gtk::Box* box = *outside;
        *outside = nullptr;
        // gtk_widget_destroy makes other holders let go of the box. unreference then drops the
        // reference build took, so the box can be freed.
        gtk_widget_destroy(GTK_WIDGET(box->gobj()));
        box->unreference();
    }
}

Gtk::Window* LxMapBgBgPage::parent_window() {
    // Null while the page is not inside a window, because get_toplevel then returns a widget that
    // is not a Gtk::Window.
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

void LxMapBgBgPage::fetch_models() {
    // All four model pointers are replaced together, so they come from the same state of the
    // module.
    bma = module.get_bma(item_id);
    bpl = module.get_bpl(item_id);
    bpc = module.get_bpc(item_id);
    bpas = module.get_bpas(item_id);
}

void LxMapBgBgPage::mark_as_modified() {
    module.mark_as_modified(item_id);
}

void LxMapBgBgPage::init_drawer() {
    // Takes out whatever child the template put in the scrolled window, so the event box becomes
    // its only child.
    bg_draw_sw->remove();
    bg_draw_event_box = Gtk::make_managed<Gtk::EventBox>();
    // Motion and button events must be requested, or the event box would not deliver them.
    bg_draw_event_box->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    bg_draw_event_box->signal_button_press_event().connect(sigc::mem_fun(*this, &LxMapBgBgPage::on_bg_draw_click));
    bg_draw_event_box->signal_button_release_event().connect(
        sigc::mem_fun(*this, &LxMapBgBgPage::on_bg_draw_release));
    bg_draw_event_box->signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &LxMapBgBgPage::on_bg_draw_mouse_move));
    bg_draw = Gtk::make_managed<Gtk::DrawingArea>();
    bg_draw_event_box->add(*bg_draw);
    bg_draw_sw->add(*bg_draw_event_box);
    // Unzoomed size in pixels. For example, a map 4 chunks wide with tiling width 3 and a
    // BPC_TILE_DIM of 8 asks for 4*3*8 = 96 pixels.
    bg_draw->set_size_request(bma->map_width_chunks * bma->tiling_width * BPC_TILE_DIM,
                              bma->map_height_chunks * bma->tiling_height * BPC_TILE_DIM);
    // The event box keeps the canvas at its requested size in the scrolled window's corner, so
    // event and canvas coordinates agree.
    bg_draw->set_halign(Gtk::ALIGN_START);
    bg_draw->set_valign(Gtk::ALIGN_START);
    // The drawer gets a raw BMA pointer. The page's shared pointer keeps the BMA alive, and
    // reset_bma or reset hands it over again after edits and reloads.
    drawer = std::make_unique<Drawer>(bg_draw, bma.get(), prep.bpa_durations, prep.pal_ani_durations,
                                      prep.chunks_surfaces);
    if (prep.tileset_drawer_overlay) drawer->add_overlay(prep.tileset_drawer_overlay);
    drawer->start();
    // The new event box and canvas are shown, or they would stay hidden.
    bg_draw_sw->show_all();
}

// The label is managed, so the next init_tab, which removes every child of the tab, also frees it.
void LxMapBgBgPage::show_tab_message(Gtk::Box& tab, const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_vexpand(true);
    tab.pack_start(*label, true, true, 0);
    label->show();
}

// Sets up the tab just shown. The editing area and the matching toolbox move into it, or a message
// takes their place when the map lacks that layer. The drawer is then pointed at the tab's layer,
// collision or data, and given the toolbar states. update_scales runs in every case, so the
// current zoom also reaches a new chunk icon view.
void LxMapBgBgPage::init_tab(Gtk::Widget* page) {
    const std::string name = page->get_name();
    auto* tab = dynamic_cast<Gtk::Box*>(page);
    // The metadata tab, or any page that is not a Box, gets no editing area; only the scales are
    // refreshed.
    if (name == "metadata" || tab == nullptr) {
        update_scales();
        return;
    }
    // The page holds the editing area and the toolboxes, so taking them out destroys nothing.
    for (Gtk::Widget* child : tab->get_children()) tab->remove(*child);
    for (Gtk::Widget* child : bg_layers_toolbox->get_children()) bg_layers_toolbox->remove(*child);

    const auto apply_grids = [this] {
        drawer->set_draw_chunk_grid(tb_chunk_grid->get_active());
        drawer->set_draw_tile_grid(tb_tile_grid->get_active());
    };
    // With a one-layer map, bg_layer2 shows this message instead of falling into the layer branch,
    // so it never edits layer 1.
    if (name == "bg_layer2" && bma->number_of_layers < 2) {
        show_tab_message(*tab, _("This map only has one layer.\nYou can add a second layer at Map > Settings."));
    } else if (name == "bg_layer1" || name == "bg_layer2") {
        // bg_layer1 gives layer 0 and bg_layer2 gives layer 1. The same number picks the chunk
        // list and the drawer's edited layer.
        const int layer = name == "bg_layer1" ? 0 : 1;
        move_into(*bg_layers, *tab);
        move_into(*bg_layers_toolbox_layers, *bg_layers_toolbox);
        // Rebuilt on every visit, since the layer may differ from the last tab shown.
        init_chunks_icon_view(layer);
        drawer->set_edited_layer(layer);
        drawer->set_show_only_edited_layer(tb_hide_other->get_active());
        apply_grids();
        drawer->set_pink_bg(tb_bg_color->get_active());
    } else if (name == "bg_col1" && bma->number_of_collision_layers < 1) {
        show_tab_message(*tab, _("This map has no collision.\nYou can add collision at Map > Settings."));
    } else if (name == "bg_col2" && bma->number_of_collision_layers < 2) {
        show_tab_message(*tab, _("This map has no second collision layer.\n"
                                 "You can add a second collision layer at Map > Settings."));
    } else if (name == "bg_col1" || name == "bg_col2") {
        move_into(*bg_layers, *tab);
        move_into(*bg_layers_toolbox_collision, *bg_layers_toolbox);
        // Collision index 0 for bg_col1 and 1 for bg_col2. The switch state sets whether painting
        // makes cells solid.
        drawer->set_edited_collision(name == "bg_col1" ? 0 : 1);
        drawer->set_interaction_col_solid(collison_switch->get_active());
        apply_grids();
        drawer->set_pink_bg(tb_bg_color->get_active());
    } else if (name == "bg_data" && bma->unk6 < 1) {
        show_tab_message(*tab, _("This map has no data layer.\nYou can add a data layer at Map > Settings."));
    } else if (name == "bg_data") {
        move_into(*bg_layers, *tab);
        move_into(*bg_layers_toolbox_data, *bg_layers_toolbox);
        // The 256-row list is built the first time the data tab opens and is kept from then on.
        if (!data_combo_box->get_model()) init_data_layer_combobox();
        drawer->set_edit_data_layer();
        // get_active_row_number gives -1 when nothing is chosen, and std::max turns that into
        // value 0.
        drawer->set_interaction_dat_value(std::max(0, data_combo_box->get_active_row_number()));
        apply_grids();
    }
    update_scales();
}

void LxMapBgBgPage::stop_icon_view_renderer() {
    if (current_icon_view_renderer) current_icon_view_renderer->stop();
}

// Rebuilds the chunk list for one layer. The old renderer is stopped before the view drops it, and
// the store gets one row per chunk surface of that layer. The first chunk is then selected, so the
// drawer has a chunk to place.
void LxMapBgBgPage::init_chunks_icon_view(int layer_number) {
    stop_icon_view_renderer();
    // Removes the old cell renderer and model before new ones are packed in, so the view never
    // holds two renderers.
    bg_chunks_view->clear();
    bg_chunks_view->unset_model();
    current_icon_view_renderer = nullptr;
    current_chunks_icon_layer = layer_number;
    bg_chunks_view->set_selection_mode(Gtk::SELECTION_BROWSE);

    // Managed by the view, which frees it when the next call clears the view.
    auto* renderer = Gtk::manage(new DrawerCellRenderer(bg_chunks_view, layer_number, prep.bpa_durations,
                                                        prep.pal_ani_durations, prep.chunks_surfaces));
    auto store = Gtk::ListStore::create(chunk_columns());
    const auto layer = static_cast<size_t>(layer_number);
    // A layer with no chunk surfaces gives an empty list, for example layer 1 when prep holds
    // surfaces only for layer 0.
    const size_t count = layer < prep.chunks_surfaces.size() ? prep.chunks_surfaces[layer].size() : 0;
    for (size_t i = 0; i < count; ++i) (*store->append())[chunk_columns().chunk] = static_cast<int>(i);
    bg_chunks_view->set_model(store);
    bg_chunks_view->pack_start(*renderer, true);
    bg_chunks_view->add_attribute(renderer->property_chunkidx(), chunk_columns().chunk);
    current_icon_view_renderer = renderer;

    // Connected only once. The view keeps the connection across model changes, so connecting on
    // every call would run the handler once per connection on each change.
    if (!icon_view_connection.connected()) {
        icon_view_connection = bg_chunks_view->signal_selection_changed().connect(
            sigc::mem_fun(*this, &LxMapBgBgPage::on_current_icon_view_selection_changed));
    }
    if (count > 0) {
        Gtk::TreeModel::Path first;
        first.push_back(0);
        // Selecting fires selection-changed, which sets the drawer's selected chunk to 0.
        bg_chunks_view->select_path(first);
    }
    renderer->start();
    // The new renderer takes the current background colour setting, as the drawer already does.
    renderer->set_pink_bg(tb_bg_color->get_active());
}

void LxMapBgBgPage::on_current_icon_view_selection_changed() {
    if (!drawer) return;
    // Only the first selected item counts; browse mode allows only one anyway.
    const auto selected = bg_chunks_view->get_selected_items();
    if (selected.empty()) return;
    auto model = bg_chunks_view->get_model();
    if (auto row = model->get_iter(selected.front())) drawer->set_selected_chunk((*row)[chunk_columns().chunk]);
}

// Row i holds value i: row 0 is labelled None, and rows 1 to 255 are shown in hex, so 26 shows as
// 0x1a. Because row numbers equal values, the handlers can pass the active row number as the data
// value.
void LxMapBgBgPage::init_data_layer_combobox() {
    auto store = Gtk::ListStore::create(data_columns());
    for (int i = 0; i < 256; ++i) {
        auto row = *store->append();
        if (i == 0) {
            row[data_columns().label] = _("None");
        } else {
            // Eight bytes hold "0xff" and its terminator.
            std::array<char, 8> text{};
            std::snprintf(text.data(), text.size(), "0x%02x", i);
            row[data_columns().label] = text.data();
        }
        row[data_columns().value] = i;
    }
    data_combo_box->set_model(store);
    // Removes any renderer already packed, so the combo box shows one text column.
    data_combo_box->clear();
    auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
    data_combo_box->pack_start(*cell, true);
    data_combo_box->add_attribute(cell->property_text(), data_columns().label);
    data_combo_box->set_active(0);
}

void LxMapBgBgPage::refresh_metadata() {
    const auto& entry = module.get_level_entry(item_id);
    metadata_labels[0]->set_text(entry.bma_name + lanternox_files::BMA_EXT);
    metadata_labels[1]->set_text(entry.bpc_name + lanternox_files::BPC_EXT);
    metadata_labels[2]->set_text(entry.bpl_name + lanternox_files::BPL_EXT);
    for (size_t slot = 0; slot < 8; ++slot) {
        // Levels with fewer than eight BPA names show n/a in the remaining slots, as does a slot
        // that is present but empty.
        const auto& name = slot < entry.bpa_names.size() ? entry.bpa_names[slot] : std::nullopt;
        metadata_labels[3 + slot]->set_text(name ? *name + lanternox_files::BPA_EXT : _("n/a"));
    }
}

void LxMapBgBgPage::update_scales() {
    const double zoom = scale_factor;
    // Scaled size, rounded with halves to even. A 72-pixel map at zoom 0.0625 gives 4.5, which
    // becomes 4.
    bg_draw->set_size_request(round_half_even(bma->map_width_chunks * bma->tiling_width * BPC_TILE_DIM * zoom),
                              round_half_even(bma->map_height_chunks * bma->tiling_height * BPC_TILE_DIM * zoom));
    drawer->set_scale(zoom);
    if (current_icon_view_renderer) {
        current_icon_view_renderer->set_scale(zoom);
        // Icon cells are three tiles square and truncated rather than rounded. A BPC_TILE_DIM of 8
        // at zoom 2 gives 48 pixels.
        const int cell = static_cast<int>(BPC_TILE_DIM * 3 * zoom);
        current_icon_view_renderer->set_fixed_size(cell, cell);
        bg_chunks_view->queue_resize();
    }
}

void LxMapBgBgPage::zoom_in() {
    // Each step doubles the zoom, and zoom_out halves it; neither has a bound.
    scale_factor *= 2;
    update_scales();
}

void LxMapBgBgPage::zoom_out() {
    scale_factor /= 2;
    update_scales();
}

void LxMapBgBgPage::on_bg_notebook_switch_page(Gtk::Widget* page, guint) {
    if (page) init_tab(page);
}

bool LxMapBgBgPage::on_collison_switch_state_set(bool state) {
    if (drawer) drawer->set_interaction_col_solid(state);
    // Returning false lets the switch apply the new state itself.
    return false;
}

void LxMapBgBgPage::on_data_combo_box_changed() {
    if (drawer) drawer->set_interaction_dat_value(std::max(0, data_combo_box->get_active_row_number()));
}

void LxMapBgBgPage::on_tb_hide_other_toggled() {
    if (drawer) drawer->set_show_only_edited_layer(tb_hide_other->get_active());
}

void LxMapBgBgPage::on_tb_chunk_grid_toggled() {
    if (drawer) drawer->set_draw_chunk_grid(tb_chunk_grid->get_active());
}

void LxMapBgBgPage::on_tb_tile_grid_toggled() {
    if (drawer) drawer->set_draw_tile_grid(tb_tile_grid->get_active());
}

void LxMapBgBgPage::on_tb_bg_color_toggled() {
    if (!drawer) return;
    drawer->set_pink_bg(tb_bg_color->get_active());
    if (current_icon_view_renderer) current_icon_view_renderer->set_pink_bg(tb_bg_color->get_active());
}

void LxMapBgBgPage::on_converter_tool_clicked() {
    show_tessellar_dialog(14, 16);
}

void LxMapBgBgPage::goto_scene() {
    bool opened = false;
    // If no script map is associated, or the open request throws a std::exception, the user is
    // told that no scene exists.
    if (auto level = module.get_associated_script_map(item_id)) {
        try {
            module.get_project().request_open(OpenRequest(REQUEST_TYPE_SCENE, level->name), true);
            opened = true;
        } catch (const std::exception&) {
            opened = false;
        }
    }
    if (opened) return;
    LanternoxMessageDialog info(parent_window(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("A script map with the same name as this background does not exist."),
                                {.title = _("No Scenes Found")});
    info.run();
}

// Snapping step in unzoomed pixels. In chunk mode it is one whole chunk (tiling 3 by 3 with a
// BPC_TILE_DIM of 8 gives 24 by 24); in every other mode it is one tile.
void LxMapBgBgPage::grid_step(int& step_x, int& step_y) const {
    if (drawer && drawer->get_interaction_mode() == DrawerInteraction::CHUNKS) {
        step_x = bma->tiling_width * BPC_TILE_DIM;
        step_y = bma->tiling_height * BPC_TILE_DIM;
    } else {
        step_x = step_y = BPC_TILE_DIM;
    }
}

void LxMapBgBgPage::snapped_position(double ex, double ey, int& x, int& y) const {
    const double zoom = scale_factor;
    // Event positions are in zoomed pixels. Dividing by the zoom and truncating gives map pixels,
    // and subtracting the remainder moves them to the cell's corner: at zoom 2, x=61 gives 30, and
    // a step of 8 snaps it to 24.
    x = static_cast<int>(ex / zoom);
    y = static_cast<int>(ey / zoom);
    int step_x = 1;
    int step_y = 1;
    grid_step(step_x, step_y);
    x -= x % step_x;
    y -= y % step_y;
}

// Writes the current tool's value into the BMA cell under a map pixel and reports whether it
// wrote. Positions outside the map and the NONE mode write nothing. Chunks go onto the layer of
// the chunk list in use, and collision onto the drawer's edited collision layer.
bool LxMapBgBgPage::paint_cell(int x, int y) {
    if (!drawer || x < 0 || y < 0) return false;
    switch (drawer->get_interaction_mode()) {
        case DrawerInteraction::CHUNKS: {
            // Chunk cell from pixels: with tiling 3 and 8-pixel tiles, x=50 lies in column 2.
            const int column = x / (bma->tiling_width * BPC_TILE_DIM);
            const int row = y / (bma->tiling_height * BPC_TILE_DIM);
            if (column >= bma->map_width_chunks || row >= bma->map_height_chunks) return false;
            bma->place_chunk(static_cast<size_t>(current_chunks_icon_layer), static_cast<size_t>(column),
                             static_cast<size_t>(row), static_cast<uint16_t>(drawer->get_selected_chunk_id()));
            return true;
        }
        case DrawerInteraction::COL:
        case DrawerInteraction::DAT: {
            const int column = x / BPC_TILE_DIM;
            const int row = y / BPC_TILE_DIM;
            // Collision and data cells are bounded by the camera size in tiles, not by the chunk
            // grid.
            if (column >= bma->map_width_camera || row >= bma->map_height_camera) return false;
            if (drawer->get_interaction_mode() == DrawerInteraction::COL) {
                bma->place_collision(static_cast<size_t>(drawer->get_edited_collision()),
                                     static_cast<size_t>(column), static_cast<size_t>(row),
                                     drawer->get_interaction_col_solid());
            } else {
                bma->place_data(static_cast<size_t>(column), static_cast<size_t>(row),
                                static_cast<uint8_t>(drawer->get_interaction_dat_value()));
            }
            return true;
        }
        case DrawerInteraction::NONE:
            break;
    }
    return false;
}


void LxMapBgBgPage::press_at(double ex, double ey) {
    // The copy is taken only at the start of a press, so a rectangle drag always restarts from the
    // state before the press.
    if (!bg_draw_is_clicked) last_bma = bma->deepcopy();
    bg_draw_is_clicked = true;
    snapped_position(ex, ey, first_x, first_y);
    if (paint_cell(first_x, first_y)) mark_as_modified();
    // The drawer reads the map's cells again, whether or not anything was painted.
    if (drawer) drawer->reset_bma(bma.get());
}

void LxMapBgBgPage::move_to(double ex, double ey) {
    if (!drawer) return;
    int x = 0;
    int y = 0;
    snapped_position(ex, ey, x, y);
    // The mouse position is updated on every move, pressed or not.
    drawer->set_mouse_position(x, y);
    if (!bg_draw_is_clicked) return;
    if (tb_rectangle->get_active() && last_bma) {
        // Every motion starts again from the press-time state, undoing the previous preview.
        bma->layer0 = last_bma->layer0;
        bma->layer1 = last_bma->layer1;
        bma->collision = last_bma->collision;
        bma->collision2 = last_bma->collision2;
        bma->unknown_data_block = last_bma->unknown_data_block;
        int step_x = 1;
        int step_y = 1;
        grid_step(step_x, step_y);
        bool any = false;
        // Covers cells from the press corner to the pointer with both ends included, stepping by
        // the grid. Pressing at 0 and moving to 16 with step 8 paints 0, 8 and 16.
        for (int cy = std::min(first_y, y); cy <= std::max(first_y, y); cy += step_y) {
            for (int cx = std::min(first_x, x); cx <= std::max(first_x, x); cx += step_x) any |= paint_cell(cx, cy);
        }
        if (any) mark_as_modified();
    } else if (paint_cell(x, y)) {
        mark_as_modified();
    }
    // The drawer takes the chunks, collision and data from the map again.
    drawer->reset_bma(bma.get());
}

void LxMapBgBgPage::release() {
    // last_bma is kept; the next press replaces it.
    bg_draw_is_clicked = false;
}

bool LxMapBgBgPage::on_bg_draw_click(GdkEventButton* event) {
    // Only the first button paints. Returning false leaves the event to other handlers.
    if (event->button == 1) press_at(event->x, event->y);
    return false;
}

bool LxMapBgBgPage::on_bg_draw_release(GdkEventButton* event) {
    if (event->button == 1) release();
    return false;
}

bool LxMapBgBgPage::on_bg_draw_mouse_move(GdkEventMotion* event) {
    move_to(event->x, event->y);
    return false;
}

// Rebuilds what depends on the tile, chunk and palette files after they change. Only the BPAs are
// fetched again; the BMA, BPC and BPL pointers are kept. The icon view renderer is stopped first,
// because the chunk surfaces it draws are about to be replaced. The overlay is added again after
// the drawer is reset.
void LxMapBgBgPage::reload_all() {
    stop_icon_view_renderer();
    bpas = module.get_bpas(item_id);
    prep.init_chunk_imgs(*bpc, *bpl, bpas);
    drawer->reset(bma.get(), prep.bpa_durations, prep.pal_ani_durations, prep.chunks_surfaces);
    if (prep.tileset_drawer_overlay) drawer->add_overlay(prep.tileset_drawer_overlay);
    show_palette_warning();
    if (Gtk::Widget* shown = notebook->get_nth_page(notebook->get_current_page())) init_tab(shown);
    refresh_metadata();
}

void LxMapBgBgPage::show_palette_warning() {
    // Follows every change of the chunks and palettes, not only the state at opening.
    if (prep.weird_palette) {
        // no_show_all is cleared, so show_all can reach the bar and its children.
        editor_warning_palette->set_no_show_all(false);
        editor_warning_palette->show_all();
    } else {
        editor_warning_palette->hide();
    }
}

void LxMapBgBgPage::show_format_note(Gtk::Widget& button, const std::string& text) {
    // The buttons lie in the export and import dialogs: the note stands over the one showing.
    auto* over = dynamic_cast<Gtk::Window*>(button.get_toplevel());
    // Falls back to the page's window when the button does not sit in a real toplevel.
    if (!over || !over->get_is_toplevel()) over = parent_window();
    LanternoxMessageDialog info(over, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                Gtk::BUTTONS_OK, text);
    info.set_position(Gtk::WIN_POS_CENTER);
    info.run();
}

// The texts keep the spaces at the ends of some lines and the spelling of the texts their
// translations were made from.
std::string LxMapBgBgPage::format_note_entire() {
    return _("- The image is a 256-color indexed PNG.\n- The 256 colors are divided into 16 16 color palettes.\n"
             "- Each 8x8 tile in the image MUST only use colors from\n  one of these 16 palettes.\n"
             "- The first color in each palette is transparency.\n- Animated tiles are exported as static tiles.\n"
             "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
             "  (=not existing with another palette or flipped or rotated).\n\n"
             "Some image editors have problems when working with indexed\nimages, that contain the same color "
             "multiple times. You can\nmake all colors on the map unique before exporting at\n"
             "Palettes > Edit Palettes.\n\nColors that are in the wrong palette are replaced wth\ntransparency.\n\n"
             "Static tiles are replaced on import.\nAnimated tiles and palette animation settings are not changed.\n\n"
             "Since no animated tiles are imported, they need\nto be (re-)assigned to chunks after the import.");
}

// Note for the chunk export and import dialogs.
std::string LxMapBgBgPage::format_note_chunks() {
    return _("- The image consists of 8x8 tiles.\n- The image is a 256-color indexed PNG.\n"
             "- The 256 colors are divided into 16 16 color palettes.\n"
             "- Each 8x8 tile in the image MUST only use colors from\n  one of these 16 palettes.\n"
             "- The first color in each palette is transparency.\n"
             "- Animated tiles are NOT exported or imported. In the export they\n"
             "  are replaced with blank tiles. On import the mappings to \n"
             "  animated tiles will be lost, so make sure you note them down \n"
             "  to manually re-assign  them on import. To change animated tiles, \n"
             "  go to Tiles > Animated Tiles.\n"
             "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
             "  (=not existing with another palette or flipped or rotated).\n\n"
             "Some image editors have problems when working with indexed\nimages, that contain the same color "
             "multiple times. You can\nmake all colors on the map unique before exporting at\n"
             "Palettes > Edit Palettes. Alternatively use the converter.\n\n"
             "Please note, that chunks can not use colors from \nthe last two palettes. They should not be used by "
             "any tile.\n\nColors that are in the wrong palette are replaced wth\ntransparency.\n\n"
             "Static tiles, chunks and palettes are replaced on import. \n"
             "Animated tiles and palette animation settings are not changed.\n");
}

// Note for the tile export and import dialogs.
std::string LxMapBgBgPage::format_note_tiles() {
    return _("- The image consists of 8x8 tiles.\n- The image is a 256-color indexed PNG.\n"
             "- The 256 colors are divided into 16 16 color palettes.\n"
             "- Each 8x8 tile in the image MUST only use colors from\n  one of these 16 palettes.\n"
             "- The first color in each palette is transparency.\n"
             "- The exported palettes are only for your convenience.\n"
             "  They are based on the first time the tile is used in a \n"
             "  chunk mapping (Chunks > Edit Chunks).\n"
             "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
             "  (=not existing with another palette or flipped or rotated).\n\nAnimated tiles are not imported.");
}

}  // namespace lanternox::map_bg
