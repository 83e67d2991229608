/*
 * Adds the module's single navigation entry and lets its page flag that entry as modified.
 * load_tree_items stores both the tree and the reference of the entry it adds.
 * graphical_mark_as_modified needs both, so it may only run after load_tree_items. The page's view
 * class is built once and shared by every call.
 */
#include "lanternox/module/symbols/module.h"

#include <gtkmm/widget.h>

#include <stdexcept>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/symbols/widget/main_page.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::symbols {

using lanternox_files::_;

namespace {

// Built on the first call and then kept. The tree entry stores only its address, so it must
// outlive every entry that points at it.
const ViewClass& main_page_view() {
    static const ViewClass view = ViewClass::page<LxSymbolsMainPage, SymbolsModule>();
    return view;
}

}  // namespace

SymbolsModule::SymbolsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& SymbolsModule::module_class() const {
    return ModuleClass::of<SymbolsModule>();
}

void SymbolsModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    item_tree_entry = tree.add_entry(nullptr, {
                                                  .icon = "lanternox-e-patch-symbolic",
                                                  .name = _("Symbols"),
                                                  .module = this,
                                                  .view_class = &main_page_view(),
                                                  .item_data = ItemData(),
                                              });
}

void SymbolsModule::graphical_mark_as_modified() {
    if (!item_tree || !item_tree_entry) {
        throw std::runtime_error("Cannot mark as modified before tree items are initialized. Call load_tree_items() first.");
    }
    item_tree->mark_as_modified(*item_tree_entry, RecursionType::UP);
}

}  // namespace lanternox::symbols
