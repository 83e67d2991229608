#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/ssa/ssa.h"

namespace lanternox_files {

// Scene files of the script folder: enter (.sse), acting (.ssa) and sub (.sss) scenes share one
// format. Option `static_data` (optional) resolves kind, routine and direction ids to records of
// its script data; without it the scene holds stand-in records and still writes back unchanged.
class SsaHandler : public TypedHandler<Ssa> {
public:
    const char* name() const override { return "SSA"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for a scene with more sectors, events or entities than the counts hold.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const SsaHandler SSA;
}

}  // namespace lanternox_files
