#include "lanternox/module/dungeon_graphics/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::dungeon_graphics {

DungeonGraphicsModule::DungeonGraphicsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& DungeonGraphicsModule::module_class() const {
    return ModuleClass::of<DungeonGraphicsModule>();
}

void DungeonGraphicsModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::dungeon_graphics
