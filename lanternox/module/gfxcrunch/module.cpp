#include "lanternox/module/gfxcrunch/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::gfxcrunch {

GfxcrunchModule::GfxcrunchModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& GfxcrunchModule::module_class() const {
    return ModuleClass::of<GfxcrunchModule>();
}

void GfxcrunchModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::gfxcrunch
