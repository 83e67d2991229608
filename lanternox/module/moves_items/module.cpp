#include "lanternox/module/moves_items/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::moves_items {

MovesItemsModule::MovesItemsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MovesItemsModule::module_class() const {
    return ModuleClass::of<MovesItemsModule>();
}

void MovesItemsModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::moves_items
