#pragma once

#include "lanternox_files/bpa/bpa.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// Animated tiles of map backgrounds (MAP_BG/*.bpa).
class BpaHandler : public TypedHandler<Bpa> {
public:
    using FrameInfo = BpaFrameInfo;
    const char* name() const override { return "BPA"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error when the tile count does not match tiles x frames or a colour is above 15.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
    // A new, empty BPA: no tiles, no frames.
    std::shared_ptr<Bpa> new_model() const { return std::make_shared<Bpa>(); }
    // The record type of `frame_info`.
    static FrameInfo get_frame_info_model_cls() { return {}; }
};

namespace FileType {
extern const BpaHandler BPA;
}

}  // namespace lanternox_files
