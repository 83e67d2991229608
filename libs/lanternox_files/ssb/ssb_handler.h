#pragma once

#include <memory>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/ssb/ssb.h"

namespace lanternox_files {

// Compiled scripts (SCRIPT/<map>/*.ssb). Both directions need the option `static_data`: the file
// stores opcode ids, and the static script data's opcode table names them and gives their
// parameter counts. A file naming an opcode the table lacks, or with the wrong number of
// parameters, is refused rather than read half-understood.
class SsbHandler : public TypedHandler<Ssb> {
public:
    const char* name() const override { return "SSB"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // A new, empty script: one generic routine that only ends (when the static data knows the
    // opcode "End"; else without operations), no texts, no position marks.
    static std::shared_ptr<Ssb> create(const std::shared_ptr<const Pmd2Data>& static_data);
};

namespace FileType {
extern const SsbHandler SSB;
}

}  // namespace lanternox_files
