#pragma once

#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// Map background tiles and chunks (MAP_BG/*.bpc).
class BpcHandler : public TypedHandler<Bpc> {
public:
    const char* name() const override { return "BPC"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a model that breaks the layout: not 1 or 2 layers, counts that do not
    // match the lists, a tile 0 that is not blank, a colour above 15.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const BpcHandler BPC;
}

}  // namespace lanternox_files
