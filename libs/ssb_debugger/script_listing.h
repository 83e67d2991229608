#pragma once

#include <string>
#include <vector>

#include "roamscript/source_map_position_mark.h"

namespace lanternox_files {
class Ssb;
struct Pmd2ScriptData;
}  // namespace lanternox_files

namespace ssb_debugger {

// The readable form of a script: its routines in order, each with its operations and their
// arguments, one per line.
std::string script_source_text(const lanternox_files::Ssb& ssb, const lanternox_files::Pmd2ScriptData& script_data);

// The places on the map that the script's operations name, in the order they appear.
std::vector<roamscript::SourceMapPositionMark> script_position_marks(const lanternox_files::Ssb& ssb,
                                                                     const lanternox_files::Pmd2ScriptData& script_data);

// Writes moved marks back into the operations they came from (marks are matched by position in
// the list script_position_marks gave).
void store_position_marks(lanternox_files::Ssb& ssb, const std::vector<roamscript::SourceMapPositionMark>& marks,
                          const lanternox_files::Pmd2ScriptData& script_data);

}  // namespace ssb_debugger
