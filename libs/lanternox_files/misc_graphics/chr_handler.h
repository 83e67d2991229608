#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/misc_graphics/chr.h"

namespace lanternox_files {

// CHR images (*.chr).
class ChrHandler : public TypedHandler<Chr> {
public:
    const char* name() const override { return "CHR"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for sides that are not multiples of 8 within 8..1024 or pixels that do not match.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ChrHandler CHR;
}

}  // namespace lanternox_files
