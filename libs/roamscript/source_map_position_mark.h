#pragma once

#include <cstdint>
#include <string>

namespace roamscript {

// A position mark as the script's source shows it: where in the text it is written (lines and
// columns count from 0; the end is exclusive), its name, and where on the map it points. The
// position is in whole tiles (`x_relative`, `y_relative`) plus an offset in quarter tiles: 2 is
// half a tile further, 0 none. The position-mark editor changes marks in place.
struct SourceMapPositionMark {
    uint32_t line_number = 0;
    uint32_t column = 0;
    uint32_t end_line_number = 0;
    uint32_t end_column = 0;
    std::string name;
    uint8_t x_offset = 0;
    uint8_t y_offset = 0;
    uint16_t x_relative = 0;
    uint16_t y_relative = 0;

    // The position in tiles with the offset included.
    double x_with_offset() const { return x_relative + x_offset / 4.0; }
    double y_with_offset() const { return y_relative + y_offset / 4.0; }

    friend bool operator==(const SourceMapPositionMark&, const SourceMapPositionMark&) = default;
};

}  // namespace roamscript
