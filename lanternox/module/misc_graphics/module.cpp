#include "lanternox/module/misc_graphics/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::misc_graphics {

MiscGraphicsModule::MiscGraphicsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MiscGraphicsModule::module_class() const {
    return ModuleClass::of<MiscGraphicsModule>();
}

void MiscGraphicsModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::misc_graphics
