#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/patch/patch_category.h"

namespace lanternox_files {

// A word that tells whether the patch is applied: it holds `applied` once the patch is in.
struct PatchMarker {
    std::string binary;  // "arm9", "overlay29" ...
    uint32_t offset = 0;
    uint32_t original = 0;
    uint32_t applied = 0;
};

// One piece of code the patch writes: assembled from `source` (or taken as `blob`) at the binary's
// load address plus `offset`, and written there. It must end inside the binary and, when a size
// limit is given, fit in it.
struct PatchHunk {
    std::string binary;
    uint32_t offset = 0;
    std::optional<uint32_t> max_size{};
    std::string source{};                        // assembly source, when not a blob
    std::optional<std::vector<uint8_t>> blob{};  // raw bytes written unchanged
    std::string origin{};                        // where the source comes from, for messages
};

struct PatchEdition {
    std::vector<PatchMarker> markers;
    std::vector<PatchHunk> hunks;
};

// Everything the engine knows of one patch, built-in or from a package.
struct PatchDefinition {
    std::string name;
    std::string author;
    std::string description;
    PatchCategory category = PatchCategory::OTHER;
    std::vector<std::string> depends_on;  // in the order they are applied
    std::optional<std::vector<int>> expected_removal{};  // set for a deprecated patch
    std::map<std::string, PatchEdition> editions{};    // by edition id ("LX_NA" ...)
    // Further files the sources may include, by plain name (a package's other entries).
    std::map<std::string, std::string> includes{};
};

}  // namespace lanternox_files
