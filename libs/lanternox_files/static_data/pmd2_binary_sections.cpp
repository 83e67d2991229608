/*
 * Resolves a section name to its binary; an unknown name throws lanternox_files::Error quoting the
 * name, unlike find().
 */
#include "lanternox_files/static_data/pmd2_binary_sections.h"

#include <string>

namespace lanternox_files {

const Pmd2Binary& Pmd2BinarySections::get(std::string_view name) const {
    if (const Pmd2Binary* binary = sections.find(name)) return *binary;
    throw Error("The static data has no binary section '" + std::string(name) + "'.");
}

}  // namespace lanternox_files
