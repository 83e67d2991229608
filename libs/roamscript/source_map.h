#pragma once

#include <vector>

#include "roamscript/source_map_position_mark.h"

namespace lanternox_files {
class Ssb;
}

namespace roamscript {

// What a compiled script's source map says about its text, as far as the editor needs it: the
// position marks, in the order of the compiled script (a POSITION_MARK parameter's index).
struct SourceMap {
    std::vector<SourceMapPositionMark> position_marks;

    // The marks of a compiled script; their places in the text are unknown until a source is
    // made from it, so lines and columns are 0.
    static SourceMap from_ssb(const lanternox_files::Ssb& ssb);

    // Writes names and positions of the marks back into the compiled script, by index. Throws
    // lanternox_files::Error when the counts differ (the script was changed meanwhile).
    void apply_to(lanternox_files::Ssb& ssb) const;
};

}  // namespace roamscript
