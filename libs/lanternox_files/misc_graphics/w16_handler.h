#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/misc_graphics/w16.h"

namespace lanternox_files {

// W16 image collections (*.w16).
class W16Handler : public TypedHandler<W16> {
public:
    const char* name() const override { return "W16"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for more than 65535 images or an image that breaks its limits.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const W16Handler W16;
}

}  // namespace lanternox_files
