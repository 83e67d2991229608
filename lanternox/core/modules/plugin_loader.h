#pragma once

#include <filesystem>
#include <string>

namespace lanternox {

struct ModuleClass;

// Loads module classes from one package folder of an extracted plugin. Libraries are opened once
// and stay loaded for the rest of the run: module instances and their views run their code.
class LanternoxPluginLoader {
public:
    explicit LanternoxPluginLoader(std::filesystem::path package_folder);

    const std::filesystem::path& folder() const { return package_folder; }

    // Opens `library` (a path relative to the package folder, a regular file inside it) and calls
    // its factory `symbol`. PluginError when the library, the symbol or its descriptor is missing.
    const ModuleClass& load_module_class(const std::string& library, const std::string& symbol) const;

private:
    std::filesystem::path package_folder;
};

}  // namespace lanternox
