/*
 * Finds the folder holding debugger.glade: a "ssb_debugger" folder beside the running executable
 * when one holds the file, otherwise the source folder given by LX_SSB_DEBUGGER_SOURCE_DIR.
 */
#include "ssb_debugger/paths.h"

#include <system_error>

namespace ssb_debugger {

namespace {

std::filesystem::path installed_dir() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    auto beside = exe.parent_path() / "ssb_debugger";
    // Requires the layout file, so a folder without it is not used; an error here also gives
    // empty.
    return std::filesystem::exists(beside / "debugger.glade", error) ? beside : std::filesystem::path();
}

}  // namespace

std::filesystem::path get_debugger_package_dir() {
    auto installed = installed_dir();
    return installed.empty() ? std::filesystem::path(LX_SSB_DEBUGGER_SOURCE_DIR) : installed;
}

std::filesystem::path get_debugger_data_dir() {
    return get_debugger_package_dir() / "data";
}

}  // namespace ssb_debugger
