#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternox_files/monster/hardcoded_monster_tables.h"

namespace lanternox_files {

class BinPack;
struct MdEntry;

// The sprite-size values of a monster and how they follow from its sprite.
//
// A monster's sprite has two sizes the game reserves room by:
// - its VRAM size: the tile memory its largest frame needs, counted over the frames of the
//   dungeon sprite (monster.bin) and of the attack sprite (m_attack.bin). A piece of w x h pixels
//   takes ceil(w / 8) * ceil(h / 8) tiles of 8 x 8 pixels, 32 bytes each at 4 bits per pixel and
//   64 at 8; the VRAM size is the largest frame's byte count in units of SPRITE_VRAM_UNIT bytes,
//   rounded up;
// - its file size: the decompressed size of the dungeon sprite in blocks of SPRITE_FILE_BLOCK
//   bytes, rounded up.
// With the SpriteSizeInMonsterData patch they live in the md entry (unk17 the VRAM size, unk18
// the file size), per gender form. Otherwise they live in the sprite data table row of the
// monster's md index base, shared by both gender forms, so the row holds the larger value of the
// two forms' sprites.
//
// The body size must reach the VRAM size the game uses for the entry: the smallest body size b
// with 6 * b >= VRAM size (ideal_body_size). A larger body size is kept.
inline constexpr int64_t SPRITE_VRAM_UNIT = 512;
inline constexpr int64_t SPRITE_FILE_BLOCK = 512;
inline constexpr int64_t BODY_SIZE_VRAM_FACTOR = 6;

struct MonsterSpriteSize {
    int64_t vram_units = 0;
    int64_t file_blocks = 0;
    friend bool operator==(const MonsterSpriteSize&, const MonsterSpriteSize&) = default;
};

// One corrected value: the field ("body_size", "unk17", "unk18", or the table row's
// "sprite_tile_slots" and "sprite_file_blocks"), its value before and after.
struct SpriteSizeChange {
    std::string field;
    int64_t old_value = 0;
    int64_t new_value = 0;
    friend bool operator==(const SpriteSizeChange&, const SpriteSizeChange&) = default;
};

// The sizes of sprite `sprite_index` of both packs. Throws Error for an index outside either pack
// and FormatError for sprite data that cannot be read.
MonsterSpriteSize measure_monster_sprite(const BinPack& monster_bin, const BinPack& attack_bin, int64_t sprite_index);

// The smallest body size whose six-fold reaches the VRAM size.
int64_t ideal_body_size(int64_t vram_units);

// Compares the size values of `entry` (one of the two forms) with its sprite and corrects them in
// place: the entry's unk17 and unk18 when `sizes_in_monster_data`, else the row of the entry's md
// index base in `rows` (from both forms' sprites; form2 may be null); then the entry's body size.
// Returns the corrections, empty when everything was consistent. Values beyond a field's range
// are clamped to it. Throws Error when a sprite cannot be measured or the table has no row for
// the entry; nothing is changed then.
std::vector<SpriteSizeChange> check_and_correct_monster_sprite_size(MdEntry& entry, const MdEntry& form1,
                                                                    const MdEntry* form2, const BinPack& monster_bin,
                                                                    const BinPack& attack_bin,
                                                                    std::vector<MonsterSpriteDataEntry>& rows,
                                                                    bool sizes_in_monster_data);

}  // namespace lanternox_files
