#include "lanternox/module/spritecollab/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::spritecollab {

SpritecollabModule::SpritecollabModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& SpritecollabModule::module_class() const {
    return ModuleClass::of<SpritecollabModule>();
}

void SpritecollabModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::spritecollab
