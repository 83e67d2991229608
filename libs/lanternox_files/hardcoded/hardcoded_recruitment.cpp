/*
 * Reads and writes the three parallel recruitment lists of overlay 11, each in its own block.
 * Getters narrow the block's long long values to the list's element type, and setters widen a
 * typed list back before writing. check_lists runs all three blocks' checks without writing, so a
 * caller can validate every list before calling any setter.
 */
#include "lanternox_files/hardcoded/hardcoded_recruitment.h"

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// The game's lists differ in length: the locations list is a few entries longer.
constexpr const char* RECRUIT_SPECIES = "RecruitmentTableSpecies";
// Species and levels are both u16[616], while locations is u8[620], so indices 616 to 619 exist
// only in the locations list.
constexpr const char* RECRUIT_LEVELS = "RecruitmentTableLevels";
constexpr const char* RECRUIT_LOCATIONS = "RecruitmentTableLocations";
constexpr const char* SPECIES_TYPE = "u16[616]";
constexpr const char* LEVELS_TYPE = "u16[616]";
constexpr const char* LOCATIONS_TYPE = "u8[620]";

// All three lists live in overlay11; only the block name and the type string differ.
BinaryTable recruitment_table(const Pmd2Data& data, const char* block, const char* type) {
    return BinaryTable::find(data, "overlay11", block, type);
}

// Narrows each value with static_cast to T, which is uint16_t for species and levels and uint8_t
// for locations.
template <typename T>
std::vector<T> read_recruitment_list(const BinaryTable& table, const std::vector<uint8_t>& bytes) {
    std::vector<T> values;
    for (long long value : table.read(bytes)) values.push_back(static_cast<T>(value));
    return values;
}

// Widening from uint8_t or uint16_t to long long keeps every value exactly.
template <typename T>
std::vector<long long> widen_recruitment_list(const std::vector<T>& values) {
    return std::vector<long long>(values.begin(), values.end());
}

}  // namespace

std::vector<uint16_t> HardcodedRecruitmentTables::get_monster_species_list(const std::vector<uint8_t>& overlay11,
                                                                           const Pmd2Data& data) {
    return read_recruitment_list<uint16_t>(recruitment_table(data, RECRUIT_SPECIES, SPECIES_TYPE), overlay11);
}

// Each setter writes its block alone. A caller changing all three lists calls check_lists first,
// so that a refused later list does not follow an earlier one that was already written.
void HardcodedRecruitmentTables::set_monster_species_list(const std::vector<uint16_t>& values,
                                                          std::vector<uint8_t>& overlay11, const Pmd2Data& data) {
    recruitment_table(data, RECRUIT_SPECIES, SPECIES_TYPE).write(widen_recruitment_list(values), overlay11);
}

std::vector<uint16_t> HardcodedRecruitmentTables::get_monster_levels_list(const std::vector<uint8_t>& overlay11,
                                                                          const Pmd2Data& data) {
    return read_recruitment_list<uint16_t>(recruitment_table(data, RECRUIT_LEVELS, LEVELS_TYPE), overlay11);
}

void HardcodedRecruitmentTables::set_monster_levels_list(const std::vector<uint16_t>& values,
                                                         std::vector<uint8_t>& overlay11, const Pmd2Data& data) {
    recruitment_table(data, RECRUIT_LEVELS, LEVELS_TYPE).write(widen_recruitment_list(values), overlay11);
}

std::vector<uint8_t> HardcodedRecruitmentTables::get_monster_locations_list(const std::vector<uint8_t>& overlay11,
                                                                            const Pmd2Data& data) {
    return read_recruitment_list<uint8_t>(recruitment_table(data, RECRUIT_LOCATIONS, LOCATIONS_TYPE), overlay11);
}

void HardcodedRecruitmentTables::set_monster_locations_list(const std::vector<uint8_t>& values,
                                                            std::vector<uint8_t>& overlay11, const Pmd2Data& data) {
    recruitment_table(data, RECRUIT_LOCATIONS, LOCATIONS_TYPE).write(widen_recruitment_list(values), overlay11);
}

// Only checks and never writes. The order is species, then levels, then locations, and it stops at
// the first refusal, so the lists after that one go unchecked.
void HardcodedRecruitmentTables::check_lists(const std::vector<uint16_t>& species, const std::vector<uint16_t>& levels,
                                             const std::vector<uint8_t>& locations,
                                             const std::vector<uint8_t>& overlay11, const Pmd2Data& data) {
    recruitment_table(data, RECRUIT_SPECIES, SPECIES_TYPE).check(widen_recruitment_list(species), overlay11);
    recruitment_table(data, RECRUIT_LEVELS, LEVELS_TYPE).check(widen_recruitment_list(levels), overlay11);
    recruitment_table(data, RECRUIT_LOCATIONS, LOCATIONS_TYPE).check(widen_recruitment_list(locations), overlay11);
}

}  // namespace lanternox_files
