#pragma once

#include <cstddef>

namespace lanternox_files {

// The patch-dependent counts by which monster data entries are read (FileType::MD.properties()).
// The project sets both to 2048 when the ROM has the list-expansion patch, else to 600 and 554.
struct MdProperties {
    size_t num_entities = 600;  // entries of one gender form
    size_t max_possible = 554;  // monsters the game can use as species (md_index_base below it)
};

enum class MdForm {
    FIRST,     // md index below num_entities
    SECOND,    // md index in [num_entities, 2 * num_entities): second form of md index - num_entities
    UNPAIRED,  // md index at or past 2 * num_entities: stands alone
};

// What one md index means under the given counts.
struct MdSlot {
    size_t md_index_base = 0;  // md index of the first gender form (its own index when unpaired)
    MdForm form = MdForm::FIRST;
    bool is_species = false;  // 0 < md_index_base < max_possible and not unpaired
};

MdSlot md_slot(size_t md_index, const MdProperties& properties);

}  // namespace lanternox_files
