#pragma once

#include <filesystem>
#include <string>

namespace lanternox_demo {

// Patch packages for the patch page, written into a folder (created when missing): a valid
// deprecated package (removal version 2.0) that needs a built-in patch; one that needs a
// built-in and whose second hunk ends past the end of the ARM9 program; one that needs a patch
// no one has; and a file that is no package at all. All are of the category "bug_fixes".
inline constexpr const char* DEMO_DEPRECATED_PACKAGE = "DemoOldShopFix";
inline constexpr const char* DEMO_PAST_END_PACKAGE = "DemoPastEndFix";
inline constexpr const char* DEMO_ORPHAN_PACKAGE = "DemoOrphanFix";
inline constexpr const char* DEMO_MISSING_PATCH = "DemoMissingRoutines";

struct DemoPatchPackages {
    std::filesystem::path deprecated;
    std::filesystem::path past_end;
    std::filesystem::path orphan;
    std::filesystem::path broken;
};
DemoPatchPackages write_demo_patch_packages(const std::filesystem::path& folder);

// One valid package of that patch name that needs a built-in patch (the same code for every name).
void write_demo_patch_package(const std::filesystem::path& file, const std::string& name);

}  // namespace lanternox_demo
