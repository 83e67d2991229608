#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

struct BpcLayer;

// The tiles of a converted image with the blank tile first (as tile 0 of a BPC layer must be),
// the tile map's numbers following the tiles they named.
void put_blank_tile_first(TiledImage& image);

// The chunks of a converted image's tile map (9 entries a chunk, in chunk order): chunk 0 blank,
// then every other distinct chunk in order of appearance, and each chunk's number.
struct DedupedChunks {
    std::vector<TilemapEntry> chunk_entries;  // 9 per chunk
    std::vector<uint16_t> numbers;            // one per chunk of the tile map
};
// UserValueError for more than 65536 chunks.
DedupedChunks dedupe_chunks(const std::vector<TilemapEntry>& tilemap);

// A BPC layer holding `tiles` (blank tile first) and the chunks `entries`, the animated-tile
// counts taken from `old`. UserValueError when the tiles and the animated tiles pass 1024 tile
// numbers.
BpcLayer layer_with(const BpcLayer& old, std::vector<Tile> tiles, std::vector<TilemapEntry> entries);

}  // namespace lanternox_files
