#include "lanternox/module/dungeon/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::dungeon {

DungeonModule::DungeonModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& DungeonModule::module_class() const {
    return ModuleClass::of<DungeonModule>();
}

void DungeonModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::dungeon
