/*
 * Passes script loading and saving on to the host's control context, handing itself over as a
 * shared pointer. It also fingerprints raw script bytes with GLib's SHA-256.
 */
#include "ssb_debugger/ssb_file_manager.h"

#include <glib.h>

#include "ssb_debugger/abstract_debugger_control_context.h"
#include "ssb_debugger/ssb_loaded_file.h"

namespace ssb_debugger {

SsbFileManager::SsbFileManager(AbstractDebuggerControlContext& context_) : context(context_) {}

std::shared_ptr<SsbLoadedFile> SsbFileManager::get(const std::string& filename) {
    // shared_from_this needs the manager to be owned by a std::shared_ptr already; otherwise it
    // throws std::bad_weak_ptr.
    return context.get_ssb(filename, shared_from_this());
}

void SsbFileManager::save(const std::string& filename, std::shared_ptr<lanternox_files::Ssb> ssb_model) {
    context.save_ssb(filename, std::move(ssb_model), shared_from_this());
}

std::string SsbFileManager::hash(std::span<const uint8_t> data) {
    // GLib returns a newly allocated hexadecimal string, which is copied into the result before
    // g_free releases it.
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data.data(), data.size());
    std::string result(digest);
    g_free(digest);
    return result;
}

}  // namespace ssb_debugger
