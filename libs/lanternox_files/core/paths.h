#pragma once

#include <string>
#include <string_view>

namespace lanternox_files {

// `path` with "." + `extension` appended unless its file name already ends with it (compared
// without case, so "out.PNG" is kept). `extension` may be given with or without its dot.
std::string add_extension_if_missing(std::string_view path, std::string_view extension);

}  // namespace lanternox_files
