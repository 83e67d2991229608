#pragma once

#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// The map background list (MAP_BG/bg_list.dat).
class BgListHandler : public TypedHandler<BgList> {
public:
    using Entry = BgListEntry;
    const char* name() const override { return "BG_LIST"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for an invalid name.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
    // The entry type of `level`.
    static Entry get_entry_model_cls() { return {}; }
};

namespace FileType {
extern const BgListHandler BG_LIST_DAT;
}

}  // namespace lanternox_files
