#include "lanternox/module/strings/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::strings {

StringsModule::StringsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& StringsModule::module_class() const {
    return ModuleClass::of<StringsModule>();
}

void StringsModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::strings
