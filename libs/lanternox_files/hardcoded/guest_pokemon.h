#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// Per dungeon: up to two guest monsters (indices into the guest list, -1 for none) and four flags.
struct ExtraDungeonDataEntry {
    int16_t guest1_index = -1;
    int16_t guest2_index = -1;
    bool hlr_uncleared = false;
    bool disable_recruit = false;
    bool side01_check = false;
    bool hlr_cleared = false;

    friend bool operator==(const ExtraDungeonDataEntry&, const ExtraDungeonDataEntry&) = default;
};

// A monster that joins the team for a dungeon, with its moves and stats.
struct GuestPokemon {
    uint32_t unk1 = 0;
    uint16_t poke_id = 0;
    uint16_t joined_at = 0;
    std::array<uint16_t, 4> moves{};
    uint16_t hp = 0;
    uint16_t level = 0;
    uint16_t iq = 0;
    uint16_t atk = 0;
    uint16_t sp_atk = 0;
    uint16_t def = 0;
    uint16_t sp_def = 0;
    uint16_t unk3 = 0;
    uint32_t exp = 0;

    friend bool operator==(const GuestPokemon&, const GuestPokemon&) = default;
};

// The extra dungeon data of ARM9 that the patch EditGuestPokemon makes editable (block
// ExtraDungeonData, i8[720]): four bytes per dungeon, the two guest indices and a byte of flags
// (bit 0 HLR uncleared, 1 disable recruiting, 2 SIDE01 check, 3 HLR cleared).
struct ExtraDungeonDataList {
    // FormatError for a binary too short for the block.
    static std::vector<ExtraDungeonDataEntry> read(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    // Error (nothing written) for another number of entries than the block's, OverflowError for a
    // guest index outside -128..127.
    static void write(const std::vector<ExtraDungeonDataEntry>& entries, std::vector<uint8_t>& arm9,
                      const Pmd2Data& data);
};

// The guest monster list of ARM9 that the patch EditGuestPokemon makes editable: the number of
// guests (block GuestMonsterCount, u16) and room for get_max_entries of them (GuestMonsterData,
// 18 u16 per guest: unk1 as two halves, the species, where it joins, four moves, HP, level, IQ,
// the four stats, unk3 and the experience as two halves, low half first).
struct GuestPokemonList {
    // FormatError for a binary too short for the blocks or a count above the maximum.
    static std::vector<GuestPokemon> read(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    // Writes the count and the guests, zeroing the room behind them. Error (nothing written) for
    // more guests than the maximum.
    static void write(const std::vector<GuestPokemon>& guests, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static size_t get_max_entries(const Pmd2Data& data);
};

}  // namespace lanternox_files
