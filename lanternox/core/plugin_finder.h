#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/module_class.h"

namespace lanternox {

// The plugin archives of the plugins folder and, once approved, the module classes they register.
class LanternoxPluginFinder {
public:
    // Lists `plugin_dir`: the regular files whose names end in the archive extension, in any letter
    // case, in the folder's listing order. A missing folder holds no archives.
    explicit LanternoxPluginFinder(std::filesystem::path plugin_dir);

    const std::filesystem::path& plugin_dir() const { return folder; }
    const std::vector<std::string>& archive_names() const { return names; }

    // Binds the finder to the archive contents the user approved (name to SHA-256): an archive
    // whose bytes differ when it is extracted is refused rather than run unasked.
    void set_approved_digests(std::map<std::string, std::string> digests) { approved = std::move(digests); }

    // Extracts every archive into a new temporary folder removed at exit, checks its metadata and
    // loads the module classes it registers, in archive order. Done once: later calls give the
    // same classes, so no library is loaded twice. PluginError names the archive that failed.
    const std::vector<ModuleClass>& module_classes();

    // Package name to its extracted folder; a later archive's package of the same name wins.
    const std::map<std::string, std::filesystem::path>& packages() const { return package_folders; }

private:
    void load_archive(const std::string& name);

    std::filesystem::path folder;
    std::vector<std::string> names;
    std::map<std::string, std::string> approved;
    std::map<std::string, std::filesystem::path> package_folders;
    std::optional<std::vector<ModuleClass>> classes;
};

// Whether `file_name` ends in the plugin-archive extension, in any letter case.
bool is_plugin_archive_name(const std::string& file_name);

}  // namespace lanternox
