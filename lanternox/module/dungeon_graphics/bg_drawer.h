#pragma once

#include <cstdint>
#include <vector>

#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"
#include "lanternox/core/mapbg_util/selection_drawer_plugin.h"
#include "lanternox/module/dungeon_graphics/animated_drawer.h"
#include "lanternox/module/dungeon_graphics/chunk_images.h"
#include "lanternox/module/tiled_img/animation_context.h"
#include "lanternox/module/tiled_img/index_cell_renderer.h"

namespace lanternox_files {
class Dbg;
}

namespace lanternox::dungeon_graphics {

// Mouse position of a drawer before the pointer was ever over it: off the canvas, so no brush.
inline constexpr double BG_DRAWER_NO_MOUSE = 99999;

// Draws a dungeon background: its chunk map painted with pre-rendered chunk images (animated by
// the palette animation) over a black or magenta backdrop, the brush chunk under the mouse, and a
// tile and a chunk grid, all zoomed by `scale`. Chunk 0, and a chunk number past the images,
// leave the backdrop visible.
//
// The drawer never changes a model: the page hands it the map again after every change.
class Drawer : public AnimatedDrawer {
public:
    // `dbg` may be null: then the map is empty and only the backdrop, grids and brush are drawn.
    Drawer(Gtk::Widget* draw_area, const lanternox_files::Dbg* dbg, int pal_ani_durations,
           ChunkSurfaces chunks_surfaces);

    // The map of `dbg` (empty for null) and new images; the animation starts again.
    void reset(const lanternox_files::Dbg* dbg, int pal_ani_durations, ChunkSurfaces chunks_surfaces);

    // Paints one frame at the context's origin. Without `do_translates` every map entry is painted
    // at the origin (the cell renderer's single chunk).
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates = true);
    // Paints the brush chunk's current frame with its top-left corner at (x, y).
    void selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y);

    // In unscaled pixels: the page passes the top-left corner of the chunk under the pointer.
    void set_mouse_position(double x, double y) {
        mouse_x = x;
        mouse_y = y;
    }
    void set_selected_chunk(int chunk_id) { interaction_chunks_selected_id = chunk_id; }
    int get_selected_chunk_id() const { return interaction_chunks_selected_id; }
    // None of the setters queues a redraw: the next tick shows the change.
    void set_draw_chunk_grid(bool value) { draw_chunk_grid = value; }
    void set_draw_tile_grid(bool value) { draw_tile_grid = value; }
    void set_pink_bg(bool value) { use_pink_bg = value; }
    void set_scale(double value) { scale = value; }

    double get_scale() const { return scale; }
    bool get_draw_chunk_grid() const { return draw_chunk_grid; }
    bool get_draw_tile_grid() const { return draw_tile_grid; }
    bool get_pink_bg() const { return use_pink_bg; }
    double get_mouse_x() const { return mouse_x; }
    double get_mouse_y() const { return mouse_y; }

    // The chunk numbers drawn, row after row, `width_in_chunks` to a row.
    std::vector<uint16_t> mappings;

protected:
    bool draw_frame(const Cairo::RefPtr<Cairo::Context>& ctx) override { return draw(ctx); }

    double scale = 1;
    int width_in_chunks;
    int height_in_chunks;
    int tiling_width;
    int tiling_height;

private:
    // The current frame's surface of a chunk; null for 0, a number past the chunks or a gap.
    Cairo::RefPtr<Cairo::ImageSurface> chunk_surface(const tiled_img::AnimationContext::Frame& frame,
                                                     size_t chunk) const;
    void set_backdrop_source(const Cairo::RefPtr<Cairo::Context>& ctx) const;
    static void paint_chunk(const Cairo::RefPtr<Cairo::Context>& ctx, const Cairo::RefPtr<Cairo::ImageSurface>& surface,
                            double x, double y);
    // A rectangle of the map, in unscaled pixels.
    struct MapArea {
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
    };
    // Brings the cache up to date with the mappings, the backdrop and the frame, in the cells
    // that meet `shown`.
    void update_map_cache(const tiled_img::AnimationContext::Frame& frame, const MapArea& shown);

    bool draw_chunk_grid = true;
    bool draw_tile_grid = true;
    bool use_pink_bg = false;
    int interaction_chunks_selected_id = 0;
    double mouse_x = BG_DRAWER_NO_MOUSE;
    double mouse_y = BG_DRAWER_NO_MOUSE;
    SelectionDrawerPlugin selection_plugin;
    GridDrawerPlugin tile_grid_plugin;
    GridDrawerPlugin chunk_grid_plugin;
    // The map at scale 1 over its backdrop, and per cell the chunk surface painted there.
    Cairo::RefPtr<Cairo::ImageSurface> map_cache;
    std::vector<Cairo::RefPtr<Cairo::ImageSurface>> cached_cells;
    bool cached_pink_bg = false;
    std::vector<size_t> changed_cells;  // kept to spare an allocation a frame
};

// The drawer as the cell renderer of the chunk icon view: one chunk per cell, chosen by the
// property `chunkidx` (bind it to the chunk-number column). Everything a cell paints, the backdrop
// and the blue tint of the selected cell included, stays inside the cell.
class DrawerCellRenderer : public Drawer, public tiled_img::IndexCellRenderer {
public:
    DrawerCellRenderer(Gtk::Widget* icon_view, int pal_ani_durations, ChunkSurfaces chunks_surfaces);

    Glib::PropertyProxy<int> property_chunkidx() { return property_index(); }
    // Width and height of a cell: one chunk at the drawer's scale, cut to whole pixels.
    int cell_size() const override;

protected:
    void paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area, bool selected) override;
};

}  // namespace lanternox::dungeon_graphics
