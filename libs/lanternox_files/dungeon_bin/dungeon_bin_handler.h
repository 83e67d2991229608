#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"

namespace lanternox_files {

// DUNGEON/dungeon.bin. The options (static data) are kept in the model and given to the member
// handlers when members are read and written.
class DungeonBinHandler : public TypedHandler<DungeonBinPack> {
public:
    const char* name() const override { return "DUNGEON_BIN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const DungeonBinHandler DUNGEON_BIN;
}

}  // namespace lanternox_files
