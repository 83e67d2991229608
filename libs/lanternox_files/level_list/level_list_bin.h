#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/sir0/sir0_serializable.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace lanternox_files {

// The ROM path of the level list.
inline constexpr const char* LEVEL_LIST = "BALANCE/level_list.bin";

// The ground levels of the game (BALANCE/level_list.bin, wrapped in SIR0). A level's `id` is its
// position in the list.
class LevelListBin : public Sir0Serializable {
public:
    std::vector<Pmd2ScriptLevel> list;

    static std::shared_ptr<LevelListBin> sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer);
    // Throws Error for a level whose name is empty, longer than 255 bytes or holds a NUL.
    Sir0Parts sir0_serialize_parts() const override;

    std::string to_string() const override { return "LevelListBin(" + std::to_string(list.size()) + " levels)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<LevelListBin>(*this); }
    friend bool operator==(const LevelListBin& a, const LevelListBin& b) { return a.list == b.list; }
};

}  // namespace lanternox_files
