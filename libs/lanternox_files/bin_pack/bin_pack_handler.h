/*
 * Registers the bin pack format: BinPackHandler reads and writes BinPack models, and
 * FileType::BIN_PACK is its shared instance.
 */
#pragma once

#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

class BinPackHandler : public TypedHandler<BinPack> {
public:
    const char* name() const override { return "BIN_PACK"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const BinPackHandler BIN_PACK;
}

}  // namespace lanternox_files
