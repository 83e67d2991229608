/*
 * Switches POKEMON_NAMES and POKEMON_CATEGORIES between the "New" blocks and the original ones
 * through replace_xml_name.
 */
#include "lanternox/core/locale/string_block_names.h"

#include "lanternox/core/locale/string_type.h"

namespace lanternox {

void set_pokemon_string_blocks(bool expanded) {
    replace_xml_name(StringType::POKEMON_NAMES, expanded ? "New Pokemon Names" : "Pokemon Names");
    replace_xml_name(StringType::POKEMON_CATEGORIES, expanded ? "New Pokemon Categories" : "Pokemon Categories");
}

}  // namespace lanternox
