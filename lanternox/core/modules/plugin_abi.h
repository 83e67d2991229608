#pragma once

namespace lanternox {

struct ModuleClass;

// A plugin archive is a zip file named "<anything>.lxplugin" in the plugins folder. It holds
//   META/plugin.json    {"abi_version": 1,
//                        "files": ["<package>/<library>.so", "<package>/<data files>", ...],
//                        "lanternox.module": {"<module name>": "<package>/<library>.so:<symbol>"}}
//   <package>/...       the files listed, each under a package folder
// Each symbol is a C function of type PluginModuleFactory in that library, returning the module
// class's descriptor (ModuleClass::of<M>()). Module classes derive from the core's classes, so a
// plugin must be built against this very version of the core: the ABI version says which.
inline constexpr int LANTERNOX_PLUGIN_ABI_VERSION = 1;
inline constexpr const char* PLUGIN_ARCHIVE_EXTENSION = ".lxplugin";
inline constexpr const char* PLUGIN_METADATA_DIR = "META";
inline constexpr const char* PLUGIN_METADATA_FILE = "META/plugin.json";

using PluginModuleFactory = const ModuleClass* (*)();

}  // namespace lanternox
