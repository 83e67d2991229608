/*
 * Appends a file extension to a path whose file name lacks it, comparing ASCII letters without
 * regard to case.
 */
#include "lanternox_files/core/paths.h"

#include <algorithm>

namespace lanternox_files {

namespace {

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string add_extension_if_missing(std::string_view path, std::string_view extension) {
    // A lone "." leaves an empty extension, and then the path comes back unchanged.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    std::string result(path);
    if (extension.empty()) return result;
    // Only the file name counts: a dot in a folder name ("dir.v2/out") is no extension.
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string suffix = "." + std::string(extension);
    // For "out.PNG" with "png", the suffix ".png" matches the name's last four characters, so
    // nothing is added; "out" becomes "out.png".
    bool has_it = name.size() >= suffix.size() &&
                  std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                             [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
    if (!has_it) result += suffix;
    return result;
}

}  // namespace lanternox_files
