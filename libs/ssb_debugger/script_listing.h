#pragma once

#include <string>

namespace lanternox_files {
class Ssb;
struct Pmd2ScriptData;
}  // namespace lanternox_files

namespace ssb_debugger {

// The readable form of a compiled script: its routines in order, each with its operations and
// their arguments (constants by name, texts of the first language quoted, position marks by name
// and place), one per line. A parameter that points past its table shows as "?" with its index
// instead of failing, so a damaged script can still be looked at.
std::string script_source_text(const lanternox_files::Ssb& ssb, const lanternox_files::Pmd2ScriptData& script_data);

}  // namespace ssb_debugger
