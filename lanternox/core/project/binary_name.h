#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lanternox {

// The game binaries the editors change. Each is named by its section in the static game data,
// which is also its text form; the debugging form ("BinaryName.ARM9") is what logs show.
class BinaryName {
public:
    enum Value { ARM9, OVERLAY_00, OVERLAY_09, OVERLAY_10, OVERLAY_11, OVERLAY_13, OVERLAY_29 };
    static constexpr std::array<Value, 7> ALL = {ARM9,       OVERLAY_00, OVERLAY_09, OVERLAY_10,
                                                 OVERLAY_11, OVERLAY_13, OVERLAY_29};

    constexpr BinaryName(Value v) : value(v) {}
    constexpr operator Value() const { return value; }

    // The section name: "arm9", "overlay0" ... "overlay29".
    const char* xml_name() const;
    std::string to_string() const { return xml_name(); }
    std::string debug_string() const;

    static std::optional<BinaryName> from_xml_name(std::string_view name);

    Value value;
};

}  // namespace lanternox
