/*
 * Maps an md index to its base index, its gender form and whether it counts as a species.
 */
#include "lanternox_files/md/md_properties.h"

namespace lanternox_files {

MdSlot md_slot(size_t md_index, const MdProperties& properties) {
    const size_t n = properties.num_entities;
    MdSlot slot;
    if (md_index < n) {
        slot.md_index_base = md_index;
        slot.form = MdForm::FIRST;
    } else if (n > 0 && md_index - n < n) {
        slot.md_index_base = md_index - n;
        slot.form = MdForm::SECOND;
    } else {
        slot.md_index_base = md_index;
        slot.form = MdForm::UNPAIRED;
    }
    // Entry 0 is a placeholder of the game, never a species.
    slot.is_species =
        slot.form != MdForm::UNPAIRED && slot.md_index_base > 0 && slot.md_index_base < properties.max_possible;
    return slot;
}

}  // namespace lanternox_files
