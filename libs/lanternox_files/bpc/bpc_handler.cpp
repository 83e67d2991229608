// Map background tiles and chunks, version 1 (little-endian):
// | offset | size    | field                                                         |
// |--------|---------|---------------------------------------------------------------|
// | 0      | 4       | magic "LXMC"                                                  |
// | 4      | 2       | version (1)                                                   |
// | 6      | 1       | tiles per chunk row (3)                                       |
// | 7      | 1       | tiles per chunk column (3)                                    |
// | 8      | 1       | layer count (1 or 2)                                          |
// | 9      | 3       | reserved, 0                                                   |
// | 12     |         | layers, each:                                                 |
// |        | 2       |   tile count t (0..1023), the blank tile 0 not counted        |
// |        | 2       |   chunk count c, chunk 0 included                             |
// |        | 8       |   animated tiles in each of the layer's 4 slots (u16 each)    |
// |        | 32 t    |   tiles 1 to t, 4 bits a pixel, low nibble first              |
// |        | 18 c    |   chunks: 9 tile-map words each, row by row                   |
// The last layer ends the file. Tile-map word: bits 0-9 tile, 10 mirror x, 11 mirror y,
// 12-15 palette.
#include "lanternox_files/bpc/bpc_handler.h"

#include <cstring>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/tiled_image/tile_io.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char BPC_MAGIC[4] = {'L', 'X', 'M', 'C'};
constexpr uint16_t BPC_VERSION = 1;

}  // namespace

namespace FileType {
const BpcHandler BPC;
}

// Reads fields in the table's order. Each layer starts as a default BpcLayer, so tiles already
// holds the blank tile 0, which the file omits, and the tiles read are appended after it.
std::shared_ptr<Model> BpcHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "BPC");
    read_format_header(r, BPC_MAGIC, BPC_VERSION);
    auto bpc = std::make_shared<Bpc>();
    bpc->tiling_width = r.u8("tiling width");
    bpc->tiling_height = r.u8("tiling height");
    if (bpc->tiling_width != BPC_TILING || bpc->tiling_height != BPC_TILING) {
        r.fail("tiling", 6, "is not 3 x 3 tiles a chunk");
    }
    bpc->number_of_layers = r.u8("layer count");
    if (bpc->number_of_layers < 1 || bpc->number_of_layers > 2) r.fail("layer count", 8, "is not 1 or 2");
    r.skip(3, "reserved");
    bpc->layers.assign(bpc->number_of_layers, BpcLayer{});
    for (BpcLayer& layer : bpc->layers) {
        // Offset of the layer's first byte, named in the tile-count error.
        const size_t at = r.pos();
        layer.number_tiles = r.u16("tile count");
        // The count plus the blank tile must stay within MAX_TILES tile numbers.
        if (layer.number_tiles >= MAX_TILES) r.fail("tile count", at, "is above 1023");
        layer.chunk_tilemap_len = r.u16("chunk count");
        for (auto& count : layer.bpas) count = r.u16("animated tile count");
        r.checked_count(layer.number_tiles, PACKED_TILE_SIZE, "tile count");
        layer.tiles.reserve(layer.number_tiles + 1u);
        for (size_t i = 0; i < layer.number_tiles; ++i) layer.tiles.push_back(read_packed_tile(r, "tiles"));
        // Entries are chunk count x 9, computed in 64 bits: 100 chunks are 900 two-byte entries,
        // 1800 bytes. A count of 0 leaves the tile map empty, dropping the default chunk 0.
        const size_t entries = r.checked_count(uint64_t{layer.chunk_tilemap_len} * BPC_CHUNK_ENTRIES, 2, "chunk count");
        layer.tilemap.resize(entries);
        for (auto& entry : layer.tilemap) entry = TilemapEntry::from_int(r.u16("chunks"));
    }
    // The last layer ends the file, so any byte after it is refused.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return bpc;
}

// A model of another type makes the dynamic_cast throw std::bad_cast. A layer that fails its
// checks throws partway through, and the partly filled writer is discarded with the exception.
std::vector<uint8_t> BpcHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& bpc = dynamic_cast<const Bpc&>(model);
    if (bpc.number_of_layers < 1 || bpc.number_of_layers > 2 || bpc.layers.size() != bpc.number_of_layers ||
        bpc.tiling_width != BPC_TILING || bpc.tiling_height != BPC_TILING) {
        throw Error("BPC cannot be written: it must have 1 or 2 layers of 3 x 3 tile chunks");
    }
    lxbase::ByteWriter w;
    write_format_header(w, BPC_MAGIC, BPC_VERSION);
    w.u8(bpc.tiling_width);
    w.u8(bpc.tiling_height);
    w.u8(bpc.number_of_layers);
    w.zeros(3);
    for (const BpcLayer& layer : bpc.layers) {
        // The file holds only the counts, so they must match the vectors: tiles is the blank tile
        // plus number_tiles, and the tile map has nine entries per chunk.
        if (layer.number_tiles >= MAX_TILES || layer.tiles.size() != layer.number_tiles + 1u ||
            layer.tilemap.size() != size_t{layer.chunk_tilemap_len} * BPC_CHUNK_ENTRIES) {
            throw Error("BPC cannot be written: a layer's counts do not match its tiles and chunks");
        }
        // Tile 0 is not written and reads back blank, so any other content would be lost.
        if (layer.tiles[0] != Tile{}) throw Error("BPC cannot be written: tile 0 of a layer is not blank");
        w.u16(layer.number_tiles);
        w.u16(layer.chunk_tilemap_len);
        for (uint16_t count : layer.bpas) w.u16(count);
        // Starts at 1, skipping the blank tile.
        for (size_t i = 1; i < layer.tiles.size(); ++i) {
            if (!write_packed_tile(w, layer.tiles[i])) throw Error("BPC cannot be written: a pixel's colour is above 15");
        }
        for (const auto& entry : layer.tilemap) {
            // The tile number and palette must fit their fields of the word, bits 0-9 and 12-15.
            if (entry.idx >= MAX_TILES || entry.pal_idx > 15) throw Error("BPC cannot be written: an entry is out of range");
            w.u16(entry.to_int());
        }
    }
    return w.take();
}

}  // namespace lanternox_files
