#include "lanternox/module/patch/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::patch {

PatchModule::PatchModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& PatchModule::module_class() const {
    return ModuleClass::of<PatchModule>();
}

void PatchModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::patch
