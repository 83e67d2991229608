#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lanternox {

// The lower-case hexadecimal SHA-256 of `bytes`: what the approval of an archive is bound to.
std::string plugin_archive_digest(std::span<const uint8_t> bytes);

// Whether `entry_name` (a zip entry's name) is a safe relative path: not absolute, no drive or
// backslash, no empty, "." or ".." component, no control characters.
bool is_safe_plugin_entry_name(const std::string& entry_name);

// Extracts the zip archive in `bytes` into the existing folder `target`; `archive_name` only names
// it in errors. Refuses (PluginError, before anything is written) entries with unsafe names,
// symbolic links and archives that expand beyond a sane size. Returns the names of the files
// written, relative to `target`.
std::vector<std::string> extract_plugin_archive(std::span<const uint8_t> bytes, const std::filesystem::path& target,
                                                const std::string& archive_name);

}  // namespace lanternox
