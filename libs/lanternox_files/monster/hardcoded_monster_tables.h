#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {

class Pmd2Data;

// The static data's blocks of the two tables.
inline constexpr const char* MONSTER_SPRITE_DATA_BLOCK = "MonsterSpriteData";          // in arm9
inline constexpr const char* MONSTER_GROUND_IDLE_ANIM_BLOCK = "MonsterGroundIdleAnim";  // in overlay11

// One row of the game's monster sprite data table (one per md index base): the VRAM size and the
// file size of the monster's sprite, in the units of sprite_size.h.
struct MonsterSpriteDataEntry {
    uint8_t sprite_tile_slots = 0;
    uint8_t sprite_file_blocks = 0;
    friend bool operator==(const MonsterSpriteDataEntry&, const MonsterSpriteDataEntry&) = default;
};

// Table readers and writers over the bytes of a game binary. The table's place and row count
// come from the static data's block; a block that runs past the binary throws FormatError, and
// writing a different number of rows than the block holds throws Error (the binary is then
// unchanged).
class HardcodedMonsterSpriteDataTable {
public:
    // Two bytes a row: u8 sprite_tile_slots, u8 sprite_file_blocks.
    static constexpr size_t ROW_SIZE = 2;
    static std::vector<MonsterSpriteDataEntry> get(std::span<const uint8_t> arm9, const Pmd2Data& static_data);
    static void set(const std::vector<MonsterSpriteDataEntry>& rows, std::vector<uint8_t>& arm9,
                    const Pmd2Data& static_data);
};

// One byte a row, the number of an IdleAnimType, a row per md index. Numbers no member has are
// kept as they stand.
class HardcodedMonsterGroundIdleAnimTable {
public:
    static std::vector<IdleAnimType> get(std::span<const uint8_t> overlay11, const Pmd2Data& static_data);
    static void set(const std::vector<IdleAnimType>& rows, std::vector<uint8_t>& overlay11,
                    const Pmd2Data& static_data);
};

}  // namespace lanternox_files
