#include "lanternox/module/portrait/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::portrait {

PortraitModule::PortraitModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& PortraitModule::module_class() const {
    return ModuleClass::of<PortraitModule>();
}

void PortraitModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::portrait
