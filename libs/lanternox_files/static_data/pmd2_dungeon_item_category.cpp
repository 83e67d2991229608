/*
 * Gives the category name passed through the _() translation lookup at each call.
 */
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

std::string Pmd2DungeonItemCategory::name_localized() const {
    return _(name);
}

}  // namespace lanternox_files
