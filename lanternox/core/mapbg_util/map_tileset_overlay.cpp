/*
 * Paints a ground map rendered through a dungeon tileset and keeps the rendered surface between
 * calls. draw_full renders again only when the chunk list or chunk width differs from the last
 * call. It then paints the cached surface at the context's origin. create runs draw_full into a
 * fresh surface sized to the map.
 */
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"

#include <algorithm>
#include <stdexcept>

#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/mapbg_util/abstract_map_tileset_renderer.h"

namespace lanternox {

MapTilesetOverlay::MapTilesetOverlay(std::shared_ptr<const AbstractMapTilesetRenderer> tileset_renderer)
    : renderer(std::move(tileset_renderer)) {
    if (!renderer) throw std::invalid_argument("A tileset overlay needs a renderer.");
}

void MapTilesetOverlay::draw_full(const Cairo::RefPtr<Cairo::Context>& ctx, const std::vector<int>& bma_chunks,
                                  int bma_chunk_width, int) {
    // The first call always renders, because the cached width starts empty.
    if (cached_chunk_width != bma_chunk_width || cached_chunks != bma_chunks) {
        cached_chunk_width = bma_chunk_width;
        cached_chunks = bma_chunks;
        cached_surface = {};
    }
    if (!cached_surface) {
        cached_surface = image_to_cairo_surface(renderer->render(cached_chunks, bma_chunk_width).to_rgba());
    }
    ctx->save();
    auto pattern = Cairo::SurfacePattern::create(cached_surface);
    // Nearest filtering keeps tile edges sharp when the caller's context is scaled.
    pattern->set_filter(Cairo::FILTER_NEAREST);
    ctx->set_source(pattern);
    ctx->paint();
    ctx->restore();
}

Cairo::RefPtr<Cairo::ImageSurface> MapTilesetOverlay::create(const std::vector<int>& bma_chunks, int bma_chunk_width,
                                                             int bma_chunk_height) {
    // E.g. 4 by 3 chunks give 96 by 72 pixels; a negative size is clamped to zero.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, std::max(0, bma_chunk_width) * CHUNK_DIM,
                                               std::max(0, bma_chunk_height) * CHUNK_DIM);
    auto ctx = Cairo::Context::create(surface);
    draw_full(ctx, bma_chunks, bma_chunk_width, bma_chunk_height);
    surface->flush();
    return surface;
}

}  // namespace lanternox
