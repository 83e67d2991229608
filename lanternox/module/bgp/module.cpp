#include "lanternox/module/bgp/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::bgp {

BgpModule::BgpModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& BgpModule::module_class() const {
    return ModuleClass::of<BgpModule>();
}

void BgpModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::bgp
