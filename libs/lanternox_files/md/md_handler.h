#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_properties.h"

namespace lanternox_files {

class MdHandler : public TypedHandler<Md> {
public:
    const char* name() const override { return "MD"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // The process-wide counts by which entries are read; the project changes them after a ROM
    // load (main thread only).
    MdProperties& properties() const;
};

namespace FileType {
extern const MdHandler MD;
}

}  // namespace lanternox_files
