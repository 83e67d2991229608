// The special episodes' player characters of ARM9 (block SpecialEpisodePcs, u16[50]): five
// characters of ten u16 each.
#include "lanternox_files/hardcoded/binary_table.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"

namespace lanternox_files {

namespace {

// Number of u16 values per character; the block's 50 values give five characters.
constexpr size_t SPECIAL_PC_FIELDS = 10;

BinaryTable special_pcs_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "SpecialEpisodePcs", "u16[50]");
}

}  // namespace

std::vector<SpecialEpisodePc> HardcodedDefaultStarters::get_special_episode_pcs(const std::vector<uint8_t>& arm9,
                                                                              const Pmd2Data& data) {
    const std::vector<long long> values = special_pcs_table(data).read(arm9);
    std::vector<SpecialEpisodePc> pcs;
    // Steps ten values at a time and drops trailing values that do not fill a whole character.
    for (size_t i = 0; i + SPECIAL_PC_FIELDS <= values.size(); i += SPECIAL_PC_FIELDS) {
        auto at = [&](size_t field) { return static_cast<uint16_t>(values[i + field]); };
        // Fields map in order onto the struct's members. Field 6 is a flag, so any nonzero value
        // reads as true.
        pcs.push_back({at(0), at(1), at(2), at(3), at(4), at(5), at(6) != 0, at(7), at(8), at(9)});
    }
    return pcs;
}

void HardcodedDefaultStarters::set_special_episode_pcs(const std::vector<SpecialEpisodePc>& pcs,
                                                       std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    std::vector<long long> values;
    values.reserve(pcs.size() * SPECIAL_PC_FIELDS);
    for (const SpecialEpisodePc& pc : pcs) {
        // Field order mirrors the reader. The flag is written back as 1 or 0, so any other nonzero
        // value read earlier comes back as 1.
        values.insert(values.end(), {pc.poke_id, pc.joined_at, pc.move1, pc.move2, pc.move3, pc.move4,
                                     pc.do_not_fix_entire_moveset ? 1 : 0, pc.level, pc.iq, pc.fixed_hp});
    }
    special_pcs_table(data).write(values, arm9);
}

}  // namespace lanternox_files
