#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// The ROM path of the dungeon interruptions.
inline constexpr const char* INTER_D_PATH = "BALANCE/inter_d.bin";

// The check an interruption makes before it happens; parameters by kind: Always (0, 0), flag set
// or not set (flag id, 0), the scenario comparisons (scenario, level).
enum class InterDEntryType : uint8_t {
    ALWAYS = 0,
    FLAG_NOT_SET = 1,
    FLAG_SET = 2,
    SCENARIO_EQUALS = 3,
    SCENARIO_BELOW_OR_EQUAL = 4,
    SCENARIO_GREATER_OR_EQUAL = 5,
};

// A member of InterDEntryType as lists show it: the number files store and what it checks.
struct InterDEntryTypeMember {
    InterDEntryType type;
    int value;
    const char* explanation;
};

// Every member, in order.
const std::vector<InterDEntryTypeMember>& inter_d_entry_types();
// The member of a number; none for a number no member has.
std::optional<InterDEntryTypeMember> inter_d_entry_type_of(int value);
// The member of a type.
const InterDEntryTypeMember& inter_d_entry_type_member(InterDEntryType type);

// One interruption: entering `floor` leaves the dungeon as if it was finished, when the check holds.
struct InterDEntry {
    uint8_t floor = 0;
    InterDEntryType ent_type = InterDEntryType::ALWAYS;
    uint16_t game_var_id = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    bool continue_music = false;

    friend bool operator==(const InterDEntry&, const InterDEntry&) = default;
};

// The interruptions of every dungeon, indexed by dungeon id.
class InterD : public Model {
public:
    std::vector<std::vector<InterDEntry>> list_dungeons;

    std::string to_string() const override {
        return "InterD(" + std::to_string(list_dungeons.size()) + " dungeons)";
    }
    std::unique_ptr<Model> clone() const override { return std::make_unique<InterD>(*this); }
    friend bool operator==(const InterD& a, const InterD& b) { return a.list_dungeons == b.list_dungeons; }
};

// Reads and writes the dungeon interruptions. Takes no options.
class InterDHandler : public TypedHandler<InterD> {
public:
    const char* name() const override { return "INTER_D"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for more than 65535 dungeons or entries in one dungeon.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const InterDHandler INTER_D;
}

}  // namespace lanternox_files
