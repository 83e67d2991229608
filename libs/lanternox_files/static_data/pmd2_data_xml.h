#pragma once

#include <string_view>

namespace lanternox_files {

// The static data file (libs/lanternox_files/data/pmd2data.xml) as compiled into the library,
// so the program never looks for it on disk.
std::string_view pmd2_data_xml();

}  // namespace lanternox_files
