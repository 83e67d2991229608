/*
 * Draws one canvas of the world map page. It paints the map background at the drawer's scale, then
 * an optional tile grid and a highlight for the selected marker. Next come the markers on the
 * current level that do not use a reference, and last the edited marker over a dimmed layer. It
 * also finds the marker under the stored mouse position. The page sets level_id and map_bg
 * directly and the rest through the setters, each of which queues a redraw. start must be called
 * before anything is drawn.
 */
#include "lanternox/module/lists/world_map_drawer.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"

namespace lanternox::lists {

namespace {

// Map background tiles are 8 pixels square.
constexpr int TILE_DIM = 8;
// Where the world map's picture begins on the canvas: its visible part starts this far in.
constexpr int WORLD_MAP_OFFSET_X = -504;
// Used only when the level is WORLD_MAP_DEFAULT_ID; other maps start at (0, 0).
constexpr int WORLD_MAP_OFFSET_Y = -1008;
// RGB of the marker fill; draw_marker adds 0.8 alpha.
constexpr double COLOR_MARKERS[3] = {1.0, 0.3, 0.0};

}  // namespace

// The grid plugin draws a faint line every 8 map pixels.
WorldMapDrawer::WorldMapDrawer(Gtk::Widget& area, const std::vector<Marker>& marker_list, int scale_)
    : draw_area(area),
      markers(marker_list),
      scale(scale_),
      tile_grid_plugin(std::make_unique<GridDrawerPlugin>(TILE_DIM, TILE_DIM, GridColor{0.2, 0.2, 0.2, 0.1})) {}

WorldMapDrawer::~WorldMapDrawer() = default;

void WorldMapDrawer::start() {
    drawing_is_active = true;
    // Only a DrawingArea gets a draw handler; any other widget is never drawn on.
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(&draw_area)) {
        area->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& ctx) { return draw(ctx); });
    }
    queue_draw();
}

bool WorldMapDrawer::on_level(const Marker& marker) const {
    // With no level set, no marker counts as being on it.
    return level_id && marker.level_id == *level_id;
}

std::pair<int, int> WorldMapDrawer::marker_xy(size_t index) const {
    // Edit override first, then the reference marker's own x and y, followed one step only. A
    // reference index outside the list falls back to the marker's own coordinates.
    if (editing_marker && *editing_marker == index && editing_pos) return *editing_pos;
    const Marker& marker = markers[index];
    if (marker.reference_id > -1 && static_cast<size_t>(marker.reference_id) < markers.size()) {
        const Marker& reference = markers[static_cast<size_t>(marker.reference_id)];
        return {reference.x, reference.y};
    }
    return {marker.x, marker.y};
}

bool WorldMapDrawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    // Scaling first lets everything below work in map pixels.
    ctx->scale(scale, scale);
    if (map_bg) {
        const bool world_map = level_id && *level_id == WORLD_MAP_DEFAULT_ID;
        ctx->set_source(map_bg, world_map ? WORLD_MAP_OFFSET_X : 0, world_map ? WORLD_MAP_OFFSET_Y : 0);
        if (auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(ctx->get_source())) {
            // Nearest filtering keeps the map's pixels square when scaled up.
            pattern->set_filter(Cairo::FILTER_NEAREST);
        }
        ctx->paint();
    }
    int request_w = 0, request_h = 0;
    draw_area.get_size_request(request_w, request_h);
    // Floor division, as the extent never is negative but a size request of -1 means "unset".
    const int size_w = request_w < 0 ? 0 : request_w / scale;
    const int size_h = request_h < 0 ? 0 : request_h / scale;
    // The grid is drawn only when draw_tile_grid is set.
    if (draw_tile_grid) tile_grid_plugin->draw(ctx, size_w, size_h, mouse_x, mouse_y);

    // The highlight of the selected marker, at the position it is drawn at.
    if (selected_marker && *selected_marker < markers.size() && on_level(markers[*selected_marker])) {
        const auto [x, y] = marker_xy(*selected_marker);
        ctx->set_source_rgba(0, 0, 1, 0.6);
        // The highlight is twice the marker's width, centred on it.
        ctx->rectangle(x - RAD * 2, y - RAD * 2, RAD * 4, RAD * 4);
        ctx->fill();
    }
    for (size_t i = 0; i < markers.size(); ++i) {
        // An unset optional never equals an index, so nothing is skipped without an edit or hide.
        if (i == editing_marker || i == hidden_marker) continue;
        const Marker& marker = markers[i];
        // Markers using a reference are not drawn separately here.
        if (!on_level(marker) || marker.reference_id > -1) continue;
        draw_marker(ctx, marker.x, marker.y);
    }
    if (editing_marker && *editing_marker < markers.size()) {
        ctx->set_source_rgba(0, 0, 0, 0.5);
        // The dimming layer covers the requested canvas size, after which the edited marker is
        // drawn above it.
        ctx->rectangle(0, 0, size_w, size_h);
        ctx->fill();
        const auto [x, y] = marker_xy(*editing_marker);
        draw_marker(ctx, x, y);
    }
    // Returning true ends the draw signal, so no later handler draws over this.
    return true;
}

void WorldMapDrawer::draw_marker(const Cairo::RefPtr<Cairo::Context>& ctx, int x, int y) const {
    ctx->rectangle(x - RAD, y - RAD, RAD * 2, RAD * 2);
    ctx->set_source_rgb(0, 0, 0);
    ctx->set_line_width(1);
    ctx->stroke_preserve();
    ctx->set_source_rgba(COLOR_MARKERS[0], COLOR_MARKERS[1], COLOR_MARKERS[2], 0.8);
    ctx->fill();
}

std::optional<size_t> WorldMapDrawer::get_under_mouse() const {
    for (size_t i = 0; i < markers.size(); ++i) {
        const Marker& marker = markers[i];
        if (!on_level(marker) || marker.reference_id > -1) continue;
        const int left = marker.x - RAD * 2, top = marker.y - RAD * 2;
        // The hit box is the highlight's square, left and top edges included. The first matching
        // marker in index order wins.
        if (mouse_x >= left && mouse_x < left + RAD * 4 && mouse_y >= top && mouse_y < top + RAD * 4) return i;
    }
    return std::nullopt;
}

void WorldMapDrawer::set_mouse_position(int x, int y) {
    mouse_x = x;
    mouse_y = y;
}

void WorldMapDrawer::set_selected(std::optional<size_t> marker) {
    selected_marker = marker;
    queue_draw();
}

void WorldMapDrawer::set_editing(std::optional<size_t> marker, std::optional<std::pair<int, int>> position,
                                 std::optional<size_t> hide) {
    editing_marker = marker;
    editing_pos = position;
    hidden_marker = hide;
    // The edited marker also becomes the selected one, so clearing the edit state clears the
    // highlight too.
    selected_marker = marker;
    queue_draw();
}

void WorldMapDrawer::queue_draw() {
    draw_area.queue_draw();
}

}  // namespace lanternox::lists
