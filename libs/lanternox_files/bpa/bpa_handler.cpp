// Animated tiles of a map background, version 1 (little-endian):
// | offset | size     | field                                                       |
// |--------|----------|-------------------------------------------------------------|
// | 0      | 4        | magic "LXMT"                                                |
// | 4      | 2        | version (1)                                                 |
// | 6      | 2        | tiles per frame t (0..1024)                                 |
// | 8      | 2        | frame count f                                               |
// | 10     | 2        | reserved, 0                                                 |
// | 12     | 4 f      | frame records: u16 duration per frame, u16 second field     |
// |        | 32 t f   | tiles, frame by frame, 4 bits a pixel, low nibble first     |
// The last tile ends the file.
#include "lanternox_files/bpa/bpa_handler.h"

#include <cstring>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/tiled_image/tile_io.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// Checked by read_format_header and written by write_format_header.
constexpr char BPA_MAGIC[4] = {'L', 'X', 'M', 'T'};
constexpr uint16_t BPA_VERSION = 1;

}  // namespace

namespace FileType {
const BpaHandler BPA;
}

std::shared_ptr<Model> BpaHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "BPA");
    read_format_header(r, BPA_MAGIC, BPA_VERSION);
    auto bpa = std::make_shared<Bpa>();
    bpa->number_of_tiles = r.u16("tiles per frame");
    // Only MAX_TILES tiles per frame are accepted.
    if (bpa->number_of_tiles > MAX_TILES) r.fail("tiles per frame", 6, "is above 1024");
    const uint16_t frames = r.u16("frame count");
    r.skip(2, "reserved");
    // The frame count sizes frame_info only after checked_count is given it along with the 4 bytes
    // each record takes.
    bpa->frame_info.resize(r.checked_count(frames, 4, "frame count"));
    for (auto& info : bpa->frame_info) {
        info.duration_per_frame = r.u16("frame duration");
        info.unk2 = r.u16("frame second field");
    }
    // The product is formed in 64 bits; for example, 1024 tiles times 65535 frames is 67,107,840
    // tiles of PACKED_TILE_SIZE bytes each.
    const size_t tile_count = r.checked_count(uint64_t{bpa->number_of_tiles} * frames, PACKED_TILE_SIZE, "tiles");
    bpa->tiles.reserve(tile_count);
    for (size_t i = 0; i < tile_count; ++i) bpa->tiles.push_back(read_packed_tile(r, "tiles"));
    // Bytes left after the last tile are rejected.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return bpa;
}

std::vector<uint8_t> BpaHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& bpa = dynamic_cast<const Bpa&>(model);
    // The writer needs tiles.size() to equal number_of_tiles times the frame count, with the count
    // fitting the u16 field.
    if (bpa.number_of_tiles > MAX_TILES || bpa.frame_info.size() > 0xffff ||
        bpa.tiles.size() != size_t{bpa.number_of_tiles} * bpa.frame_info.size()) {
        throw Error("BPA cannot be written: the tiles do not match tiles per frame times frames");
    }
    // For example, 4 tiles over 2 frames take 12 + 8 + 8 * 32 = 276 bytes.
    lxbase::ByteWriter w(12 + bpa.frame_info.size() * 4 + bpa.tiles.size() * PACKED_TILE_SIZE);
    write_format_header(w, BPA_MAGIC, BPA_VERSION);
    w.u16(bpa.number_of_tiles);
    w.u16(static_cast<uint16_t>(bpa.frame_info.size()));
    w.u16(0);
    for (const auto& info : bpa.frame_info) {
        w.u16(info.duration_per_frame);
        // unk2 is written back as stored, so a file read and written keeps it.
        w.u16(info.unk2);
    }
    for (const auto& tile : bpa.tiles) {
        // write_packed_tile reports false for a pixel above 15; the throw discards the partly
        // written buffer.
        if (!write_packed_tile(w, tile)) throw Error("BPA cannot be written: a pixel's colour is above 15");
    }
    return w.take();
}

}  // namespace lanternox_files
