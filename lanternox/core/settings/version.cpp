/*
 * Chooses the version text from where the program runs: a development checkout first, then an
 * installed build, then "unknown".
 */
#include "lanternox/core/settings/version.h"

#include <filesystem>
#include <system_error>

#include "lanternox/core/settings/app_paths.h"

namespace lanternox {

std::string version(VersionOptions options) {
    if (!options.ignore_dev) {
        std::error_code error;
        // Filesystem errors leave the checkout test false and fall through.
        auto checkout = std::filesystem::absolute(data_dir() / ".." / "..", error);
        if (!error && std::filesystem::exists(checkout / ".git", error)) return "dev";
    }
#ifdef LANTERNOX_VERSION
    if (runs_installed()) return LANTERNOX_VERSION;
#endif
    return "unknown";
}

}  // namespace lanternox
