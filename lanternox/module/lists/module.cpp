#include "lanternox/module/lists/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::lists {

ListsModule::ListsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& ListsModule::module_class() const {
    return ModuleClass::of<ListsModule>();
}

void ListsModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::lists
