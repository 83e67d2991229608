#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <sigc++/connection.h>
#include <gtkmm/box.h>

#include "lanternox/core/ui/canvas_scale.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/map_bg/preparation.h"

namespace Glib {
class ObjectBase;
}

namespace Gtk {
class Builder;
class ComboBox;
class DrawingArea;
class EventBox;
class IconView;
class InfoBar;
class Label;
class Notebook;
class ScrolledWindow;
class Switch;
class ToggleToolButton;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Bma;
class Bpa;
class Bpc;
class Bpl;
}  // namespace lanternox_files

namespace lanternox::map_bg {

class BgMenuController;
class DrawerCellRenderer;
class MapBgModule;

// The editor of one map background: shows it animated and paints chunks on its two chunk layers,
// solid or free tiles on its collision layers and values on its data layer. Every edit changes the
// project's cached models and marks the map modified.
class LxMapBgBgPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMapBgBgPage"; }
    // Loads widget/map_bg/bg.ui; the caller owns the page.
    static LxMapBgBgPage* create(MapBgModule& module, const ItemData& item_data);
    LxMapBgBgPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MapBgModule& module,
                  const ItemData& item_data);
    ~LxMapBgBgPage() override;

    // Rebuilds everything drawn from the models (after a change of chunks, tiles or animated-tile
    // slots); the BMA, BPC and BPL models are kept, the slots fetched again.
    void reload_all();
    void mark_as_modified();

    // Canvas events in widget coordinates: first-button press, motion, release.
    void press_at(double x, double y);
    void move_to(double x, double y);
    void release();

    // Zoom by halves and doubles within the canvas scale's limits.
    void zoom_in();
    void zoom_out();
    double get_scale() const { return scale_factor; }

    // The scene editor of the first script level on this map, or "No Scenes Found".
    void goto_scene();

    int64_t get_item_id() const { return item_id; }
    const std::shared_ptr<lanternox_files::Bma>& get_bma() const { return bma; }
    const std::shared_ptr<lanternox_files::Bpc>& get_bpc() const { return bpc; }
    const std::shared_ptr<lanternox_files::Bpl>& get_bpl() const { return bpl; }
    // The eight animated-tile slots; null for an empty slot.
    const std::vector<std::shared_ptr<lanternox_files::Bpa>>& get_bpas() const { return bpas; }
    Drawer* get_drawer() const { return drawer.get(); }
    Gtk::DrawingArea* get_canvas() const { return bg_draw; }
    DrawerCellRenderer* get_icon_view_renderer() const { return current_icon_view_renderer; }
    int get_chunks_icon_layer() const { return current_chunks_icon_layer; }
    MapBgPreparation& preparation() { return prep; }
    MapBgModule& get_module() { return module; }
    BgMenuController& menu() { return *menu_controller; }
    // The builder of the page's template (its dialogs among them).
    const Glib::RefPtr<Gtk::Builder>& template_builder() const { return page_builder; }
    // The page's window (the main window or a test's), or null.
    Gtk::Window* parent_window();

    // What the export and import dialogs' format buttons explain: the whole map as images, the
    // chunks of a layer and its tiles.
    static std::string format_note_entire();
    static std::string format_note_chunks();
    static std::string format_note_tiles();

private:
    // The constructor's work; a failure is kept for create() to throw.
    void build(const Glib::RefPtr<Gtk::Builder>& builder);
    void on_self_destroy();
    void on_bg_notebook_switch_page(Gtk::Widget* page, guint page_number);
    bool on_collison_switch_state_set(bool state);
    void on_data_combo_box_changed();
    void on_tb_hide_other_toggled();
    void on_tb_chunk_grid_toggled();
    void on_tb_tile_grid_toggled();
    void on_tb_bg_color_toggled();
    void on_converter_tool_clicked();
    bool on_bg_draw_click(GdkEventButton* event);
    bool on_bg_draw_release(GdkEventButton* event);
    bool on_bg_draw_mouse_move(GdkEventMotion* event);
    void on_current_icon_view_selection_changed();

    void fetch_models();
    void init_drawer();
    void init_tab(Gtk::Widget* page);
    void init_chunks_icon_view(int layer_number);
    void init_data_layer_combobox();
    void refresh_metadata();
    void update_scales();
    void stop_icon_view_renderer();
    // The position snapped to the grid of the drawer's mode, in map pixels.
    void snapped_position(double ex, double ey, int& x, int& y) const;
    void grid_step(int& step_x, int& step_y) const;
    // Paints the cell under map position (x, y) in the drawer's mode; false when it lies off the map.
    // The caller marks the map and hands it to the drawer.
    bool paint_cell(int x, int y);
    void show_tab_message(Gtk::Box& tab, const std::string& text);
    // Shows or hides the palette warning bar as the chunk images found the palettes.
    void show_palette_warning();
    // A format note in an info box over the dialog holding `button`.
    void show_format_note(Gtk::Widget& button, const std::string& text);

    MapBgModule& module;
    int64_t item_id;
    Glib::RefPtr<Gtk::Builder> page_builder;
    std::shared_ptr<lanternox_files::Bma> bma;
    std::shared_ptr<lanternox_files::Bpl> bpl;
    std::shared_ptr<lanternox_files::Bpc> bpc;
    std::vector<std::shared_ptr<lanternox_files::Bpa>> bpas;
    MapBgPreparation prep;
    std::unique_ptr<BgMenuController> menu_controller;

    std::unique_ptr<Drawer> drawer;
    Gtk::DrawingArea* bg_draw = nullptr;
    Gtk::EventBox* bg_draw_event_box = nullptr;
    DrawerCellRenderer* current_icon_view_renderer = nullptr;
    sigc::connection icon_view_connection;
    sigc::connection switch_page_connection;
    gulong destroy_handler = 0;  // the widget's "destroy" signal, cut when the page goes
    int current_chunks_icon_layer = 0;
    CanvasScale scale_factor{1.0};
    bool bg_draw_is_clicked = false;
    int first_x = 0;
    int first_y = 0;
    std::shared_ptr<lanternox_files::Bma> last_bma;

    Gtk::Notebook* notebook = nullptr;
    // Outside the page's widget tree: the page places and destroys them.
    Gtk::Box* bg_layers = nullptr;
    Gtk::Box* bg_layers_toolbox_layers = nullptr;
    Gtk::Box* bg_layers_toolbox_collision = nullptr;
    Gtk::Box* bg_layers_toolbox_data = nullptr;
    Gtk::Box* bg_layers_toolbox = nullptr;
    Gtk::ScrolledWindow* bg_draw_sw = nullptr;
    Gtk::IconView* bg_chunks_view = nullptr;
    Gtk::Switch* collison_switch = nullptr;
    Gtk::ComboBox* data_combo_box = nullptr;
    Gtk::ToggleToolButton* tb_chunk_grid = nullptr;
    Gtk::ToggleToolButton* tb_tile_grid = nullptr;
    Gtk::ToggleToolButton* tb_hide_other = nullptr;
    Gtk::ToggleToolButton* tb_rectangle = nullptr;
    Gtk::ToggleToolButton* tb_bg_color = nullptr;
    Gtk::InfoBar* editor_rest_room_note = nullptr;
    Gtk::InfoBar* editor_warning_palette = nullptr;
    std::vector<Gtk::Label*> metadata_labels;  // bma, bpc, bpl, bpa 1 to 8
    std::exception_ptr construction_error;
};

}  // namespace lanternox::map_bg
