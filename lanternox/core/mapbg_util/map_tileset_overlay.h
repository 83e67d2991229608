#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>

namespace lanternox {

class AbstractMapTilesetRenderer;

// A ground map shown as it looks in game when the game draws it with a dungeon tileset (rest
// rooms, fixed rooms). Rendering a whole map is slow; the overlay keeps the last result and
// renders again only when the first layer's chunks or the map width change, so canvases may
// redraw it 60 times a second.
class MapTilesetOverlay {
public:
    // The map edge of one chunk in pixels: 3 tiles of 8.
    static constexpr int CHUNK_DIM = 3 * 8;

    explicit MapTilesetOverlay(std::shared_ptr<const AbstractMapTilesetRenderer> renderer);

    // Paints the map with its top-left corner at the context's origin. The height is not part of
    // what the cached rendering depends on.
    void draw_full(const Cairo::RefPtr<Cairo::Context>& ctx, const std::vector<int>& bma_chunks, int bma_chunk_width,
                   int bma_chunk_height);
    // A new opaque surface of the map's size in pixels with the map painted into it.
    Cairo::RefPtr<Cairo::ImageSurface> create(const std::vector<int>& bma_chunks, int bma_chunk_width,
                                              int bma_chunk_height);

    // Pages switch the overlay off and on with this; the overlay itself draws either way.
    bool enabled = true;

private:
    std::shared_ptr<const AbstractMapTilesetRenderer> renderer;
    Cairo::RefPtr<Cairo::ImageSurface> cached_surface;
    std::optional<int> cached_chunk_width;
    std::vector<int> cached_chunks;
};

}  // namespace lanternox
