#pragma once

#include "lanternox_files/bgp/bgp.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// Static background pictures (*.bgp anywhere in the ROM).
class BgpHandler : public TypedHandler<Bgp> {
public:
    const char* name() const override { return "BGP"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a model that breaks the layout (palettes, more than 1024 tiles, a tile map
    // not of 32 x 24 entries, a colour above 15).
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const BgpHandler BGP;
}

}  // namespace lanternox_files
