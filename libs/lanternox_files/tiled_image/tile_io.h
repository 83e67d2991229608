#pragma once

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// Tiles are stored as 32 bytes: 4 bits a pixel, row by row, low nibble first.
inline constexpr size_t PACKED_TILE_SIZE = 32;

inline Tile read_packed_tile(lxbase::ByteReader& r, const char* field) {
    auto bytes = r.bytes_span(PACKED_TILE_SIZE, field);
    Tile tile{};
    for (size_t i = 0; i < PACKED_TILE_SIZE; ++i) {
        tile[i * 2] = bytes[i] & 0x0f;
        tile[i * 2 + 1] = bytes[i] >> 4;
    }
    return tile;
}

// Colour numbers above 15 cannot be stored; the writer refuses them (returns false).
inline bool write_packed_tile(lxbase::ByteWriter& w, const Tile& tile) {
    for (size_t i = 0; i < PACKED_TILE_SIZE; ++i) {
        if (tile[i * 2] > 15 || tile[i * 2 + 1] > 15) return false;
        w.u8(static_cast<uint8_t>(tile[i * 2] | (tile[i * 2 + 1] << 4)));
    }
    return true;
}

}  // namespace lanternox_files
