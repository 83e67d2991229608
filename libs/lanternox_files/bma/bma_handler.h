#pragma once

#include "lanternox_files/bma/bma.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// Map background layouts (MAP_BG/*.bma).
class BmaHandler : public TypedHandler<Bma> {
public:
    const char* name() const override { return "BMA"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a model whose lists do not match its sizes and counts.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const BmaHandler BMA;
}

}  // namespace lanternox_files
