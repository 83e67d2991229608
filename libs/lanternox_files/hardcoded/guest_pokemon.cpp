/*
 * Converts two ARM9 tables, the per-dungeon extra data and the guest monster list, between their
 * raw integer values and the structs declared in the header. Every table is found through
 * BinaryTable::find in the static data on each call, so these functions keep no state between
 * calls. Reads turn the flat value list into structs field by field. Writes build the whole flat
 * list first, let BinaryTable check it, and only then change the binary.
 */
#include "lanternox_files/hardcoded/guest_pokemon.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// Four i8 values per dungeon: guest 1, guest 2, the flag byte, and a fourth byte that read ignores
// and write sets to 0. The i8[720] block therefore holds 720 / 4 = 180 entries.
constexpr size_t EXTRA_DUNGEON_BYTES = 4;
// Number of u16 values per guest. The u16[576] block has room for 576 / 18 = 32 guests.
constexpr size_t GUEST_FIELDS = 18;

BinaryTable extra_dungeon_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "ExtraDungeonData", "i8[720]");
}

BinaryTable guest_count_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "GuestMonsterCount", "u16");
}

BinaryTable guest_data_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "GuestMonsterData", "u16[576]");
}

}  // namespace

std::vector<ExtraDungeonDataEntry> ExtraDungeonDataList::read(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    const std::vector<long long> values = extra_dungeon_table(data).read(arm9);
    std::vector<ExtraDungeonDataEntry> entries;
    entries.reserve(values.size() / EXTRA_DUNGEON_BYTES);
    // Steps one whole entry at a time, and the bound stops before a trailing partial group. find
    // has already fixed the value count at 720.
    for (size_t i = 0; i + EXTRA_DUNGEON_BYTES <= values.size(); i += EXTRA_DUNGEON_BYTES) {
        // The values are i8, so a flag byte with bit 7 set arrives negative. Casting it to uint8_t
        // restores its bit pattern before the masks are applied.
        const auto flags = static_cast<uint8_t>(values[i + 2]);
        entries.push_back({static_cast<int16_t>(values[i]), static_cast<int16_t>(values[i + 1]), (flags & 1) != 0,
                           (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0});
    }
    return entries;
}

void ExtraDungeonDataList::write(const std::vector<ExtraDungeonDataEntry>& entries, std::vector<uint8_t>& arm9,
                                 const Pmd2Data& data) {
    std::vector<long long> values;
    values.reserve(entries.size() * EXTRA_DUNGEON_BYTES);
    for (const ExtraDungeonDataEntry& entry : entries) {
        const int flags = (entry.hlr_uncleared ? 1 : 0) | (entry.disable_recruit ? 2 : 0) |
                          (entry.side01_check ? 4 : 0) | (entry.hlr_cleared ? 8 : 0);
        // Because of write's length check, exactly 180 entries are accepted; any other count is
        // refused before arm9 changes.
        values.insert(values.end(), {entry.guest1_index, entry.guest2_index, flags, 0});
    }
    extra_dungeon_table(data).write(values, arm9);
}

size_t GuestPokemonList::get_max_entries(const Pmd2Data& data) {
    // Derived from the block's declared type alone, so no arm9 bytes are needed to answer.
    return guest_data_table(data).type().count / GUEST_FIELDS;
}

std::vector<GuestPokemon> GuestPokemonList::read(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    // The count is read before the data so it can be checked against the room. For example, a
    // count of 40 against 32 slots raises FormatError.
    const auto count = static_cast<size_t>(guest_count_table(data).read_one(arm9));
    const std::vector<long long> values = guest_data_table(data).read(arm9);
    const size_t max = values.size() / GUEST_FIELDS;
    if (count > max) {
        throw FormatError("arm9", "the guest monster list counts " + std::to_string(count) +
                                      " guests, it has room for " + std::to_string(max));
    }
    std::vector<GuestPokemon> guests;
    guests.reserve(count);
    for (size_t g = 0; g < count; ++g) {
        // Guest g occupies values g*18 through g*18+17; guest 2, for instance, starts at value 36.
        auto at = [&](size_t field) { return static_cast<uint16_t>(values[g * GUEST_FIELDS + field]); };
        GuestPokemon guest;
        // 32-bit fields are stored low half first: halves 0x5678 then 0x1234 give 0x12345678.
        guest.unk1 = static_cast<uint32_t>(at(0)) | static_cast<uint32_t>(at(1)) << 16;
        guest.poke_id = at(2);
        guest.joined_at = at(3);
        guest.moves = {at(4), at(5), at(6), at(7)};
        guest.hp = at(8);
        guest.level = at(9);
        guest.iq = at(10);
        guest.atk = at(11);
        guest.sp_atk = at(12);
        guest.def = at(13);
        guest.sp_def = at(14);
        guest.unk3 = at(15);
        guest.exp = static_cast<uint32_t>(at(16)) | static_cast<uint32_t>(at(17)) << 16;
        guests.push_back(guest);
    }
    return guests;
}

void GuestPokemonList::write(const std::vector<GuestPokemon>& guests, std::vector<uint8_t>& arm9,
                             const Pmd2Data& data) {
    const BinaryTable count_table = guest_count_table(data);
    const BinaryTable data_table = guest_data_table(data);
    const size_t max = data_table.type().count / GUEST_FIELDS;
    if (guests.size() > max) {
        throw Error("The guest monster list has room for " + std::to_string(max) + " guests, not " +
                    std::to_string(guests.size()) + ".");
    }
    // Starts as zeros over the full block length. Slots after the last guest are cleared, and the
    // list always has the table's exact length.
    std::vector<long long> values(data_table.type().count, 0);
    for (size_t g = 0; g < guests.size(); ++g) {
        const GuestPokemon& guest = guests[g];
        const long long fields[GUEST_FIELDS] = {guest.unk1 & 0xffff, guest.unk1 >> 16, guest.poke_id, guest.joined_at,
                                                guest.moves[0], guest.moves[1], guest.moves[2], guest.moves[3],
                                                guest.hp, guest.level, guest.iq, guest.atk, guest.sp_atk, guest.def,
                                                guest.sp_def, guest.unk3, guest.exp & 0xffff, guest.exp >> 16};
        std::copy(std::begin(fields), std::end(fields), values.begin() + static_cast<std::ptrdiff_t>(g * GUEST_FIELDS));
    }
    const auto count = static_cast<long long>(guests.size());
    // Both checks run before either write, so a refused call leaves arm9 unchanged. The count is
    // at most 32 after the check above, so it fits its u16.
    count_table.check({&count, 1}, arm9);
    data_table.check(values, arm9);
    count_table.write_one(count, arm9);
    data_table.write(values, arm9);
}

}  // namespace lanternox_files
