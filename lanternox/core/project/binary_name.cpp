/*
 * Maps each BinaryName value to its section name and its enumerator name through one table indexed
 * by the enum value, and finds a value from its section name by scanning ALL.
 */
#include "lanternox/core/project/binary_name.h"

namespace lanternox {

namespace {

struct BinaryNameInfo {
    const char* xml_name;
    const char* enumerator;
};

// Row i belongs to enum value i, so the rows must stay in the enum's order: OVERLAY_10 is value 3
// and reads row 3, "overlay10".
constexpr std::array<BinaryNameInfo, BinaryName::ALL.size()> INFO = {{
    {"arm9", "ARM9"},
    {"overlay0", "OVERLAY_00"},
    {"overlay9", "OVERLAY_09"},
    {"overlay10", "OVERLAY_10"},
    {"overlay11", "OVERLAY_11"},
    {"overlay13", "OVERLAY_13"},
    {"overlay29", "OVERLAY_29"},
}};

}  // namespace

const char* BinaryName::xml_name() const {
    return INFO.at(value).xml_name;
}

std::string BinaryName::debug_string() const {
    return std::string("BinaryName.") + INFO.at(value).enumerator;
}

// An exact, case-sensitive match: "overlay9" gives OVERLAY_09, while "overlay09" or "ARM9" gives
// nullopt.
std::optional<BinaryName> BinaryName::from_xml_name(std::string_view name) {
    for (Value v : ALL) {
        if (name == INFO.at(v).xml_name) return BinaryName(v);
    }
    return std::nullopt;
}

}  // namespace lanternox
