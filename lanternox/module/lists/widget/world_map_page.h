#pragma once

#include <exception>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cairomm/refptr.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace Cairo {
class ImageSurface;
}

namespace Gtk {
class Builder;
class Button;
class ComboBox;
class Dialog;
class DrawingArea;
class ListStore;
class RadioButton;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
struct Pmd2Data;
}

namespace lanternox::map_bg {
class MapBgModule;
}

namespace lanternox::lists {

class ListsModule;
class WorldMapDrawer;

// The world map markers: where each location of the world map is drawn, on which map, or that it
// uses another marker's position. A list of every marker, a canvas showing the markers of one map
// (the world map at first), and an edit dialog in which the position is clicked on the map's
// picture or another marker is chosen. Every applied edit writes the whole table.
class LxListsWorldMapPage : public Gtk::Box {
public:
    using Marker = lanternox_files::MapMarkerPlacement;
    static const char* class_name() { return "LxListsWorldMapPage"; }
    static constexpr int WORLD_MAP_DEFAULT_ID = 268;
    static constexpr int SCALE = 2;
    // The visible part of the world map, in map pixels.
    static constexpr int WORLD_MAP_WIDTH = 504;
    static constexpr int WORLD_MAP_HEIGHT = 336;
    // Picked positions snap down to half a map tile.
    static constexpr int SNAP = 4;
    static constexpr int FALLBACK_DIALOG_WIDTH = 1015;
    static constexpr int FALLBACK_DIALOG_HEIGHT = 865;

    // Loads widget/lists/world_map.ui; the caller owns the page.
    static LxListsWorldMapPage* create(ListsModule& module, const ItemData& item_data);
    LxListsWorldMapPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                        const ItemData& item_data);
    ~LxListsWorldMapPage() override;

    // The location a marker stands for, from the game's ground map and dungeon names; empty
    // for an index without one.
    const std::string& location_name(size_t marker) const;
    // The text of the position column.
    static std::string position_text(const Marker& marker);

    // Opens the edit dialog for the selected row and applies it when confirmed; nothing without
    // a selected row.
    void edit_selected();
    // What a left click on the main canvas does, at a pointer position in canvas pixels.
    void click_main_canvas(double x, double y);
    // What a left click on the dialog's canvas does.
    void click_dialog_canvas(double x, double y);

    const std::vector<Marker>& get_markers() const { return markers; }
    int get_shown_level() const { return shown_level; }
    WorldMapDrawer& main_drawer() { return *drawer; }
    WorldMapDrawer& edit_drawer() { return *dialog_drawer; }
    Gtk::TreeView& marker_tree() { return *tree; }
    Gtk::DrawingArea& main_canvas() { return *draw_area; }
    Gtk::DrawingArea& dialog_canvas() { return *dialog_draw_area; }
    Gtk::Dialog& edit_dialog() { return *dialog; }
    Gtk::ComboBox& map_selector() { return *cb_map; }
    Gtk::ComboBox& reference_selector() { return *cb_reference; }
    Gtk::RadioButton& reference_radio() { return *radio_reference; }
    Gtk::RadioButton& position_radio() { return *radio_position; }
    Gtk::Button& map_bg_button() { return *btn_map_bg; }

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    void build_location_names();
    void fill_row(size_t index);
    std::string level_name(int level_id) const;
    // A level's picture as a canvas shows it, made before any canvas or marker changes.
    struct MapPicture {
        int level_id = -1;
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        int width = 1;
        int height = 1;
    };
    // Renders the level's map background (a blank 1 x 1 picture for -1); throws when it cannot.
    MapPicture render_level(int level_id);
    static void show_picture(const MapPicture& picture, Gtk::DrawingArea& canvas, WorldMapDrawer& map_drawer);
    void change_map_bg(int level_id, Gtk::DrawingArea& canvas, WorldMapDrawer& map_drawer);
    // Shows the level on the main canvas.
    void show_level(int level_id);
    void show_level(const MapPicture& picture);
    // Applies the edit dialog's choice to marker `idx`: the table is written and the new map
    // rendered before the page changes, so a failure is shown and leaves everything as it was.
    void apply_marker(size_t idx, const Marker& changed);
    void on_tree_selection_changed();
    void on_map_bg_clicked();
    void on_map_selector_changed();
    void on_radio_toggled();
    void apply_mode();
    std::optional<size_t> selected_row() const;
    void size_dialog();

    ListsModule& module;
    std::shared_ptr<map_bg::MapBgModule> map_bg_module;
    std::shared_ptr<lanternox_files::Pmd2Data> static_data;
    std::vector<Marker> markers;
    std::vector<std::string> location_names;

    Gtk::TreeView* tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> list_store;
    Gtk::DrawingArea* draw_area = nullptr;
    Gtk::Button* btn_edit = nullptr;
    Gtk::Button* btn_map_bg = nullptr;
    // A top-level of the template: the page destroys it with itself.
    Gtk::Dialog* dialog = nullptr;
    Gtk::DrawingArea* dialog_draw_area = nullptr;
    Gtk::ComboBox* cb_map = nullptr;
    Gtk::ComboBox* cb_reference = nullptr;
    Gtk::RadioButton* radio_position = nullptr;
    Gtk::RadioButton* radio_reference = nullptr;
    Glib::RefPtr<Gtk::ListStore> map_store;
    Glib::RefPtr<Gtk::ListStore> reference_store;

    std::unique_ptr<WorldMapDrawer> drawer;
    std::unique_ptr<WorldMapDrawer> dialog_drawer;
    int shown_level = 0;
    std::optional<size_t> edited_marker;
    std::pair<int, int> edited_pos{0, 0};
    // Set while the dialog's selectors are refilled, so their change handlers keep still.
    bool filling_dialog = false;
};

}  // namespace lanternox::lists
