#pragma once

#include <memory>
#include <span>

#include "image/image.h"

namespace lanternox {

// Draws a ground map as the game draws it with a dungeon tileset: the tileset's rules (from its
// fixed room when it has one, else read from the map's first chunk layer), outside counting as
// wall, the first variation of every chunk, no palette animation. Implemented over the dungeon
// tileset models (rules, chunks, tiles, palettes) and their drawer.
class AbstractMapTilesetRenderer {
public:
    virtual ~AbstractMapTilesetRenderer() = default;
    // `bma_chunks` is the first layer's chunk list, row by row, `bma_chunk_width` chunks a row.
    // Gives the first image of the tileset drawer's result.
    virtual lximage::Image render(std::span<const int> bma_chunks, int bma_chunk_width) const = 0;
};

}  // namespace lanternox
