/*
 * Converts position marks between a compiled script and a source map by index: from_ssb copies
 * each mark's name, quarter-tile offsets and tile position into a new map, and apply_to writes
 * them back into the script in the same order.
 */
#include "roamscript/source_map.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/ssb/ssb.h"

namespace roamscript {

SourceMap SourceMap::from_ssb(const lanternox_files::Ssb& ssb) {
    SourceMap map;
    map.position_marks.reserve(ssb.position_marks.size());
    for (const auto& mark : ssb.position_marks) {
        SourceMapPositionMark out;
        out.name = mark.name;
        out.x_offset = mark.x_offset;
        out.y_offset = mark.y_offset;
        out.x_relative = mark.x_relative;
        out.y_relative = mark.y_relative;
        map.position_marks.push_back(std::move(out));
    }
    return map;
}

void SourceMap::apply_to(lanternox_files::Ssb& ssb) const {
    // Marks are matched by index alone, so differing counts mean the indices no longer line up; in
    // that case nothing is written.
    if (position_marks.size() != ssb.position_marks.size()) {
        throw lanternox_files::Error("the source map has " + std::to_string(position_marks.size()) +
                                     " position marks, the script " + std::to_string(ssb.position_marks.size()));
    }
    for (size_t i = 0; i < position_marks.size(); ++i) {
        const SourceMapPositionMark& mark = position_marks[i];
        ssb.position_marks[i] = {mark.name, mark.x_offset, mark.y_offset, mark.x_relative, mark.y_relative};
    }
}

}  // namespace roamscript
