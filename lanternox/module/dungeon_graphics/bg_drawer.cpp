/*
 * Paints a dungeon background's chunk map from pre-rendered chunk surfaces, either across a
 * drawing area or as a single chunk in an icon-view cell. For the area, draw keeps an unzoomed
 * opaque surface, map_cache, in step with the mappings, the backdrop colour and the current
 * animation frame. It repaints only the visible cells whose surface changed, then zooms the cache
 * onto the widget in one fill and adds the brush chunk and the grids. reset swaps in new mappings
 * and images and drops the cache, so the next frame rebuilds it whole. The cell renderer skips the
 * cache and loads its one chunk into mappings before each paint.
 */
#include "lanternox/module/dungeon_graphics/bg_drawer.h"

#include <gtkmm/widget.h>

#include <cmath>
#include <utility>

#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpci.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::DBG_TILING_DIM;
using lanternox_files::DBG_WIDTH_AND_HEIGHT;
using lanternox_files::DPCI_TILE_DIM;
using tiled_img::AnimationContext;

namespace {

// Sides in unscaled pixels: TILE is one tile, the tile grid's step, and CHUNK is one background
// chunk of DBG_TILING_DIM tiles, the chunk grid's step.
constexpr double TILE = DPCI_TILE_DIM;
constexpr double CHUNK = static_cast<double>(DBG_TILING_DIM) * DPCI_TILE_DIM;

}  // namespace

// With a null dbg the map starts empty. The map's size in chunks and tiles always comes from the
// format constants, never from dbg. The brush plugin calls back into selection_draw_callback
// through the captured this pointer.
Drawer::Drawer(Gtk::Widget* draw_area_, const lanternox_files::Dbg* dbg, int pal_ani_durations_,
               ChunkSurfaces chunks_surfaces)
    : AnimatedDrawer(draw_area_, pal_ani_durations_, std::move(chunks_surfaces)),
      mappings(dbg ? dbg->mappings : std::vector<uint16_t>{}),
      width_in_chunks(static_cast<int>(DBG_WIDTH_AND_HEIGHT)),
      height_in_chunks(static_cast<int>(DBG_WIDTH_AND_HEIGHT)),
      tiling_width(static_cast<int>(DBG_TILING_DIM)),
      tiling_height(static_cast<int>(DBG_TILING_DIM)),
      selection_plugin(
          TILE, TILE,
          [this](const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) { selection_draw_callback(ctx, x, y); }),
      tile_grid_plugin(TILE, TILE),
      chunk_grid_plugin(CHUNK, CHUNK, GridColor{0.15, 0.15, 0.15, 0.25}) {}

void Drawer::reset(const lanternox_files::Dbg* dbg, int pal_ani_durations_, ChunkSurfaces chunks_surfaces) {
    mappings = dbg ? dbg->mappings : std::vector<uint16_t>{};
    set_animation(pal_ani_durations_, std::move(chunks_surfaces));
    // Lets the old images go; the next frame paints the whole map again.
    map_cache = {};
    // Also lets go of the surfaces held per cell; with no cache, update_map_cache repaints every
    // cell and refills this list.
    cached_cells.clear();
}

// Chunk 0 always yields null, so the backdrop shows there; a frame with no layer, or a chunk
// number past the layer's list, yields null as well. The frame's first and only layer is indexed
// directly by chunk number.
Cairo::RefPtr<Cairo::ImageSurface> Drawer::chunk_surface(const AnimationContext::Frame& frame, size_t chunk) const {
    if (chunk == 0 || frame.empty() || chunk >= frame.front().size()) return {};
    return frame.front()[chunk];
}

void Drawer::set_backdrop_source(const Cairo::RefPtr<Cairo::Context>& ctx) const {
    if (use_pink_bg) {
        ctx->set_source_rgb(1, 0, 1);
    } else {
        ctx->set_source_rgb(0, 0, 0);
    }
}

void Drawer::paint_chunk(const Cairo::RefPtr<Cairo::Context>& ctx, const Cairo::RefPtr<Cairo::ImageSurface>& surface,
                         double x, double y) {
    // Filled within its own square: painting would cover the whole clip.
    ctx->set_source(surface, x, y);
    // The filter belongs to the pattern just set, so it has to follow set_source; nearest
    // filtering keeps tile pixels square once the context is zoomed.
    ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
    ctx->rectangle(x, y, surface->get_width(), surface->get_height());
    ctx->fill();
}

void Drawer::update_map_cache(const AnimationContext::Frame& frame, const MapArea& shown) {
    const int width = width_in_chunks * tiling_width * DPCI_TILE_DIM;
    const int height = height_in_chunks * tiling_height * DPCI_TILE_DIM;
    // Also true before the first frame and after reset, when there is no cache at all.
    const bool resized = !map_cache || map_cache->get_width() != width || map_cache->get_height() != height;
    // Opaque: the backdrop is under every cell, and an opaque source is copied, not blended.
    if (resized) map_cache = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    // A whole repaint clears the cache to the backdrop and forgets every cell: on a new cache, a
    // toggled backdrop colour, or a mappings list of a different length.
    const bool whole = resized || cached_pink_bg != use_pink_bg || cached_cells.size() != mappings.size();
    const auto ctx = Cairo::Context::create(map_cache);
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    if (whole) {
        // An empty cell of the cache is the backdrop alone.
        set_backdrop_source(ctx);
        ctx->paint();
        cached_pink_bg = use_pink_bg;
        // Null per cell means backdrop only, so afterwards only cells whose chunk has a surface
        // count as changed; cells of chunk 0 already match.
        cached_cells.assign(mappings.size(), {});
    }
    // The cells to paint: those on screen whose chunk or animation frame changed (the same surface
    // shows the same pixels). The others wait until they are shown.
    const size_t row_length = width_in_chunks > 0 ? static_cast<size_t>(width_in_chunks) : 1;
    const double chunk_w = tiling_width * TILE;
    const double chunk_h = tiling_height * TILE;
    // row_length is at least 1, so the modulo and division never divide by zero. Layout example:
    // with a row of 2 chunks of 24 pixels, cell 3 sits at x = (3 % 2) * 24 = 24, y = (3 / 2) * 24
    // = 24.
    auto cell_x = [&](size_t i) { return static_cast<double>(i % row_length) * chunk_w; };
    auto cell_y = [&](size_t i) { return static_cast<double>(i / row_length) * chunk_h; };
    changed_cells.clear();
    for (size_t i = 0; i < mappings.size(); ++i) {
        const double x = cell_x(i);
        const double y = cell_y(i);
        // Skips cells outside the clip extents; the test is half-open, so a cell that only touches
        // the shown edge is skipped. Cells left stale this way lie outside the clip, where the
        // cache fill in draw never shows them.
        if (x >= shown.x2 || y >= shown.y2 || x + chunk_w <= shown.x1 || y + chunk_h <= shown.y1) continue;
        // Comparing RefPtrs compares the surface pointers, so a cell repaints only when its chunk
        // number or the animation frame gives it a different surface.
        if (chunk_surface(frame, mappings[i]) != cached_cells[i]) changed_cells.push_back(i);
    }
    if (changed_cells.empty()) return;
    // One fill clears them all; each chunk is then painted over its cleared cell.
    for (const size_t i : changed_cells) ctx->rectangle(cell_x(i), cell_y(i), chunk_w, chunk_h);
    set_backdrop_source(ctx);
    ctx->fill();
    for (const size_t i : changed_cells) {
        cached_cells[i] = chunk_surface(frame, mappings[i]);
        // A cell whose new surface is null keeps the backdrop it was just cleared to.
        if (cached_cells[i]) paint_chunk(ctx, cached_cells[i], cell_x(i), cell_y(i));
    }
}

// save and restore bracket the zoom and the antialias setting, so the caller gets its context back
// unchanged; the cell renderer relies on that when it paints its tint.
bool Drawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates) {
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    ctx->scale(scale, scale);
    const double width = width_in_chunks * tiling_width * TILE;
    const double height = height_in_chunks * tiling_height * TILE;
    const double chunk_w = tiling_width * TILE;
    const double chunk_h = tiling_height * TILE;
    const auto frame = animation_context.current();
    if (do_translates) {
        // The map is kept unzoomed between frames and zoomed in one paint: zooming each chunk on its
        // own costs about twice as much at zoom 4.
        MapArea shown;
        // With the zoom already applied, the clip extents come back in unscaled map pixels, the
        // units update_map_cache compares its cells against.
        ctx->get_clip_extents(shown.x1, shown.y1, shown.x2, shown.y2);
        update_map_cache(*frame, shown);
        ctx->set_source(map_cache, 0, 0);
        ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
        // The rectangle limits the fill to the map; of that, only the clipped part reaches the
        // widget.
        ctx->rectangle(0, 0, width, height);
        ctx->fill();
    } else {
        set_backdrop_source(ctx);
        ctx->rectangle(0, 0, width, height);
        ctx->fill();
        // Every entry is painted at the origin, later ones over earlier ones.
        for (const uint16_t chunk : mappings) {
            if (const auto surface = chunk_surface(*frame, chunk)) paint_chunk(ctx, surface, 0, 0);
        }
    }

    // The brush and the grids cover what the widget asks for, in unscaled pixels.
    int requested_w = -1;
    // Both sizes stay at -1 when there is no widget.
    int requested_h = -1;
    if (draw_area) draw_area->get_size_request(requested_w, requested_h);
    // The grids and brush are drawn inside the zoomed context, so widget pixels are turned back
    // into map pixels: a 768-pixel request at scale 2 gives 384, and floor drops any fraction.
    const double size_w = std::floor(requested_w / scale);
    const double size_h = std::floor(requested_h / scale);
    // The brush is resized to one chunk on every draw; the constructor started it at one tile.
    selection_plugin.set_size(chunk_w, chunk_h);
    selection_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    if (draw_tile_grid) tile_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    if (draw_chunk_grid) chunk_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    ctx->restore();
    // draw_frame passes this true on as the result of the draw handler.
    return true;
}

void Drawer::selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
    // A negative id paints no brush. Unlike chunk_surface, this path paints id 0 when its surface
    // exists.
    if (interaction_chunks_selected_id < 0) return;
    const auto frame = animation_context.current();
    const auto surface = frame->empty() || static_cast<size_t>(interaction_chunks_selected_id) >= frame->front().size()
                             ? Cairo::RefPtr<Cairo::ImageSurface>()
                             : frame->front()[static_cast<size_t>(interaction_chunks_selected_id)];
    if (surface) paint_chunk(ctx, surface, x, y);
}

// The ObjectBase name comes first, as gtkmm requires for a derived GObject type with its own
// property. The null dbg leaves mappings empty until paint_cell fills it.
DrawerCellRenderer::DrawerCellRenderer(Gtk::Widget* icon_view, int durations, ChunkSurfaces chunks_surfaces)
    : Glib::ObjectBase("LxDungeonBgDrawerCellRenderer"),
      Drawer(icon_view, nullptr, durations, std::move(chunks_surfaces)),
      tiled_img::IndexCellRenderer("chunkidx", "") {}

// Truncated toward zero: if DPCI_TILE_DIM were 8, scale 1.3 would give 8 * 3 * 1.3 = 31.2, so 31.
int DrawerCellRenderer::cell_size() const {
    return static_cast<int>(DPCI_TILE_DIM * 3 * scale);
}

void DrawerCellRenderer::paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area,
                                    bool selected) {
    // The clip keeps the backdrop, which draw sizes to the whole map, inside the cell.
    cr->rectangle(0, 0, cell_area.get_width(), cell_area.get_height());
    cr->clip();
    // The check below keeps numbers outside 0..0xffff, the range of uint16_t, from wrapping in the
    // cast; the list is cleared for them instead.
    const int chunk = index();
    // A number no chunk can have draws only the backdrop.
    if (chunk >= 0 && chunk <= 0xffff) {
        mappings.assign(1, static_cast<uint16_t>(chunk));
    } else {
        mappings.clear();
    }
    draw(cr, false);
    if (selected) {
        // By now draw has restored the unzoomed context, so the tint is sized to the whole map in
        // those units; the clip cuts it to the cell.
        paint_selection_tint(cr, width_in_chunks * tiling_width * TILE, height_in_chunks * tiling_height * TILE);
    }
}

}  // namespace lanternox::dungeon_graphics
