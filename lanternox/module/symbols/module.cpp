#include "lanternox/module/symbols/module.h"

#include "lanternox/core/modules/module_class.h"

namespace lanternox::symbols {

SymbolsModule::SymbolsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& SymbolsModule::module_class() const {
    return ModuleClass::of<SymbolsModule>();
}

void SymbolsModule::load_tree_items(ItemTree&) {}

}  // namespace lanternox::symbols
