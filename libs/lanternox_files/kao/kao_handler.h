#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/kao/kao.h"

namespace lanternox_files {

// The portrait file (FONT/kaomado.kao).
class KaoHandler : public TypedHandler<Kao> {
public:
    const char* name() const override { return "KAO"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a model with more than KAO_MAX_ENTRIES entries.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const KaoHandler KAO;
}

}  // namespace lanternox_files
