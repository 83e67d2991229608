#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/module_class.h"

namespace lanternox {

// The plugin archives of the plugins folder and, once approved, the module classes they register.
class LanternoxPluginFinder {
public:
    // Lists `plugin_dir`: the regular files whose names end in the archive extension, in any letter
    // case, in the folder's listing order. A missing folder holds no archives.
    explicit LanternoxPluginFinder(std::filesystem::path plugin_dir);

    const std::filesystem::path& plugin_dir() const { return folder; }
    const std::vector<std::string>& archive_names() const { return names; }

    // Binds the finder to the archive contents the user approved (name to SHA-256). Only these are
    // ever extracted: an archive missing from the map, or whose bytes differ from its digest when
    // it is extracted, is refused rather than run unasked. Without approvals nothing is loaded.
    void set_approved_digests(std::map<std::string, std::string> digests) { approved = std::move(digests); }

    // Extracts every approved archive into a new temporary folder removed at exit, checks its
    // metadata and loads the module classes it registers, in archive order. An archive that cannot
    // be used (not approved, changed, unreadable, unsafe, of another plugin version, a module that
    // does not load) contributes nothing: its problem is noted in problems() and the others are
    // still loaded. Done once: later calls give the same classes, so no library is loaded twice.
    const std::vector<ModuleClass>& module_classes();

    // What went wrong with the archives module_classes() skipped, one text naming each archive.
    const std::vector<std::string>& problems() const { return archive_problems; }

    // Package name to its extracted folder; a later archive's package of the same name wins.
    const std::map<std::string, std::filesystem::path>& packages() const { return package_folders; }

private:
    struct LoadedArchive {
        std::vector<ModuleClass> classes;
        std::map<std::string, std::filesystem::path> packages;
    };
    LoadedArchive load_archive(const std::string& name) const;

    std::filesystem::path folder;
    std::vector<std::string> names;
    std::map<std::string, std::string> approved;
    std::map<std::string, std::filesystem::path> package_folders;
    std::optional<std::vector<ModuleClass>> classes;
    std::vector<std::string> archive_problems;
};

// Whether `file_name` ends in the plugin-archive extension, in any letter case.
bool is_plugin_archive_name(const std::string& file_name);

}  // namespace lanternox
