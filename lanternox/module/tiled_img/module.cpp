/*
 * Registers the tiled-image module with its ModuleClass. It loads nothing into the item tree, so
 * load_tree_items does nothing.
 */
#include "lanternox/module/tiled_img/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::tiled_img {

TiledImgModule::TiledImgModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& TiledImgModule::module_class() const {
    return ModuleClass::of<TiledImgModule>();
}

void TiledImgModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::tiled_img
