#include "lanternox/module/map_bg/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::map_bg {

MapBgModule::MapBgModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MapBgModule::module_class() const {
    return ModuleClass::of<MapBgModule>();
}

void MapBgModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::map_bg
