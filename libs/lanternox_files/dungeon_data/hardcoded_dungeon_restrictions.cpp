// The ARM9 table of dungeon restrictions (block "DungeonRestrictions"): 12 bytes per dungeon, in
// dungeon id order. docs/formats.md describes the record.
#include <string>

#include "base/byte_reader.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/binary_block.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Byte offsets within one record. Bytes 3 and 7 have no name and are kept as they are when
// writing.
constexpr size_t RECORD_SIZE = 12;
constexpr size_t FLAGS = 0;
constexpr size_t DIRECTION = 2;
constexpr size_t MAX_RESCUE_ATTEMPTS = 4;
constexpr size_t MAX_ITEMS_ALLOWED = 5;
constexpr size_t MAX_PARTY_MEMBERS = 6;
constexpr size_t TURN_LIMIT = 8;
constexpr size_t RANDOM_MOVEMENT_CHANCE = 10;
// The ten flags use the low bits of the first two bytes; the six above them are kept.
constexpr uint16_t KNOWN_FLAG_BITS = 0x03ff;

// The flags in the order of their bits.
constexpr bool DungeonRestriction::* const FLAG_FIELDS[] = {
    &DungeonRestriction::enemies_evolve_when_team_member_koed,
    &DungeonRestriction::enemies_grant_exp,
    &DungeonRestriction::recruiting_allowed,
    &DungeonRestriction::level_reset,
    &DungeonRestriction::money_allowed,
    &DungeonRestriction::leader_can_be_changed,
    &DungeonRestriction::dont_save_before_entering,
    &DungeonRestriction::iq_skills_disabled,
    &DungeonRestriction::traps_remain_invisible_on_attack,
    &DungeonRestriction::enemies_can_drop_chests,
};

// Stores value little-endian: the low byte at `at`, the high byte at at + 1.
void put_u16(std::vector<uint8_t>& table, size_t at, uint16_t value) {
    table[at] = static_cast<uint8_t>(value & 0xff);
    table[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// Lists the directions in the order DOWN, UP.
std::vector<DungeonRestrictionDirection> dungeon_restriction_directions() {
    return {DungeonRestrictionDirection::DOWN, DungeonRestrictionDirection::UP};
}

// "?" covers values outside the two named directions, which a cast from a number can produce.
std::string dungeon_restriction_direction_name(DungeonRestrictionDirection direction) {
    switch (direction) {
        case DungeonRestrictionDirection::DOWN:
            return "Downwards";
        case DungeonRestrictionDirection::UP:
            return "Upwards";
    }
    return "?";
}

// One record per whole 12 bytes of the block; leftover bytes are ignored.
std::vector<DungeonRestriction> HardcodedDungeons::get_dungeon_restrictions(std::span<const uint8_t> arm9,
                                                                            const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.arm9().blocks.get("DungeonRestrictions");
    const auto bytes = block_bytes(arm9, block, "dungeon restrictions");
    std::vector<DungeonRestriction> list(block.length / RECORD_SIZE);
    for (size_t i = 0; i < list.size(); ++i) {
        // Each reader covers exactly one record, starting at i * RECORD_SIZE.
        lxbase::ByteReader r(bytes.subspan(i * RECORD_SIZE, RECORD_SIZE), "dungeon restrictions");
        auto& restriction = list[i];
        const uint16_t flags = r.u16("flags");
        // Bit k of the flags sets the k-th field of FLAG_FIELDS. Bits 10 to 15 are dropped here,
        // and set_dungeon_restrictions keeps them from the existing bytes.
        for (size_t bit = 0; bit < std::size(FLAG_FIELDS); ++bit) restriction.*FLAG_FIELDS[bit] = (flags >> bit) & 1;
        const uint8_t direction = r.u8("direction");
        // Any byte above UP's value is rejected with FormatError rather than being cast to an
        // unnamed direction.
        if (direction > static_cast<uint8_t>(DungeonRestrictionDirection::UP)) {
            throw FormatError("dungeon restrictions", "Dungeon " + std::to_string(i) + " has the restriction direction " +
                              std::to_string(direction) + ", which is not known.");
        }
        restriction.direction = static_cast<DungeonRestrictionDirection>(direction);
        // Byte 3 is skipped. Its value survives because set_dungeon_restrictions starts from the
        // current bytes.
        r.u8("kept");
        // The three limits are signed bytes, so 0xFF reads as -1.
        restriction.max_rescue_attempts = r.i8("max_rescue_attempts");
        restriction.max_items_allowed = r.i8("max_items_allowed");
        restriction.max_party_members = r.i8("max_party_members");
        r.u8("kept");
        // Bytes 8 to 11 hold two signed 16-bit values.
        restriction.turn_limit = r.i16("turn_limit");
        restriction.random_movement_chance = r.i16("random_movement_chance");
    }
    return list;
}

void HardcodedDungeons::set_dungeon_restrictions(const std::vector<DungeonRestriction>& list,
                                                 std::vector<uint8_t>& arm9, const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.arm9().blocks.get("DungeonRestrictions");
    const size_t count = block.length / RECORD_SIZE;
    // The list must match the block's record count exactly. An Error here leaves arm9 unchanged.
    if (list.size() != count) {
        throw Error("The dungeon restrictions must hold " + std::to_string(count) + " dungeons, not " +
                    std::to_string(list.size()) + ".");
    }
    const auto current = block_bytes(arm9, block, "dungeon restrictions");
    // Starting from the current bytes keeps bytes 3 and 7 and the unknown flag bits of each
    // record.
    std::vector<uint8_t> table(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count * RECORD_SIZE));
    for (size_t i = 0; i < count; ++i) {
        const auto& restriction = list[i];
        const size_t at = i * RECORD_SIZE;
        // Example: stored flags of 0x8401, with only the second field true, give 0x8400 after
        // masking and 0x8402 after the loop.
        uint16_t flags = static_cast<uint16_t>((table[at + FLAGS] | table[at + FLAGS + 1] << 8) & ~KNOWN_FLAG_BITS);
        for (size_t bit = 0; bit < std::size(FLAG_FIELDS); ++bit) {
            if (restriction.*FLAG_FIELDS[bit]) flags = static_cast<uint16_t>(flags | 1u << bit);
        }
        put_u16(table, at + FLAGS, flags);
        table[at + DIRECTION] = static_cast<uint8_t>(restriction.direction);
        // The casts keep the low byte, so -1 is stored as 0xFF, which get_dungeon_restrictions
        // reads back as -1.
        table[at + MAX_RESCUE_ATTEMPTS] = static_cast<uint8_t>(restriction.max_rescue_attempts);
        table[at + MAX_ITEMS_ALLOWED] = static_cast<uint8_t>(restriction.max_items_allowed);
        table[at + MAX_PARTY_MEMBERS] = static_cast<uint8_t>(restriction.max_party_members);
        // Signed 16-bit values are stored in two's complement, low byte first.
        put_u16(table, at + TURN_LIMIT, static_cast<uint16_t>(restriction.turn_limit));
        put_u16(table, at + RANDOM_MOVEMENT_CHANCE, static_cast<uint16_t>(restriction.random_movement_chance));
    }
    // arm9 changes only here, after every record has been built.
    write_block(arm9, block, table, "dungeon restrictions");
}

}  // namespace lanternox_files
