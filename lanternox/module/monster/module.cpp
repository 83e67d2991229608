#include "lanternox/module/monster/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::monster {

MonsterModule::MonsterModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MonsterModule::module_class() const {
    return ModuleClass::of<MonsterModule>();
}

void MonsterModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::monster
