// Map background layout, version 1 (little-endian):
// | offset | size      | field                                                        |
// |--------|-----------|--------------------------------------------------------------|
// | 0      | 4         | magic "LXMA"                                                 |
// | 4      | 2         | version (1)                                                  |
// | 6      | 1         | tiles per chunk row (3)                                      |
// | 7      | 1         | tiles per chunk column (3)                                   |
// | 8      | 1         | width in chunks w (1..255)                                   |
// | 9      | 1         | height in chunks h (1..255)                                  |
// | 10     | 1         | camera width in tiles cw (1..255)                            |
// | 11     | 1         | camera height in tiles ch (1..255)                           |
// | 12     | 1         | chunk layers (1 or 2)                                        |
// | 13     | 1         | collision layers (0..2)                                      |
// | 14     | 1         | data layer marker: the data layer follows when 1 or more     |
// | 15     | 1         | reserved, 0                                                  |
// | 16     | 2 w h     | layer 0: chunk numbers, row by row                           |
// |        | 2 w h     | layer 1, with two layers                                     |
// |        | cw ch     | each collision layer: 0 free, 1 solid, row by row            |
// |        | cw ch     | data layer: one byte a tile, with the marker                 |
// The last layer ends the file.
#include "lanternox_files/bma/bma_handler.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// read_format_header checks this magic and version, and write_format_header writes them (offsets 0
// to 5).
constexpr char BMA_MAGIC[4] = {'L', 'X', 'M', 'A'};
constexpr uint16_t BMA_VERSION = 1;

// checked_count gets the cell count and the 2 bytes each cell takes before the vector is sized.
// Each cell is then read as a u16.
std::vector<uint16_t> read_chunks(lxbase::ByteReader& r, size_t count) {
    r.checked_count(count, 2, "chunk layer");
    std::vector<uint16_t> cells(count);
    for (auto& c : cells) c = r.u16("chunk layer");
    return cells;
}

// One byte per tile; only 0 and 1 are accepted.
std::vector<bool> read_collision(lxbase::ByteReader& r, size_t count) {
    auto bytes = r.bytes_span(count, "collision layer");
    std::vector<bool> cells(count);
    for (size_t i = 0; i < count; ++i) {
        // Once bytes_span has read the layer, the position is past it, so the bad byte's offset is
        // pos - count + i. For example, a 6-byte layer starting at 40 leaves pos at 46, and a bad
        // byte at i = 2 is reported at 42.
        if (bytes[i] > 1) r.fail("collision layer", r.pos() - count + i, "holds a value other than 0 or 1");
        cells[i] = bytes[i] == 1;
    }
    return cells;
}

}  // namespace

namespace FileType {
const BmaHandler BMA;
}

// Fields are read in the order of the layout table; each failed check reports that field's header
// offset.
std::shared_ptr<Model> BmaHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "BMA");
    read_format_header(r, BMA_MAGIC, BMA_VERSION);
    auto bma = std::make_shared<Bma>();
    bma->tiling_width = r.u8("tiling width");
    bma->tiling_height = r.u8("tiling height");
    if (bma->tiling_width != BPC_TILING || bma->tiling_height != BPC_TILING) r.fail("tiling", 6, "is not 3 x 3");
    bma->map_width_chunks = r.u8("width in chunks");
    bma->map_height_chunks = r.u8("height in chunks");
    bma->map_width_camera = r.u8("camera width");
    bma->map_height_camera = r.u8("camera height");
    // Being u8, each side is at most 255; only zero has to be rejected.
    if (bma->map_width_chunks == 0 || bma->map_height_chunks == 0) r.fail("map size", 8, "is 0");
    if (bma->map_width_camera == 0 || bma->map_height_camera == 0) r.fail("camera size", 10, "is 0");
    bma->number_of_layers = r.u8("layer count");
    if (bma->number_of_layers < 1 || bma->number_of_layers > 2) r.fail("layer count", 12, "is not 1 or 2");
    bma->number_of_collision_layers = r.u8("collision layer count");
    if (bma->number_of_collision_layers > 2) r.fail("collision layer count", 13, "is above 2");
    // Any value of 1 or more means a data layer follows. The value is stored as read, so writing
    // reproduces it.
    bma->unk6 = r.u8("data layer marker");
    // The reserved byte at offset 15 is skipped without checking its value.
    r.skip(1, "reserved");
    // Chunk layers use the chunk area and collision and data layers the camera area. For example,
    // 4x3 chunks with a 12x9 camera give 12 cells (24 bytes a layer) and 108 tiles.
    const size_t cells = size_t{bma->map_width_chunks} * bma->map_height_chunks;
    const size_t tiles = size_t{bma->map_width_camera} * bma->map_height_camera;
    bma->layer0 = read_chunks(r, cells);
    if (bma->number_of_layers > 1) bma->layer1 = read_chunks(r, cells);
    if (bma->number_of_collision_layers > 0) bma->collision = read_collision(r, tiles);
    if (bma->number_of_collision_layers > 1) bma->collision2 = read_collision(r, tiles);
    if (bma->unk6 > 0) bma->unknown_data_block = r.vec(tiles, "data layer");
    // Extra bytes after the last layer are rejected.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return bma;
}

std::vector<uint8_t> BmaHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& bma = dynamic_cast<const Bma&>(model);
    const size_t cells = size_t{bma.map_width_chunks} * bma.map_height_chunks;
    const size_t tiles = size_t{bma.map_width_camera} * bma.map_height_camera;
    // A wanted list must exist with exactly `count` entries, and an unwanted one must be absent.
    // So a collision list on a map with no collision layers makes the write fail.
    const auto fits = [](const auto& list, bool wanted, size_t count) {
        return wanted ? (list && list->size() == count) : !list;
    };
    if (cells == 0 || tiles == 0 || bma.tiling_width != BPC_TILING || bma.tiling_height != BPC_TILING ||
        bma.number_of_layers < 1 || bma.number_of_layers > 2 || bma.number_of_collision_layers > 2 ||
        bma.layer0.size() != cells || !fits(bma.layer1, bma.number_of_layers > 1, cells) ||
        !fits(bma.collision, bma.number_of_collision_layers > 0, tiles) ||
        !fits(bma.collision2, bma.number_of_collision_layers > 1, tiles) ||
        !fits(bma.unknown_data_block, bma.unk6 > 0, tiles)) {
        throw Error("BMA cannot be written: its layers do not match its sizes and counts");
    }
    // The capacity is the largest possible file. For example, 4x3 chunks with a 12x9 camera give
    // 16 + 48 + 324 = 388 bytes.
    lxbase::ByteWriter w(16 + cells * 4 + tiles * 3);
    write_format_header(w, BMA_MAGIC, BMA_VERSION);
    // The order follows header offsets 6 to 15: the collision count comes before unk6 here
    // although the class declares them the other way round. The final 0 fills the reserved byte.
    for (uint8_t v : {bma.tiling_width, bma.tiling_height, bma.map_width_chunks, bma.map_height_chunks,
                      bma.map_width_camera, bma.map_height_camera, bma.number_of_layers,
                      bma.number_of_collision_layers, bma.unk6, uint8_t{0}}) {
        w.u8(v);
    }
    for (uint16_t c : bma.layer0) w.u16(c);
    if (bma.layer1) {
        for (uint16_t c : *bma.layer1) w.u16(c);
    }
    // collision is written before collision2, one byte (0 or 1) per tile, matching the order the
    // reader expects.
    for (const auto* layer : {&bma.collision, &bma.collision2}) {
        if (*layer) {
            for (bool solid : **layer) w.u8(solid ? 1 : 0);
        }
    }
    // The data layer goes last, byte for byte as stored.
    if (bma.unknown_data_block) w.bytes(*bma.unknown_data_block);
    return w.take();
}

}  // namespace lanternox_files
