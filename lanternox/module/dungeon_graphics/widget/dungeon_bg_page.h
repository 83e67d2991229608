#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "lanternox/core/ui/canvas_scale.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/chunk_images.h"
#include "lanternox/module/dungeon_graphics/controller/bg_menu.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class DrawingArea;
class EventBox;
class IconView;
class ListStore;
class ScrolledWindow;
class ToggleToolButton;
}  // namespace Gtk

namespace lanternox::dungeon_graphics {

class DungeonGraphicsModule;
class Drawer;
class DrawerCellRenderer;

// The texts of the format details boxes of the map, chunk and tile exchange.
std::string info_imexport_entire();
std::string info_imexport_chunk();
std::string info_imexport_tiles();

// The view of one dungeon background: its 32 x 32 chunk map, painted with the chunk chosen in the
// chunk list (snapped to whole chunks), zoomed, with grids and a black or magenta backdrop, and the
// menus that exchange the whole map, edit its chunks, tiles and palettes. The five models are the
// container's own: every edit changes them in place and marks the background.
class LxDungeonGraphicsDungeonBgPage : public Gtk::Box, public BgMenuParent, public WholePage {
public:
    static const char* class_name() { return "LxDungeonGraphicsDungeonBgPage"; }

    // Loads widget/dungeon_graphics/dungeon_bg.ui; the caller owns the page. The item data is the
    // background number (0..28).
    static LxDungeonGraphicsDungeonBgPage* create(DungeonGraphicsModule& module, const ItemData& item_data);
    LxDungeonGraphicsDungeonBgPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                   DungeonGraphicsModule& module, const ItemData& item_data);
    ~LxDungeonGraphicsDungeonBgPage() override;

    // Rebuilds the chunk images, the drawer's animation and the chunk list (chunk 0 is the brush
    // again); zoom, grids and backdrop stay.
    void reload_all() override;
    void mark_as_modified() override;

    std::shared_ptr<lanternox_files::Dpc> menu_dpc() override { return dpc; }
    std::shared_ptr<lanternox_files::Dpci> menu_dpci() override { return dpci; }
    std::shared_ptr<lanternox_files::Dpl> menu_dpl() override { return dpl; }
    std::shared_ptr<lanternox_files::Dpla> menu_dpla() override { return dpla; }
    std::shared_ptr<lanternox_files::Dbg> menu_dbg() override { return dbg; }
    int menu_pal_ani_durations() const override { return images.pal_ani_durations; }
    BgMenuWidgets& menu_widgets() override { return widgets; }

    // The pointer on the map, in widget pixels (as the event box reports them).
    void on_bg_draw_press(double x, double y, unsigned int button);
    void on_bg_draw_release(unsigned int button);
    void on_bg_draw_motion(double x, double y);

    void on_zoom_out();
    void on_zoom_in();
    // Replaces the information boxes of the format details buttons (tests answer instead).
    void set_info_box(std::function<void(const std::string&)> show) { info_box = std::move(show); }
    void show_format_info(const std::string& text);

    double get_scale_factor() const { return scale_factor; }
    int pal_ani_durations() const { return images.pal_ani_durations; }
    const ChunkImages& chunk_images() const { return images; }
    BgMenuController& menu() { return *menu_controller; }
    Drawer& drawer() { return *bg_drawer; }
    DrawerCellRenderer* chunk_renderer() const { return current_icon_view_renderer; }
    Gtk::DrawingArea& draw_area() { return *bg_draw; }
    Gtk::IconView& chunks_view() { return *chunks_icon_view; }
    Gtk::ToggleToolButton& chunk_grid_toggle() { return *tb_chunk_grid; }
    Gtk::ToggleToolButton& tile_grid_toggle() { return *tb_tile_grid; }
    Gtk::ToggleToolButton& backdrop_toggle() { return *tb_bg_color; }

private:
    void connect_signals(const Glib::RefPtr<Gtk::Builder>& builder);
    void build_map_area();
    void init_chunk_imgs();
    void init_chunks_icon_view();
    void update_scales();
    void on_chunks_selection_changed();
    // The top-left corner, in unscaled pixels, of the chunk under a widget position.
    std::pair<int, int> snapped(double x, double y) const;
    void set_chunk_at_pos(int x, int y);

    DungeonGraphicsModule& module;
    size_t item_id;
    std::shared_ptr<lanternox_files::Dbg> dbg;
    std::shared_ptr<lanternox_files::Dpl> dpl;
    std::shared_ptr<lanternox_files::Dpla> dpla;
    std::shared_ptr<lanternox_files::Dpc> dpc;
    std::shared_ptr<lanternox_files::Dpci> dpci;
    ChunkImages images;
    std::unique_ptr<Drawer> bg_drawer;
    DrawerCellRenderer* current_icon_view_renderer = nullptr;
    Gtk::DrawingArea* bg_draw = nullptr;
    Gtk::EventBox* bg_draw_event_box = nullptr;
    CanvasScale scale_factor = 1.0;
    bool bg_draw_is_clicked = false;
    std::unique_ptr<BgMenuController> menu_controller;
    std::function<void(const std::string&)> info_box;
    std::vector<sigc::connection> connections;

    BgMenuWidgets widgets;
    Gtk::ScrolledWindow* bg_draw_sw = nullptr;
    Gtk::IconView* chunks_icon_view = nullptr;
    Glib::RefPtr<Gtk::ListStore> chunks_store;
    Gtk::ToggleToolButton* tb_chunk_grid = nullptr;
    Gtk::ToggleToolButton* tb_tile_grid = nullptr;
    Gtk::ToggleToolButton* tb_bg_color = nullptr;
};

}  // namespace lanternox::dungeon_graphics
