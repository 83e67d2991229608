#include "lanternox/module/script/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::script {

ScriptModule::ScriptModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& ScriptModule::module_class() const {
    return ModuleClass::of<ScriptModule>();
}

void ScriptModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::script
