#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <cairomm/refptr.h>

#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace Cairo {
class Context;
class ImageSurface;
}  // namespace Cairo
namespace Gtk {
class Widget;
}

namespace lanternox {
class GridDrawerPlugin;
}

namespace lanternox::lists {

// Paints the world map markers of one level over the picture of its map background: a square per
// marker, a highlight around the selected one, and while a marker is edited the map dimmed under
// that marker alone. No timer: it redraws when told of a new selection or edit.
class WorldMapDrawer {
public:
    using Marker = lanternox_files::MapMarkerPlacement;
    static constexpr int WORLD_MAP_DEFAULT_ID = 268;
    // Half the side of a marker square; the hit box and the highlight are twice as wide.
    static constexpr int RAD = 2;

    // `markers` is the page's list, read at every redraw; it must outlive the drawer.
    WorldMapDrawer(Gtk::Widget& draw_area, const std::vector<Marker>& markers, int scale);
    ~WorldMapDrawer();
    WorldMapDrawer(const WorldMapDrawer&) = delete;
    WorldMapDrawer& operator=(const WorldMapDrawer&) = delete;

    // Connects the drawing and asks for the first frame.
    void start();
    // Paints on `ctx`; the extent of grid and dimming is the widget's size request over the scale.
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx);

    // The first marker of the shown level, using no other marker's position, whose 8 x 8 box
    // (left and top edges inside, right and bottom outside) holds the mouse position.
    std::optional<size_t> get_under_mouse() const;
    // In map pixels (unscaled); no redraw.
    void set_mouse_position(int x, int y);
    void set_selected(std::optional<size_t> marker);
    // Edits `marker`, drawn at `editing_pos` or its own position, and selects it; `hide` is not
    // drawn meanwhile.
    void set_editing(std::optional<size_t> marker, std::optional<std::pair<int, int>> editing_pos = std::nullopt,
                     std::optional<size_t> hide = std::nullopt);

    // Set by the page: the level shown (-1: none) and its picture.
    std::optional<int> level_id;
    Cairo::RefPtr<Cairo::ImageSurface> map_bg;
    bool draw_tile_grid = true;

    std::optional<size_t> selected() const { return selected_marker; }
    std::optional<size_t> editing() const { return editing_marker; }

private:
    std::pair<int, int> marker_xy(size_t index) const;
    bool on_level(const Marker& marker) const;
    void draw_marker(const Cairo::RefPtr<Cairo::Context>& ctx, int x, int y) const;
    void queue_draw();

    Gtk::Widget& draw_area;
    const std::vector<Marker>& markers;
    int scale;
    int mouse_x = 99999;
    int mouse_y = 99999;
    std::optional<size_t> selected_marker;
    std::optional<size_t> editing_marker;
    std::optional<std::pair<int, int>> editing_pos;
    std::optional<size_t> hidden_marker;
    std::unique_ptr<GridDrawerPlugin> tile_grid_plugin;
    bool drawing_is_active = false;
};

}  // namespace lanternox::lists
