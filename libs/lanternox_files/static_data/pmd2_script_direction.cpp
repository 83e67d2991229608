/*
 * Gives a direction its translated display name through the i18n lookup.
 */
#include "lanternox_files/static_data/pmd2_script_direction.h"

#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

std::string Pmd2ScriptDirection::print_name() const {
    return _(name);
}

}  // namespace lanternox_files
