#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nds/rom.h"

namespace lanternox_files {
class Pmd2Data;
}

namespace lanternox_demo {

// The game code of the demo ROM; the static data file has an edition for it.
inline constexpr const char* DEMO_GAME_CODE = "LNXE";

struct DemoOptions {
    bool small = false;     // a reduced variant for fast tests
    bool expanded = false;  // the variant with the list-expansion and ATUPX patches applied
    bool dungeon_errors = false;       // a dungeon list with one dungeon for each kind of error
    bool no_floor_attributes = false;  // without the floor rank and mission-forbidden files
    bool no_list_files = false;  // without the dungeon interruption and animation lists of BALANCE
    bool no_metronome_pool = false;  // without BALANCE/metrono.bin
    bool no_effect_tables = false;   // without the three effect-code tables and the metronome pool
    bool no_item_list_0 = false;     // without TABLEDAT/list_00.bin
};

// What every content contributor gets: the image being built, the options, and a deterministic
// random source (same seed, same ROM).
struct DemoContext {
    nds::Rom& rom;
    const DemoOptions& options;
    uint32_t seed = 0x4c4e5800;
    uint32_t next_random();
};

// Builds the whole demo ROM deterministically: the same options always give the same bytes.
nds::Rom build_demo_rom(const DemoOptions& options);
void write_demo_rom(const std::filesystem::path& path, const DemoOptions& options);

// Content contributors, one per subsystem, called in this order by build_demo_rom.
void add_base_content(DemoContext& context);    // header, binaries, overlays, banner, top folders
void add_string_content(DemoContext& context);  // MESSAGE/ string files
void add_sprite_content(DemoContext& context);  // monster data, sprite packs, object sprites, dungeon.bin icons
void add_dungeon_graphics_content(DemoContext& context);  // dungeon.bin tilesets and backgrounds, their tables
void add_map_bg_content(DemoContext& context);  // MAP_BG/ backgrounds and list, BGP pictures
void add_patch_markers(DemoContext& context);   // markers of the applied patches (expanded variant)
void add_script_content(DemoContext& context);  // SCRIPT/ maps, scenes and compiled scripts
void add_list_content(DemoContext& context);    // values of the tables in the binaries
void add_monster_list_content(DemoContext& context);  // English monster names for the bulk export's file names
void add_monster_content(DemoContext& context);  // level-up, move, personality, evolution files; sort lists; tables
void add_dungeon_content(DemoContext& context);  // dungeon list, floors, ground tileset table, fixed rooms
void add_misc_graphics_content(DemoContext& context);  // CHR, PAL and W16 files, the cartridge-removed picture
void add_portrait_content(DemoContext& context);  // FONT/kaomado.kao
void add_effect_code_content(DemoContext& context);  // effect-code tables and the metronome pool in BALANCE/
void add_symbol_content(DemoContext& context);    // values of the data symbols in the binaries
void add_item_content(DemoContext& context);      // BALANCE/item_p.bin
void add_dungeon_restriction_content(DemoContext& context);  // the dungeon restrictions table of ARM9
void add_moves_items_content(DemoContext& context);  // BALANCE/item_s_p.bin
void add_item_list_content(DemoContext& context);    // TABLEDAT/list_00.bin to list_25.bin

}  // namespace lanternox_demo
