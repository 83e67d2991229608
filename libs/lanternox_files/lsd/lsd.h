#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// The extension of a map's acting-scene list, SCRIPT/<map>/<map in lower case>.lsd.
inline constexpr const char* LSD_EXT = ".lsd";
// The longest scene name a list holds.
inline constexpr size_t LSD_NAME_MAX = 8;

// Whether a scene name in a list may hold the byte `c`: printable ASCII (0x21 to 0x7E) other than
// '/', '.' and the backslash: no blanks, no control characters and nothing beyond ASCII.
bool lsd_name_char_allowed(char c);
// Whether a list can hold `name`: 1 to LSD_NAME_MAX bytes, each one allowed above. The list's
// reader and writer hold entries to this rule, and new scenes of every kind are named by it.
bool valid_lsd_name(std::string_view name);

// The acting scenes of a map, by name without extension, in the order the game numbers them.
class Lsd : public Model {
public:
    std::vector<std::string> entries;

    std::string to_string() const override { return "Lsd(" + std::to_string(entries.size()) + " entries)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Lsd>(*this); }
    friend bool operator==(const Lsd& a, const Lsd& b) { return a.entries == b.entries; }
};

// Reads and writes acting-scene lists. Takes no options.
class LsdHandler : public TypedHandler<Lsd> {
public:
    const char* name() const override { return "LSD"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for an entry that is empty, longer than LSD_NAME_MAX or not printable ASCII.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
    // A new, empty list.
    std::shared_ptr<Lsd> create() const { return std::make_shared<Lsd>(); }
};

namespace FileType {
extern const LsdHandler LSD;
}

}  // namespace lanternox_files
