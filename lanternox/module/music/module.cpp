#include "lanternox/module/music/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::music {

MusicModule::MusicModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MusicModule::module_class() const {
    return ModuleClass::of<MusicModule>();
}

void MusicModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::music
