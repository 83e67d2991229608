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

// Plugins hold libraries and a little data; an archive that expands to far more is broken or hostile.
inline constexpr uint64_t MAX_PLUGIN_EXTRACTED_BYTES = 512ull * 1024 * 1024;

// Extracts the zip archive in `bytes` into the existing folder `target`; `archive_name` only names
// it in errors. Refuses (PluginError, before anything is written) entries with unsafe names,
// symbolic links and archives whose entries claim more than `max_bytes` in all. As the sizes an
// archive claims may be false, the bytes actually written are counted too: past `max_bytes`, or on
// any other failure while writing, extraction stops and what it wrote is removed again before the
// PluginError. Returns the names of the files written, relative to `target`.
std::vector<std::string> extract_plugin_archive(std::span<const uint8_t> bytes, const std::filesystem::path& target,
                                                const std::string& archive_name,
                                                uint64_t max_bytes = MAX_PLUGIN_EXTRACTED_BYTES);

}  // namespace lanternox
