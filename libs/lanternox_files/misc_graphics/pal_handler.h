#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/misc_graphics/pal.h"

namespace lanternox_files {

// Palette lists (*.pal).
class PalHandler : public TypedHandler<Pal> {
public:
    const char* name() const override { return "PAL"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for no palettes, more than 256, palettes of different lengths or of 0 or more
    // than 256 colours.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const PalHandler PAL;
}

}  // namespace lanternox_files
