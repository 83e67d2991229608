#pragma once

#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// Map background palettes (MAP_BG/*.bpl).
class BplHandler : public TypedHandler<Bpl> {
public:
    using AnimationDescription = BplAnimationDescription;
    const char* name() const override { return "BPL"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a model that breaks the layout (not 16 palettes of 48 values, more than 16
    // descriptions, frames not of 45 values).
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
    // The record type of `animation_descriptions`.
    static AnimationDescription get_animation_description_model_cls() { return {}; }
};

namespace FileType {
extern const BplHandler BPL;
}

}  // namespace lanternox_files
