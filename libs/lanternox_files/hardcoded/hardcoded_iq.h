#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {

class Pmd2Data;

// One IQ skill: the IQ a monster needs for it and the group of skills it excludes.
struct IqSkill {
    int32_t iq_required = 0;
    int16_t restriction_group = 0;

    bool operator==(const IqSkill&) const = default;
};

// A gummi table: [type of the monster that eats the gummi][type of the gummi].
using GummiTable = std::vector<std::vector<uint8_t>>;

// The IQ values the game keeps inside its binaries. The two gummi tables hold one row and one
// column per type: 18 types in the game's own layout (blocks IqGummiGain, GummiBellyHeal of ARM9),
// 19 when the AddTypes patch has moved them (blocks IqGummiGainTypes, GummiBellyHealTypes).
// Setters check everything before their first write.
struct HardcodedIq {
    static GummiTable get_gummi_iq_gains(const std::vector<uint8_t>& arm9, const Pmd2Data& data, bool add_types);
    static void set_gummi_iq_gains(const GummiTable& table, std::vector<uint8_t>& arm9, const Pmd2Data& data,
                                   bool add_types);
    static GummiTable get_gummi_belly_heal(const std::vector<uint8_t>& arm9, const Pmd2Data& data, bool add_types);
    static void set_gummi_belly_heal(const GummiTable& table, std::vector<uint8_t>& arm9, const Pmd2Data& data,
                                     bool add_types);

    // Blocks IqSkillRequired (i32 each) and IqSkillRestrictionGroup (i16 each) of ARM9, skill 0 first.
    static std::vector<IqSkill> get_iq_skills(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_iq_skills(const std::vector<IqSkill>& skills, std::vector<uint8_t>& arm9, const Pmd2Data& data);

    static uint16_t get_min_iq_for_exclusive_move_user(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_min_iq_for_exclusive_move_user(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint16_t get_min_iq_for_item_master(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_min_iq_for_item_master(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint16_t get_intimidator_chance(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_intimidator_chance(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);

    static uint8_t get_wonder_gummi_gain(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_wonder_gummi_gain(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint8_t get_juice_bar_nectar_gain(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_juice_bar_nectar_gain(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static uint8_t get_nectar_gain(const std::vector<uint8_t>& overlay29, const Pmd2Data& data);
    static void set_nectar_gain(long long value, std::vector<uint8_t>& overlay29, const Pmd2Data& data);
};

// The IQ groups that hold skill lists, in the game's order (IQGroup of the monster data; its
// unused groups hold none): A to J, then INVALID, which holds no skills the game uses.

struct IQGroupMember {
    IQGroup group;
    std::string print_name;
};
const std::vector<IQGroupMember>& iq_group_members();

// Which IQ skills belong to each IQ group: one list of skill ids per member of IQGroup, in its
// order. The game's own layout (block IqGroupSkills of ARM9) keeps 25 ids per group, 0 ending a
// shorter list; the CompressIQData patch replaces it with one bit per skill (block
// CompressedIqGroupSkills), which lets any skill join any group.
struct IqGroupsSkills {
    static constexpr size_t UNCOMPRESSED_PER_GROUP = 25;
    static constexpr size_t COMPRESSED_BYTES_PER_GROUP = 9;

    static std::vector<std::vector<uint8_t>> read_uncompressed(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static std::vector<std::vector<uint8_t>> read_compressed(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    // Throws Error for a number of lists other than the groups' and OverflowError for a skill id
    // beyond the bits of a group, before anything is written.
    static void write_compressed(std::vector<uint8_t>& arm9, const std::vector<std::vector<uint8_t>>& groups,
                                 const Pmd2Data& data);
};

}  // namespace lanternox_files
