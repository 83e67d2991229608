/*
 * Reads and writes the IQ data that ARM9 and overlays 10 and 29 keep: two gummi tables, the
 * per-skill IQ requirements and restriction groups, single IQ values, and the skill lists of the
 * IQ groups. Each method finds its block through BinaryTable with a type string built from the
 * counts below. It then converts between that block's flat list of long long values and a typed
 * shape: a square table, a list of IqSkill, or one id list per group.
 */
#include "lanternox_files/hardcoded/hardcoded_iq.h"

#include <algorithm>
#include <span>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// Rows and columns of a gummi table in the game's layout, so 18 × 18 gives type u8[324]; with
// AddTypes 19 × 19 gives u8[361].
constexpr size_t GAME_TYPES = 18;
constexpr size_t ADDED_TYPES = 19;
// Entries in each of the two per-skill blocks, giving i32[69] and i16[69].
constexpr size_t IQ_SKILLS = 69;
// Number of group lists, the same as the eleven entries of iq_group_members.
constexpr size_t GROUPS = 11;

// A gummi table's two possible block names: plain for the 18-type layout, with_types for the
// 19-type one.
struct GummiBlock {
    const char* plain;
    const char* with_types;
};
constexpr GummiBlock IQ_GAIN{"IqGummiGain", "IqGummiGainTypes"};
constexpr GummiBlock BELLY_HEAL{"GummiBellyHeal", "GummiBellyHealTypes"};

std::string array_type(const char* element, size_t count) {
    return std::string(element) + "[" + std::to_string(count) + "]";
}

// Block name and element count are both chosen from add_types, so they always agree.
BinaryTable gummi_table(const Pmd2Data& data, const GummiBlock& block, bool add_types) {
    const size_t types = add_types ? ADDED_TYPES : GAME_TYPES;
    return BinaryTable::find(data, "arm9", add_types ? block.with_types : block.plain, array_type("u8", types * types));
}

// The table starts as all zeros and is filled row-major: with 18 types, value 20 lands in row 1,
// column 2. Each value is narrowed to u8.
GummiTable get_gummi(const std::vector<uint8_t>& arm9, const Pmd2Data& data, const GummiBlock& block, bool add_types) {
    const size_t types = add_types ? ADDED_TYPES : GAME_TYPES;
    const std::vector<long long> values = gummi_table(data, block, add_types).read(arm9);
    GummiTable table(types, std::vector<uint8_t>(types));
    for (size_t i = 0; i < values.size(); ++i) table[i / types][i % types] = static_cast<uint8_t>(values[i]);
    return table;
}

void set_gummi(const GummiTable& table, std::vector<uint8_t>& arm9, const Pmd2Data& data, const GummiBlock& block,
               bool add_types) {
    const size_t types = add_types ? ADDED_TYPES : GAME_TYPES;
    std::vector<long long> values;
    // Row count and every row length are checked before the write on the last line, so a ragged
    // table throws and leaves arm9 unchanged.
    if (table.size() != types) throw Error("A gummi table needs " + std::to_string(types) + " rows.");
    for (const auto& row : table) {
        if (row.size() != types) throw Error("A gummi table needs " + std::to_string(types) + " columns.");
        values.insert(values.end(), row.begin(), row.end());
    }
    gummi_table(data, block, add_types).write(values, arm9);
}

}  // namespace

GummiTable HardcodedIq::get_gummi_iq_gains(const std::vector<uint8_t>& arm9, const Pmd2Data& data, bool add_types) {
    return get_gummi(arm9, data, IQ_GAIN, add_types);
}

void HardcodedIq::set_gummi_iq_gains(const GummiTable& table, std::vector<uint8_t>& arm9, const Pmd2Data& data,
                                     bool add_types) {
    set_gummi(table, arm9, data, IQ_GAIN, add_types);
}

GummiTable HardcodedIq::get_gummi_belly_heal(const std::vector<uint8_t>& arm9, const Pmd2Data& data, bool add_types) {
    return get_gummi(arm9, data, BELLY_HEAL, add_types);
}

void HardcodedIq::set_gummi_belly_heal(const GummiTable& table, std::vector<uint8_t>& arm9, const Pmd2Data& data,
                                       bool add_types) {
    set_gummi(table, arm9, data, BELLY_HEAL, add_types);
}

// Zips the two blocks by index, so skills[i] pairs required[i] with groups[i].
std::vector<IqSkill> HardcodedIq::get_iq_skills(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    const auto required = BinaryTable::find(data, "arm9", "IqSkillRequired", array_type("i32", IQ_SKILLS)).read(arm9);
    const auto groups =
        BinaryTable::find(data, "arm9", "IqSkillRestrictionGroup", array_type("i16", IQ_SKILLS)).read(arm9);
    std::vector<IqSkill> skills(IQ_SKILLS);
    for (size_t i = 0; i < IQ_SKILLS; ++i) {
        skills[i] = {static_cast<int32_t>(required[i]), static_cast<int16_t>(groups[i])};
    }
    return skills;
}

void HardcodedIq::set_iq_skills(const std::vector<IqSkill>& skills, std::vector<uint8_t>& arm9,
                                const Pmd2Data& data) {
    const BinaryTable required = BinaryTable::find(data, "arm9", "IqSkillRequired", array_type("i32", IQ_SKILLS));
    const BinaryTable groups = BinaryTable::find(data, "arm9", "IqSkillRestrictionGroup", array_type("i16", IQ_SKILLS));
    std::vector<long long> required_values;
    std::vector<long long> group_values;
    // Both value lists come from the same skills in the same order, so entry i of each still
    // belongs to skill i.
    for (const IqSkill& skill : skills) {
        required_values.push_back(skill.iq_required);
        group_values.push_back(skill.restriction_group);
    }
    // Both checks run before either write, so if the restriction groups are refused, the
    // requirements are not left half-updated.
    required.check(required_values, arm9);
    groups.check(group_values, arm9);
    required.write(required_values, arm9);
    groups.write(group_values, arm9);
}

// Each use defines a getter that reads one value of the named binary, block and element type and
// narrows it to result, plus a setter that passes the long long on to write_table_value.
#define LX_IQ_VALUE(getter, setter, result, binary, block, type)                                                 \
    result HardcodedIq::getter(const std::vector<uint8_t>& bytes, const Pmd2Data& data) {                        \
        return static_cast<result>(read_table_value(bytes, data, binary, block, type));                          \
    }                                                                                                            \
    void HardcodedIq::setter(long long value, std::vector<uint8_t>& bytes, const Pmd2Data& data) {               \
        write_table_value(value, bytes, data, binary, block, type);                                              \
    }

LX_IQ_VALUE(get_min_iq_for_exclusive_move_user, set_min_iq_for_exclusive_move_user, uint16_t, "arm9",
            "MinIqExclusiveMoveUser", "u16")
LX_IQ_VALUE(get_min_iq_for_item_master, set_min_iq_for_item_master, uint16_t, "arm9", "MinIqItemMaster", "u16")
LX_IQ_VALUE(get_intimidator_chance, set_intimidator_chance, uint16_t, "overlay10", "IntimidatorChance", "u16")
LX_IQ_VALUE(get_wonder_gummi_gain, set_wonder_gummi_gain, uint8_t, "arm9", "WonderGummiIqGain", "u8")
LX_IQ_VALUE(get_juice_bar_nectar_gain, set_juice_bar_nectar_gain, uint8_t, "arm9", "JuiceBarNectarIqGain", "u8")
LX_IQ_VALUE(get_nectar_gain, set_nectar_gain, uint8_t, "overlay29", "NectarIqGain", "u8")

#undef LX_IQ_VALUE

const std::vector<IQGroupMember>& iq_group_members() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<IQGroupMember> members = {
        {IQGroup::A, "A"}, {IQGroup::B, "B"}, {IQGroup::C, "C"}, {IQGroup::D, "D"},
        {IQGroup::E, "E"}, {IQGroup::F, "F"}, {IQGroup::G, "G"}, {IQGroup::H, "H"},
        {IQGroup::I, "I"}, {IQGroup::J, "J"}, {IQGroup::INVALID, "Invalid"},
    };
    return members;
}

std::vector<std::vector<uint8_t>> IqGroupsSkills::read_uncompressed(const std::vector<uint8_t>& arm9,
                                                                    const Pmd2Data& data) {
    const auto values =
        BinaryTable::find(data, "arm9", "IqGroupSkills", array_type("u8", GROUPS * UNCOMPRESSED_PER_GROUP)).read(arm9);
    std::vector<std::vector<uint8_t>> groups(GROUPS);
    for (size_t g = 0; g < GROUPS; ++g) {
        for (size_t i = 0; i < UNCOMPRESSED_PER_GROUP; ++i) {
            const auto skill = static_cast<uint8_t>(values[g * UNCOMPRESSED_PER_GROUP + i]);
            // A 0 ends the group's list. Anything after it is ignored, and skill id 0 can never be
            // listed in this layout; a full group holds 25 ids.
            if (skill == 0) break;
            groups[g].push_back(skill);
        }
    }
    return groups;
}

// Each group owns 9 bytes, 72 bits, of the u8[99] block; bit n set means skill n belongs to the
// group.
std::vector<std::vector<uint8_t>> IqGroupsSkills::read_compressed(const std::vector<uint8_t>& arm9,
                                                                  const Pmd2Data& data) {
    const auto values = BinaryTable::find(data, "arm9", "CompressedIqGroupSkills",
                                          array_type("u8", GROUPS * COMPRESSED_BYTES_PER_GROUP))
                            .read(arm9);
    std::vector<std::vector<uint8_t>> groups(GROUPS);
    for (size_t g = 0; g < GROUPS; ++g) {
        // Bits are scanned from low to high, so ids come out in ascending order whatever order
        // they were written in.
        for (size_t bit = 0; bit < COMPRESSED_BYTES_PER_GROUP * 8; ++bit) {
            if ((values[g * COMPRESSED_BYTES_PER_GROUP + bit / 8] >> (bit % 8)) & 1) {
                groups[g].push_back(static_cast<uint8_t>(bit));
            }
        }
    }
    return groups;
}

void IqGroupsSkills::write_compressed(std::vector<uint8_t>& arm9, const std::vector<std::vector<uint8_t>>& groups,
                                      const Pmd2Data& data) {
    const BinaryTable table = BinaryTable::find(data, "arm9", "CompressedIqGroupSkills",
                                                array_type("u8", GROUPS * COMPRESSED_BYTES_PER_GROUP));
    if (groups.size() != GROUPS) {
        throw Error("The IQ groups need " + std::to_string(GROUPS) + " lists, not " + std::to_string(groups.size()) +
                    ".");
    }
    // Starts from all-zero bytes, so every group is rewritten in full: an empty list clears the
    // group, and a duplicate id just sets the same bit again.
    std::vector<long long> values(GROUPS * COMPRESSED_BYTES_PER_GROUP, 0);
    constexpr size_t BITS = COMPRESSED_BYTES_PER_GROUP * 8;
    for (size_t g = 0; g < GROUPS; ++g) {
        for (uint8_t skill : groups[g]) {
            // Ids 0 to 71 fit. The throw comes before table.write, so arm9 stays untouched even if
            // earlier groups were already packed.
            if (skill >= BITS) {
                throw OverflowError("The IQ skill " + std::to_string(skill) + " has no place in a group.", 0,
                                    BITS - 1);
            }
            // For example, skill 13 sets bit 5 (13 % 8) of the group's byte 1 (13 / 8), which is
            // 0x20.
            values[g * COMPRESSED_BYTES_PER_GROUP + skill / 8] |= 1 << (skill % 8);
        }
    }
    table.write(values, arm9);
}

}  // namespace lanternox_files
