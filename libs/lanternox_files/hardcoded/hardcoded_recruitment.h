#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// The recruitment list of overlay 11: three parallel lists giving per entry a species (block
// RecruitmentTableSpecies, u16 md indices), a level (RecruitmentTableLevels, u16) and the dungeon
// where it is recruited (RecruitmentTableLocations, u8). The lists may differ in length; an
// editor shows as many entries as the shortest has. Setters refuse a list of another length than
// their block's before writing.
struct HardcodedRecruitmentTables {
    static std::vector<uint16_t> get_monster_species_list(const std::vector<uint8_t>& overlay11, const Pmd2Data& data);
    static void set_monster_species_list(const std::vector<uint16_t>& values, std::vector<uint8_t>& overlay11,
                                         const Pmd2Data& data);
    static std::vector<uint16_t> get_monster_levels_list(const std::vector<uint8_t>& overlay11, const Pmd2Data& data);
    static void set_monster_levels_list(const std::vector<uint16_t>& values, std::vector<uint8_t>& overlay11,
                                        const Pmd2Data& data);
    static std::vector<uint8_t> get_monster_locations_list(const std::vector<uint8_t>& overlay11, const Pmd2Data& data);
    static void set_monster_locations_list(const std::vector<uint8_t>& values, std::vector<uint8_t>& overlay11,
                                           const Pmd2Data& data);
    // The three setters' checks together: lets a caller refuse all three lists before the first write.
    static void check_lists(const std::vector<uint16_t>& species, const std::vector<uint16_t>& levels,
                            const std::vector<uint8_t>& locations, const std::vector<uint8_t>& overlay11,
                            const Pmd2Data& data);
};

}  // namespace lanternox_files
