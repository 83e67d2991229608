#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/sir0/sir0_serializable.h"
#include "lanternox_files/static_data/pmd2_script_entity.h"

namespace lanternox_files {

// The ROM path of the actor list.
inline constexpr const char* ACTOR_LIST_PATH = "BALANCE/actor_list.bin";

// The script actors of the game (BALANCE/actor_list.bin, wrapped in SIR0), in the order scenes
// refer to them. Names are kept as UTF-8, so any text the editor accepts can be saved.
class ActorListBin : public Sir0Serializable {
public:
    std::vector<Pmd2ScriptEntity> list;

    static std::shared_ptr<ActorListBin> sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer);
    // Throws Error for more than 65535 actors or a name longer than 65535 bytes.
    Sir0Parts sir0_serialize_parts() const override;

    std::string to_string() const override { return "ActorListBin(" + std::to_string(list.size()) + " actors)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<ActorListBin>(*this); }
    friend bool operator==(const ActorListBin& a, const ActorListBin& b) { return a.list == b.list; }
};

}  // namespace lanternox_files
