#include "lanternox/module/sprite/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::sprite {

SpriteModule::SpriteModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& SpriteModule::module_class() const {
    return ModuleClass::of<SpriteModule>();
}

void SpriteModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::sprite
