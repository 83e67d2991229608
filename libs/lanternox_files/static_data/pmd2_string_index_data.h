#pragma once

#include <vector>

#include "lanternox_files/static_data/named_list.h"
#include "lanternox_files/static_data/pmd2_language.h"
#include "lanternox_files/static_data/pmd2_string_block.h"

namespace lanternox_files {

// Where the game's texts live: the languages in the edition's order and the named blocks of
// the big string file.
struct Pmd2StringIndexData {
    std::vector<Pmd2Language> languages;
    NamedList<Pmd2StringBlock> string_blocks;
};

}  // namespace lanternox_files
