/*
 * Keeps the debugger's loaded scripts in the project's file cache by converting between script
 * bytes and SsbLoadedFile objects. Reading parses the bytes as an SSB script with the static data,
 * then wraps it with the filename and project file manager and records a hash of the bytes.
 * Writing serializes the wrapped script model with the same static data. create makes an empty
 * script and passes its bytes through this same handler instance.
 */
#include "lanternox/core/ssb_debugger/ssb_loaded_file_handler.h"

#include <stdexcept>

#include "lanternox_files/ssb/ssb_handler.h"
#include "ssb_debugger/ssb_file_manager.h"

namespace lanternox {

const SsbLoadedFileHandler& SsbLoadedFileHandler::instance() {
    static const SsbLoadedFileHandler handler;
    return handler;
}

std::shared_ptr<lanternox_files::Model> SsbLoadedFileHandler::deserialize_model(
    std::span<const uint8_t> data, const lanternox_files::HandlerOptions& options) const {
    // All three options are dereferenced below, so a missing one is reported here rather than
    // failing later.
    if (!options.filename || !options.static_data || !options.project_fm) {
        throw std::invalid_argument("Loaded scripts need the options filename, static_data and project_fm.");
    }
    // The new file starts with no SsbFileManager attached, only an empty weak pointer.
    auto loaded = std::make_shared<ssb_debugger::SsbLoadedFile>(
        *options.filename, lanternox_files::FileType::SSB.deserialize(data, {.static_data = options.static_data}),
        std::weak_ptr<ssb_debugger::SsbFileManager>(), *options.project_fm);
    // The hash is taken over the input bytes as given, not over a re-serialized model.
    loaded->rosc.ssb_hash = ssb_debugger::SsbFileManager::hash(data);
    return loaded;
}

std::vector<uint8_t> SsbLoadedFileHandler::serialize_model(const lanternox_files::Model& model,
                                                           const lanternox_files::HandlerOptions& options) const {
    // A model of any other type makes this reference cast throw std::bad_cast.
    const auto& loaded = dynamic_cast<const ssb_debugger::SsbLoadedFile&>(model);
    if (!loaded.ssb_model) throw std::invalid_argument("The loaded script " + loaded.filename + " holds no script.");
    return lanternox_files::FileType::SSB.serialize(*loaded.ssb_model, {.static_data = options.static_data});
}

std::shared_ptr<ssb_debugger::SsbLoadedFile> SsbLoadedFileHandler::create(
    const std::string& filename, std::shared_ptr<const lanternox_files::Pmd2Data> static_data,
    const lanternox_files::ProjectFileManager& project_fm) {
    const lanternox_files::HandlerOptions options{.static_data = static_data};
    // static_data is copied into options and used here first; it is moved only in the last call
    // below.
    auto bytes = lanternox_files::FileType::SSB.serialize(*lanternox_files::SsbHandler::create(static_data), options);
    return instance().deserialize(
        bytes, {.static_data = std::move(static_data), .filename = filename, .project_fm = project_fm});
}

}  // namespace lanternox
