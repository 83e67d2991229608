/*
 * Finds the program's folders by looking for lanternox.glade beside the executable: when it is
 * there, the executable's folder is the application folder, otherwise the source tree's folder
 * fixed at build time.
 */
#include "lanternox/core/settings/app_paths.h"

#include <system_error>

namespace lanternox {

namespace {

std::filesystem::path executable_dir() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path when /proc/self/exe cannot be read, which runs_installed takes as not
    // installed.
    return error ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path absolute_or_as_is(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

}  // namespace

bool runs_installed() {
    auto beside = executable_dir();
    std::error_code error;
    return !beside.empty() && std::filesystem::exists(beside / "lanternox.glade", error);
}

std::filesystem::path application_dir() {
    if (runs_installed()) return executable_dir();
    return LANTERNOX_SOURCE_APP_DIR;
}

std::filesystem::path data_dir() {
    return application_dir() / "data";
}

std::filesystem::path translations_dir() {
    auto in_data = data_dir() / "locale";
    std::error_code error;
    // The data folder's locale wins whenever it exists; when neither it nor the build copy
    // applies, it is returned anyway.
    if (std::filesystem::is_directory(in_data, error)) return absolute_or_as_is(in_data);
#ifdef LANTERNOX_BUILD_LOCALE_DIR
    // The source tree holds only the .po files; the build writes the catalogues beside itself.
    if (!runs_installed()) return LANTERNOX_BUILD_LOCALE_DIR;
#endif
    return absolute_or_as_is(in_data);
}

}  // namespace lanternox
