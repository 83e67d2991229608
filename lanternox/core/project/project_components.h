#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "lanternox/core/modules/module_class.h"

namespace lanternox {

class AbstractModule;
class SpriteProvider;
class StringProvider;
class RomProject;

// Builds the sprite provider of a loaded project (sprite_provider.cpp).
std::shared_ptr<SpriteProvider> make_sprite_provider(RomProject& project);

// The parts of a project that other parts of the core build: the module registry fills this once
// at start-up, and every load builds its modules, ROM module and providers through it. Left as
// made, a load reads the ROM, its static data and its banner, builds no modules and makes the
// sprite provider.
struct ProjectComponents {
    // The ROM module, constructed with the project after it has loaded the static data. The core
    // knows it as a module only; the ROM module's own header gives it its type (rom::rom_module_of).
    std::function<std::shared_ptr<AbstractModule>(RomProject&)> construct_rom_module;
    // Registry order; the ROM module's own entry ("rom") is skipped by the load.
    std::vector<ModuleClass> modules;
    std::function<std::shared_ptr<SpriteProvider>(RomProject&)> construct_sprite_provider = make_sprite_provider;
    std::function<std::shared_ptr<StringProvider>(RomProject&)> construct_string_provider;
};

void set_project_components(ProjectComponents components);
const ProjectComponents& project_components();

}  // namespace lanternox
