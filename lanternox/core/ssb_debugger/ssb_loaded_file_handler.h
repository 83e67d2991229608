#pragma once

#include <memory>
#include <string>

#include "lanternox_files/core/handler.h"
#include "ssb_debugger/ssb_loaded_file.h"

namespace lanternox {

// Keeps a compiled script in the project's file cache as the debugger's loaded file. Options:
// `filename` (the script's ROM path), `static_data` and `project_fm`; the project keeps them with
// the cached file and passes them again on save.
class SsbLoadedFileHandler : public lanternox_files::TypedHandler<ssb_debugger::SsbLoadedFile> {
public:
    // The one instance, as the project's cache needs a handler object.
    static const SsbLoadedFileHandler& instance();

    const char* name() const override { return "SsbLoadedFileHandler"; }
    // A script read with the static data, its hash taken from `data`. Without `filename`,
    // `static_data` or `project_fm` it throws std::invalid_argument.
    std::shared_ptr<lanternox_files::Model> deserialize_model(
        std::span<const uint8_t> data, const lanternox_files::HandlerOptions& options) const override;
    // The bytes of the loaded file's script model.
    std::vector<uint8_t> serialize_model(const lanternox_files::Model& model,
                                         const lanternox_files::HandlerOptions& options) const override;

    // An empty script, read back from its bytes as deserialize would.
    static std::shared_ptr<ssb_debugger::SsbLoadedFile> create(
        const std::string& filename, std::shared_ptr<const lanternox_files::Pmd2Data> static_data,
        const lanternox_files::ProjectFileManager& project_fm);
};

}  // namespace lanternox
