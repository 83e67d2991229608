/*
 * Reads and writes two fixed tables inside game binaries: monster sprite sizes in arm9 and ground
 * idle animations in overlay11. place_of looks up the named block in the static data's
 * bin_sections, checks that it lies inside the binary, and turns its length into a row count. get
 * copies each row out by offset. set first confirms with check_rows that the caller supplies
 * exactly that many rows, then overwrites the bytes in place.
 */
#include "lanternox_files/monster/hardcoded_monster_tables.h"

#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Byte offset of the table in the binary and the number of whole rows its block holds.
struct TablePlace {
    size_t offset;
    size_t rows;
};

TablePlace place_of(const Pmd2Data& static_data, const char* binary, const char* block_name, size_t row_size,
                    size_t binary_size) {
    const auto& block = static_data.bin_sections.get(binary).blocks.get(block_name);
    // Comparing against `binary_size - block.offset` only after checking `block.offset <=
    // binary_size` avoids the overflow that `offset + length` could cause.
    if (block.offset > binary_size || block.length > binary_size - block.offset) {
        throw FormatError(std::string(binary), std::string("block ") + block_name + " runs past the end of the binary");
    }
    // Integer division drops a trailing partial row. For example, a 5-byte block with 2-byte rows
    // gives 2 rows.
    return {block.offset, block.length / row_size};
}

void check_rows(size_t given, size_t expected, const char* block_name) {
    if (given != expected) {
        throw Error(std::string("the table ") + block_name + " holds " + std::to_string(expected) + " rows, not " +
                    std::to_string(given));
    }
}

}  // namespace

std::vector<MonsterSpriteDataEntry> HardcodedMonsterSpriteDataTable::get(std::span<const uint8_t> arm9,
                                                                         const Pmd2Data& static_data) {
    // Row i starts at offset + 2i: its first byte is sprite_tile_slots and the next is
    // sprite_file_blocks.
    const auto place = place_of(static_data, "arm9", MONSTER_SPRITE_DATA_BLOCK, ROW_SIZE, arm9.size());
    std::vector<MonsterSpriteDataEntry> rows(place.rows);
    for (size_t i = 0; i < place.rows; ++i) {
        rows[i].sprite_tile_slots = arm9[place.offset + i * ROW_SIZE];
        rows[i].sprite_file_blocks = arm9[place.offset + i * ROW_SIZE + 1];
    }
    return rows;
}

void HardcodedMonsterSpriteDataTable::set(const std::vector<MonsterSpriteDataEntry>& rows, std::vector<uint8_t>& arm9,
                                          const Pmd2Data& static_data) {
    const auto place = place_of(static_data, "arm9", MONSTER_SPRITE_DATA_BLOCK, ROW_SIZE, arm9.size());
    // The row count is checked before the first write, so a mismatch leaves arm9 untouched.
    check_rows(rows.size(), place.rows, MONSTER_SPRITE_DATA_BLOCK);
    for (size_t i = 0; i < place.rows; ++i) {
        arm9[place.offset + i * ROW_SIZE] = rows[i].sprite_tile_slots;
        arm9[place.offset + i * ROW_SIZE + 1] = rows[i].sprite_file_blocks;
    }
}

std::vector<IdleAnimType> HardcodedMonsterGroundIdleAnimTable::get(std::span<const uint8_t> overlay11,
                                                                   const Pmd2Data& static_data) {
    // Row size 1, so the row count equals the block length.
    const auto place = place_of(static_data, "overlay11", MONSTER_GROUND_IDLE_ANIM_BLOCK, 1, overlay11.size());
    std::vector<IdleAnimType> rows(place.rows);
    // Every byte is cast as it stands, including numbers that name no IdleAnimType member.
    for (size_t i = 0; i < place.rows; ++i) rows[i] = static_cast<IdleAnimType>(overlay11[place.offset + i]);
    return rows;
}

void HardcodedMonsterGroundIdleAnimTable::set(const std::vector<IdleAnimType>& rows, std::vector<uint8_t>& overlay11,
                                              const Pmd2Data& static_data) {
    const auto place = place_of(static_data, "overlay11", MONSTER_GROUND_IDLE_ANIM_BLOCK, 1, overlay11.size());
    // The row count is checked before any byte of overlay11 is changed.
    check_rows(rows.size(), place.rows, MONSTER_GROUND_IDLE_ANIM_BLOCK);
    for (size_t i = 0; i < place.rows; ++i) overlay11[place.offset + i] = static_cast<uint8_t>(rows[i]);
}

}  // namespace lanternox_files
