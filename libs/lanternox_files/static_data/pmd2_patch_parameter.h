#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lanternox_files {

enum class Pmd2PatchParameterType { INTEGER, STRING, SELECT };

// A value the user chooses when applying a patch. Values are kept as the data file writes them;
// INTEGER values are decimal or 0x-prefixed hexadecimal texts.
struct Pmd2PatchParameter {
    struct Option {
        std::string label;
        std::string value;
    };

    std::string name;
    std::string label;  // translatable
    Pmd2PatchParameterType type = Pmd2PatchParameterType::INTEGER;
    std::optional<std::string> default_value;
    std::vector<Option> options;  // SELECT only
};

}  // namespace lanternox_files
