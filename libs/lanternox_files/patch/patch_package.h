#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "lanternox_files/patch/patch_definition.h"

namespace lanternox_files {

inline constexpr const char* PATCH_PACKAGE_EXT = "vornpatch";
inline constexpr size_t PATCH_PACKAGE_MAX_ENTRIES = 256;
inline constexpr uint64_t PATCH_PACKAGE_MAX_BYTES = 16ull * 1024 * 1024;

// Reads a patch package (docs/formats.md, "Patch packages"): a zip archive of patch.json and the
// sources or blobs it names. Reading only reads; nothing in the package runs. Throws
// PatchPackageError naming the package for anything that is not a valid package: not a zip,
// more than 256 entries or 16 MiB unpacked, an entry with an absolute or ".." path or a link, a
// manifest that is not valid JSON or breaks the format.
PatchDefinition read_patch_package(std::span<const uint8_t> bytes, const std::string& package_name);
PatchDefinition read_patch_package_file(const std::filesystem::path& path);

}  // namespace lanternox_files
