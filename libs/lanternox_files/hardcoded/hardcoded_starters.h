#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// A player character of a special episode: its species, the dungeon where it joins, its four
// moves, whether its moveset may be changed, and its level, IQ and fixed HP.
struct SpecialEpisodePc {
    uint16_t poke_id = 0;
    uint16_t joined_at = 0;
    uint16_t move1 = 0;
    uint16_t move2 = 0;
    uint16_t move3 = 0;
    uint16_t move4 = 0;
    bool do_not_fix_entire_moveset = false;
    uint16_t level = 0;
    uint16_t iq = 0;
    uint16_t fixed_hp = 0;

    friend bool operator==(const SpecialEpisodePc&, const SpecialEpisodePc&) = default;
};

// How a new game's team begins, in ARM9: the default player and partner species (blocks
// DefaultPlayerId and DefaultPartnerId, u16 md indices) and their starting levels
// (PlayerStartLevel and PartnerStartLevel, u8).
struct HardcodedDefaultStarters {
    static uint16_t get_player_md_id(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_player_md_id(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint16_t get_partner_md_id(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_partner_md_id(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint8_t get_player_level(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_player_level(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint8_t get_partner_level(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_partner_level(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);

    // The player characters of the special episodes (block SpecialEpisodePcs of ARM9, ten u16 per
    // character in the order of SpecialEpisodePc's fields, the flag as 0 or 1). The setter refuses
    // a list of another length than the block's before writing.
    static std::vector<SpecialEpisodePc> get_special_episode_pcs(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_special_episode_pcs(const std::vector<SpecialEpisodePc>& pcs, std::vector<uint8_t>& arm9,
                                        const Pmd2Data& data);
};

// The species the personality test of overlay 13 gives: one player species per nature and gender
// (block PersonalityTestPlayers, u16[32]) and the partners it offers (PersonalityTestPartners,
// u16[21]). Setters refuse a list of another length than their block's before writing.
struct HardcodedPersonalityTestStarters {
    static std::vector<uint16_t> get_player_md_ids(const std::vector<uint8_t>& overlay13, const Pmd2Data& data);
    static void set_player_md_ids(const std::vector<uint16_t>& ids, std::vector<uint8_t>& overlay13,
                                  const Pmd2Data& data);
    static std::vector<uint16_t> get_partner_md_ids(const std::vector<uint8_t>& overlay13, const Pmd2Data& data);
    static void set_partner_md_ids(const std::vector<uint16_t>& ids, std::vector<uint8_t>& overlay13,
                                   const Pmd2Data& data);
};

}  // namespace lanternox_files
