#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A named range of the big string file: the strings from `begin` up to, not including, `end`.
// The same range in every language's file.
struct Pmd2StringBlock {
    std::string name;            // the key the string types use ("Item Names")
    std::string name_localized;  // the name shown to the user
    uint32_t begin = 0;
    uint32_t end = 0;

    uint32_t size() const { return end - begin; }
};

}  // namespace lanternox_files
