/*
 * Opens one library of an extracted package with GModule and calls a named factory for its module
 * class descriptor. The path must resolve to a place below the package folder and itself be a
 * regular file, not a link; the library is then made resident and the descriptor must carry a name
 * and a factory.
 */
#include "lanternox/core/modules/plugin_loader.h"

#include <gmodule.h>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/plugin_abi.h"
#include "lanternox/core/modules/plugin_error.h"

namespace lanternox {

namespace fs = std::filesystem;

LanternoxPluginLoader::LanternoxPluginLoader(fs::path folder) : package_folder(std::move(folder)) {}

const ModuleClass& LanternoxPluginLoader::load_module_class(const std::string& library,
                                                            const std::string& symbol) const {
    const fs::path path = package_folder / library;
    const fs::path resolved = fs::weakly_canonical(path);
    const fs::path root = fs::weakly_canonical(package_folder);
    const auto relative = resolved.lexically_relative(root);
    // weakly_canonical resolves links and "..", so a library resolving outside the package starts
    // with ".." relative to it and is refused.
    if (relative.empty() || *relative.begin() == ".." || !fs::is_regular_file(fs::symlink_status(path))) {
        throw PluginError("The plugin library " + path.string() + " is not a file of its package.");
    }
    // Local binding keeps this library's symbols from resolving those of later-loaded plugins.
    GModule* handle = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
    if (!handle) {
        throw PluginError("The plugin library " + path.string() + " cannot be loaded: " + g_module_error());
    }
    // Classes, vtables and views of the plugin live in this library for the whole run.
    g_module_make_resident(handle);
    gpointer address = nullptr;
    if (!g_module_symbol(handle, symbol.c_str(), &address) || address == nullptr) {
        throw PluginError("The plugin library " + path.string() + " has no module factory " + symbol + ".");
    }
    auto factory = reinterpret_cast<PluginModuleFactory>(address);
    const ModuleClass* module_class = factory();
    if (!module_class || module_class->name.empty() || !module_class->factory) {
        throw PluginError("The module factory " + symbol + " of " + path.string() + " returned no module class.");
    }
    return *module_class;
}

}  // namespace lanternox
