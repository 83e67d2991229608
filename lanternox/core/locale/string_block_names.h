#pragma once

namespace lanternox {

// The list-expansion patch moves the monster names and categories into new blocks of the big
// string table. After every ROM load the project points StringType::POKEMON_NAMES and
// POKEMON_CATEGORIES at the blocks that ROM uses: "New Pokemon Names" / "New Pokemon Categories"
// when `expanded`, else "Pokemon Names" / "Pokemon Categories". The names stay in force for the
// rest of the run, until the next load.
void set_pokemon_string_blocks(bool expanded);

}  // namespace lanternox
