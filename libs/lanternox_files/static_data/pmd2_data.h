#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "lanternox_files/static_data/pmd2_binary_sections.h"
#include "lanternox_files/static_data/pmd2_dungeon_data.h"
#include "lanternox_files/static_data/pmd2_patch.h"
#include "lanternox_files/static_data/pmd2_script_data.h"
#include "lanternox_files/static_data/pmd2_sprite.h"
#include "lanternox_files/static_data/pmd2_string_index_data.h"
#include "lanternox_files/static_data/pmd2_symbols.h"

namespace lanternox_files {

// The static game data of one edition of the game: what the editor must know about a ROM that
// no file inside it says. Built by get_orvik_config_for_rom from the data file compiled into the
// library; every call gives a fresh copy, because editors change parts of it in place for the
// rest of their project (levels, actors, objects, item categories, animation names).
class Pmd2Data {
public:
    std::string game_edition;     // the edition's id in the data file ("LX_NA")
    std::string game_code;        // the cartridge game code it is chosen by ("LNXE")
    std::string game_region;      // "NorthAmerica", "Europe", "Japan"
    std::string game_version;     // the game, whatever the edition ("LNX"); written into exports
    std::string string_encoding;  // encoding of the string files ("cp1252")

    Pmd2BinarySections bin_sections;
    Pmd2StringIndexData string_index_data;
    Pmd2ScriptData script_data;
    Pmd2DungeonData dungeon_data;
    Pmd2AsmPatchesConstants asm_patches_constants;
    std::map<uint16_t, Pmd2Sprite> animation_names;  // by sprite id
    Pmd2SymbolTables symbols;                         // data symbols of the binaries and their C types

    // The text form logs and error reports show.
    std::string to_string() const { return "Pmd2Data<" + game_edition + ", " + game_code + ">"; }
};

}  // namespace lanternox_files
