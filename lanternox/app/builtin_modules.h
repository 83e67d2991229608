#pragma once

#include <vector>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/project_components.h"

namespace lanternox {

// The editor modules built into the program, one line per module in builtin_modules.cpp. The
// registry collects these first and the modules of approved plugins after them.
std::vector<ModuleClass> builtin_module_classes();

// The ROM module's class, which the registry puts first among the built-in ones.
const ModuleClass& builtin_rom_module_class();

// The project's ROM module: built from the class registered as "rom" (a plugin may replace it, but
// it must still be a RomModule), with the static data taken at once.
std::shared_ptr<AbstractModule> construct_rom_module(RomProject& project);

}  // namespace lanternox
