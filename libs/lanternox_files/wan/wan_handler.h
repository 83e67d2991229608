#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/wan/wan.h"

namespace lanternox_files {

// WAN sprites. Reading checks every cross-reference (meta-frames to images and palettes, frames
// to meta-frames, animations to frames), so a model read from a file always renders.
class WanHandler : public TypedHandler<Wan> {
public:
    const char* name() const override { return "WAN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a model that cannot be written consistently (wrong palette or pixel counts,
    // indices past their lists, more than eight animations in a group).
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const WanHandler WAN;
}

}  // namespace lanternox_files
