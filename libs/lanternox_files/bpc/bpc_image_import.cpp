// Imports of BPC layers from images: the whole layer, its chunks or its tiles.
#include "lanternox_files/bpc/bpc_image_import.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <string>

#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Upper bound on chunks, applied to distinct chunks in dedupe_chunks and to all chunks of an
// imported layer.
constexpr size_t MAX_CHUNKS = 0x10000;

bool is_blank(const Tile& tile) {
    return std::all_of(tile.begin(), tile.end(), [](uint8_t c) { return c == 0; });
}

// A chunk is blank when all nine entries equal a default entry. put_blank_tile_first resets every
// entry of tile 0 to that default, so imported blank chunks compare equal.
bool is_blank_chunk(const TilemapEntry* entries) {
    return std::all_of(entries, entries + BPC_CHUNK_ENTRIES, [](const TilemapEntry& e) { return e == TilemapEntry{}; });
}

}  // namespace

// Opens a new list with a fresh blank tile, keeps the other tiles in order, then renumbers the
// map. [A, blank, B] becomes [blank, A, B] with numbers {1, 0, 2}; with no blank tile, [A, B]
// becomes [blank, A, B]. Only the first blank found takes 0. The size check precedes any change to
// the map.
void put_blank_tile_first(TiledImage& image) {
    auto blank = std::find_if(image.tiles.begin(), image.tiles.end(), is_blank);
    const size_t blank_at = blank == image.tiles.end() ? image.tiles.size() : static_cast<size_t>(blank - image.tiles.begin());
    std::vector<Tile> tiles{Tile{}};
    std::vector<uint16_t> renumbered(image.tiles.size());
    for (size_t i = 0; i < image.tiles.size(); ++i) {
        if (i == blank_at) {
            renumbered[i] = 0;
            continue;
        }
        renumbered[i] = static_cast<uint16_t>(tiles.size());
        tiles.push_back(image.tiles[i]);
    }
    if (tiles.size() > MAX_TILES) {
        throw UserValueError("The image has more than " + std::to_string(MAX_TILES - 1) +
                             " distinct tiles besides the empty one. Reduce the detail of the image.");
    }
    for (auto& entry : image.tilemap) {
        entry.idx = renumbered.at(entry.idx);
        // The blank tile looks the same any way round and in any palette.
        if (entry.idx == 0) entry = TilemapEntry{};
    }
    image.tiles = std::move(tiles);
}

// Number 0 is taken up front. Each new chunk gets known.size() as read before the insert: chunks
// X, X, Y (none matching that first key) get 1, 1, 2, and chunk_entries holds the default chunk,
// X, Y. Entries past the last whole chunk are ignored.
DedupedChunks dedupe_chunks(const std::vector<TilemapEntry>& tilemap) {
    DedupedChunks out;
    out.chunk_entries.assign(BPC_CHUNK_ENTRIES, TilemapEntry{});
    std::map<std::vector<uint16_t>, uint16_t> known;
    known.emplace(std::vector<uint16_t>(BPC_CHUNK_ENTRIES, 0), 0);
    for (size_t start = 0; start + BPC_CHUNK_ENTRIES <= tilemap.size(); start += BPC_CHUNK_ENTRIES) {
        std::vector<uint16_t> key;
        key.reserve(BPC_CHUNK_ENTRIES);
        for (size_t i = 0; i < BPC_CHUNK_ENTRIES; ++i) key.push_back(tilemap[start + i].to_int());
        auto [it, added] = known.emplace(std::move(key), static_cast<uint16_t>(known.size()));
        if (added) {
            if (known.size() > MAX_CHUNKS) {
                throw UserValueError("The image has more than " + std::to_string(MAX_CHUNKS) + " distinct chunks.");
            }
            out.chunk_entries.insert(out.chunk_entries.end(), tilemap.begin() + static_cast<std::ptrdiff_t>(start),
                                     tilemap.begin() + static_cast<std::ptrdiff_t>(start + BPC_CHUNK_ENTRIES));
        }
        out.numbers.push_back(it->second);
    }
    return out;
}

// The tile count, blank included, and the sum of the slot counts are checked together: 1000 tiles
// and 30 animated tiles make 1030 and throw. The slot counts come over with the copy of `old`.
BpcLayer layer_with(const BpcLayer& old, std::vector<Tile> tiles, std::vector<TilemapEntry> entries) {
    const size_t animated = std::accumulate(old.bpas.begin(), old.bpas.end(), size_t{0});
    if (tiles.size() + animated > MAX_TILES) {
        throw UserValueError("The layer would hold " + std::to_string(tiles.size()) + " tiles and " +
                             std::to_string(animated) + " animated tiles; together at most " +
                             std::to_string(MAX_TILES) + " fit.");
    }
    BpcLayer layer = old;
    layer.number_tiles = static_cast<uint16_t>(tiles.size() - 1);
    layer.tiles = std::move(tiles);
    layer.chunk_tilemap_len = static_cast<uint16_t>(entries.size() / BPC_CHUNK_ENTRIES);
    layer.tilemap = std::move(entries);
    return layer;
}

// Trailing blank chunks are dropped only while more remain than the old chunk count (at least 1).
// A 25-chunk layer exported 20 a row returns 40 chunks, and its last 15 blank ones go. Both limits
// are checked before layers[layer] is assigned.
std::vector<Palette> Bpc::image_to_chunks(size_t layer, const lximage::Image& image) {
    const BpcLayer& old = layer_at(layer);
    TiledImage converted = from_image(image, BPL_IMG_PAL_LEN, BPL_MAX_PAL, BPC_TILE_DIM, image.width(), image.height(),
                                      BPC_TILING, BPC_TILING);
    put_blank_tile_first(converted);
    auto& entries = converted.tilemap;
    // The last row of an export is filled up with blank chunks.
    while (entries.size() / BPC_CHUNK_ENTRIES > std::max<size_t>(old.chunk_tilemap_len, 1) &&
           is_blank_chunk(&entries[entries.size() - BPC_CHUNK_ENTRIES])) {
        entries.resize(entries.size() - BPC_CHUNK_ENTRIES);
    }
    if (entries.size() / BPC_CHUNK_ENTRIES > MAX_CHUNKS) {
        throw UserValueError("The image has more than " + std::to_string(MAX_CHUNKS) + " chunks.");
    }
    BpcLayer replaced = layer_with(old, std::move(converted.tiles), std::move(entries));
    layers[layer] = std::move(replaced);
    return converted.palettes;
}

// Cell 0 stands for the blank tile and is skipped. In a 160-pixel-wide image, cell 23 is column 3,
// row 1, read from x 24, y 8. Colours are taken modulo 16, so 53 becomes 5.
void Bpc::image_to_tiles(size_t layer, const lximage::Image& image) {
    const BpcLayer& old = layer_at(layer);
    if (!image.is_indexed()) {
        throw UserValueError("The image must be an indexed image with a palette (256 colours in 16 palettes of 16).");
    }
    if (image.width() <= 0 || image.height() <= 0 || image.width() % BPC_TILE_DIM != 0 ||
        image.height() % BPC_TILE_DIM != 0) {
        throw UserValueError("The image's width and height must be multiples of 8 pixels.");
    }
    const int columns = image.width() / BPC_TILE_DIM;
    const int rows = image.height() / BPC_TILE_DIM;
    const auto pixels = image.data();
    std::vector<Tile> tiles{Tile{}};
    for (int cell = 1; cell < columns * rows; ++cell) {
        const int cx = cell % columns, cy = cell / columns;
        Tile tile{};
        for (int y = 0; y < BPC_TILE_DIM; ++y) {
            for (int x = 0; x < BPC_TILE_DIM; ++x) {
                const size_t at = static_cast<size_t>(cy * BPC_TILE_DIM + y) * static_cast<size_t>(image.width()) +
                                  static_cast<size_t>(cx * BPC_TILE_DIM + x);
                tile[static_cast<size_t>(y * BPC_TILE_DIM + x)] = static_cast<uint8_t>(pixels[at] % BPL_IMG_PAL_LEN);
            }
        }
        tiles.push_back(tile);
    }
    // The last row of an export is filled up with blank cells.
    while (tiles.size() > static_cast<size_t>(old.number_tiles) + 1 && is_blank(tiles.back())) tiles.pop_back();
    // The animated tiles are numbered after the own tiles: they move with the change in their
    // number, and an entry of an own tile the image dropped shows the blank tile.
    const size_t old_count = old.tiles.size();
    // Both counts include the blank tile. Going from 11 to 8, animated entry 12 becomes 9 and own
    // entry 9 becomes 0.
    const size_t new_count = tiles.size();
    std::vector<TilemapEntry> entries = old.tilemap;
    for (TilemapEntry& entry : entries) {
        if (entry.idx >= old_count) {
            const size_t moved = entry.idx - old_count + new_count;
            entry.idx = moved < MAX_TILES ? static_cast<uint16_t>(moved) : 0;
        } else if (entry.idx >= new_count) {
            entry.idx = 0;
        }
    }
    BpcLayer replaced = layer_with(old, std::move(tiles), std::move(entries));
    // layer_with derives the chunk count from the entry count; the stored count is kept instead.
    replaced.chunk_tilemap_len = old.chunk_tilemap_len;
    layers[layer] = std::move(replaced);
}

}  // namespace lanternox_files
