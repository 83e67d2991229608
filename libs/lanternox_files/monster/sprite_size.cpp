/*
 * Measures a monster's dungeon and attack sprites and updates the stored sprite sizes to match.
 * For each sprite it finds the tile memory its largest frame needs and the decompressed size of
 * the dungeon sprite. Depending on sizes_in_monster_data, the results go either into the md
 * entry's unk17 and unk18 or into the shared row of the sprite data table. Body size is then only
 * ever raised, never lowered, to what that tile memory needs. All measuring happens before any
 * field is written, so a missing sprite or row leaves everything unchanged.
 */
#include "lanternox_files/monster/sprite_size.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_files {

namespace {

constexpr int64_t TILE_SIDE = 8;

// Rounds up for positive values: ceil_div(17, 8) is 3 and ceil_div(0, 8) is 0.
int64_t ceil_div(int64_t value, int64_t unit) {
    return (value + unit - 1) / unit;
}

// The bytes of tile memory the largest frame of the sprite needs.
int64_t largest_frame_bytes(const Wan& wan) {
    // An 8×8 tile takes 64 bytes at 8 bits per pixel and 32 bytes otherwise.
    const int64_t tile_bytes = TILE_SIDE * TILE_SIDE * (wan.bpp == 8 ? 8 : 4) / 8;
    int64_t largest = 0;
    for (const WanFrame& frame : wan.frames) {
        int64_t bytes = 0;
        for (uint16_t piece : frame.meta_frames) {
            // Reading checked every reference.
            const WanImage& image = wan.images.at(wan.meta_frames.at(piece).image_index);
            // Each image counts whole tiles. A 20×12 image at 4 bpp is 3 × 2 tiles × 32 bytes,
            // which is 192 bytes.
            bytes += ceil_div(image.width, TILE_SIDE) * ceil_div(image.height, TILE_SIDE) * tile_bytes;
        }
        largest = std::max(largest, bytes);
    }
    return largest;
}

const std::vector<uint8_t>& pack_item(const BinPack& pack, int64_t index, const char* pack_name) {
    if (index < 0 || static_cast<size_t>(index) >= pack.size()) {
        throw Error(fmt::format("Sprite {} is not in the {} sprites.", index, pack_name));
    }
    return pack.get(static_cast<size_t>(index));
}

// Out-of-range wanted values are stored clamped, so 300 becomes 255 and -5 becomes 0.
uint8_t clamp_u8(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint8_t>::max()));
}

// Sets the field to the value and records the change when it differs.
void correct(std::vector<SpriteSizeChange>& changes, const char* field, uint8_t& stored, int64_t wanted) {
    // The change record keeps the old and new stored bytes. An unchanged field adds no record.
    const uint8_t value = clamp_u8(wanted);
    if (stored == value) return;
    changes.push_back({field, stored, value});
    stored = value;
}

}  // namespace

MonsterSpriteSize measure_monster_sprite(const BinPack& monster_bin, const BinPack& attack_bin,
                                         int64_t sprite_index) {
    // Both packs must hold sprite_index, otherwise pack_item throws before anything is read.
    const auto dungeon = FileType::COMMON_AT.deserialize(pack_item(monster_bin, sprite_index, "dungeon"));
    const auto attack = FileType::COMMON_AT.deserialize(pack_item(attack_bin, sprite_index, "attack"));
    const auto dungeon_bytes = dungeon->decompress();
    const int64_t largest = std::max(largest_frame_bytes(*FileType::WAN.deserialize(dungeon_bytes)),
                                     largest_frame_bytes(*FileType::WAN.deserialize(attack->decompress())));
    // Tile memory comes from the larger of the two sprites' largest frames, rounded up to
    // SPRITE_VRAM_UNIT. File blocks come only from the decompressed dungeon sprite, rounded up to
    // SPRITE_FILE_BLOCK.
    return {ceil_div(largest, SPRITE_VRAM_UNIT), ceil_div(static_cast<int64_t>(dungeon_bytes.size()), SPRITE_FILE_BLOCK)};
}

int64_t ideal_body_size(int64_t vram_units) {
    // A zero or negative value gives body size 0. Otherwise vram_units is rounded up to a multiple
    // of BODY_SIZE_VRAM_FACTOR.
    return vram_units <= 0 ? 0 : ceil_div(vram_units, BODY_SIZE_VRAM_FACTOR);
}

std::vector<SpriteSizeChange> check_and_correct_monster_sprite_size(MdEntry& entry, const MdEntry& form1,
                                                                    const MdEntry* form2, const BinPack& monster_bin,
                                                                    const BinPack& attack_bin,
                                                                    std::vector<MonsterSpriteDataEntry>& rows,
                                                                    bool sizes_in_monster_data) {
    // Everything is measured before anything changes.
    const MonsterSpriteSize own = measure_monster_sprite(monster_bin, attack_bin, entry.sprite_index);
    std::vector<SpriteSizeChange> changes;
    int64_t vram_used = 0;
    if (sizes_in_monster_data) {
        correct(changes, "unk17", entry.unk17, own.vram_units);
        correct(changes, "unk18", entry.unk18, own.file_blocks);
        // Reads back the stored, clamped value, so body size follows what was actually written.
        vram_used = entry.unk17;
    } else {
        // The table row is shared by both forms, so it takes the larger of each measure across
        // this entry and the other form. A form that uses the same sprite index reuses this
        // entry's measurement.
        MonsterSpriteSize shared = own;
        for (const MdEntry* form : {&form1, form2}) {
            if (form == nullptr || form == &entry) continue;
            const MonsterSpriteSize other = form->sprite_index == entry.sprite_index
                                                ? own
                                                : measure_monster_sprite(monster_bin, attack_bin, form->sprite_index);
            shared.vram_units = std::max(shared.vram_units, other.vram_units);
            shared.file_blocks = std::max(shared.file_blocks, other.file_blocks);
        }
        // The row is chosen by md_index_base. A missing row throws before any change, since
        // correct has not yet run in this branch.
        const size_t row_index = entry.md_index_base();
        if (row_index >= rows.size()) {
            throw Error(fmt::format("The sprite data table has no row {} (it has {}).", row_index, rows.size()));
        }
        MonsterSpriteDataEntry& row = rows[row_index];
        correct(changes, "sprite_tile_slots", row.sprite_tile_slots, shared.vram_units);
        correct(changes, "sprite_file_blocks", row.sprite_file_blocks, shared.file_blocks);
        vram_used = row.sprite_tile_slots;
    }
    const int64_t body = ideal_body_size(vram_used);
    // Body size is only raised. A body size already at least the ideal value stays as it is.
    if (entry.body_size < body) correct(changes, "body_size", entry.body_size, body);
    return changes;
}

}  // namespace lanternox_files
