#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/app/builtin_modules.h"

namespace lanternox {

// The one place where the core meets the editor modules: programs that start the application
// link the built-in modules (lanternox_modules).
void load_modules(LanternoxSettingsStore& settings) {
    std::vector<ModuleClass> builtin{builtin_rom_module_class()};
    for (auto& module_class : builtin_module_classes()) builtin.push_back(std::move(module_class));
    Modules::load(settings, builtin);

    ProjectComponents components = project_components();
    components.construct_rom_module = construct_rom_module;
    components.modules = Modules::all();
    set_project_components(std::move(components));
}

}  // namespace lanternox
