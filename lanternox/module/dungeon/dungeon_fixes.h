#pragma once

#include <string>
#include <vector>

#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox_files {
class DungeonValidatorError;
}

namespace lanternox::dungeon {

class DungeonModule;

// What the error fixer proposes for an error ("???" for a kind it has no fix for).
std::string dungeon_error_solution(const lanternox_files::DungeonValidatorError& error);

// Applies the fixer's repair of `error` to `list` (the module's cached dungeon list, which the
// error points into) and to the module's floor lists. False when nothing was changed: the kind
// has no fix, the case does not allow one, or the new value would not fit its byte.
bool apply_dungeon_fix(DungeonModule& module, std::vector<lanternox_files::DungeonDefinition>& list,
                       const lanternox_files::DungeonValidatorError& error);

// True when the values, sorted, are every integer from the smallest to the largest once.
bool check_consecutive(std::vector<int> values);

// Greedy word wrapping into lines of at most `width` characters: every whitespace character
// becomes a blank first; lines break at blanks and after hyphens inside words; a longer word is
// split; blanks at the start and end of a line are dropped. Lines are joined with line breaks.
std::string wrap_text(const std::string& text, size_t width = 40);

}  // namespace lanternox::dungeon
