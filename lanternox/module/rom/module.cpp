/*
 * Gives the project's ROM file one root entry in the navigation tree, which opens the ROM main
 * page, and holds the game's static data once it is loaded. load_tree_items must run before
 * update_filename or mark_as_modified can reach the tree. Until then, update_filename does nothing
 * and mark_as_modified only marks the project.
 */
#include "lanternox/module/rom/module.h"

#include <stdexcept>

#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/module/rom/widget/main_page.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::rom {

namespace {

// The function-local static builds the view description once, on first use, and the root entry
// points at that one object.
const ViewClass& main_page_view() {
    static const ViewClass view = ViewClass::page<LxRomMainPage, RomModule>();
    return view;
}

}  // namespace

RomModule::RomModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& RomModule::module_class() const {
    return ModuleClass::of<RomModule>();
}

std::string RomModule::root_name() const {
    return project.filename().filename().string();
}

void RomModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    root_node = tree.set_root({
        .icon = "lanternox-e-rom-symbolic",
        .name = root_name(),
        .module = this,
        .view_class = &main_page_view(),
        .item_data = 0,
    });
}

void RomModule::update_filename() {
    // Nothing happens before load_tree_items, or once the tree has dropped the root entry.
    if (!root_node || !root_node->valid()) return;
    ItemTreeEntry entry = root_node->entry();
    entry.name = root_name();
    root_node->update(entry);
}

void RomModule::load_rom_data() {
    if (!static_data) static_data = project.load_rom_data();
}

lanternox_files::Pmd2Data& RomModule::get_static_data() const {
    if (!static_data) throw std::logic_error("The static data of the ROM is not loaded yet.");
    return *static_data;
}

void RomModule::mark_as_modified() {
    project.force_mark_as_modified();
    if (item_tree && root_node && root_node->valid()) item_tree->mark_as_modified(*root_node, RecursionType::UP);
}

std::shared_ptr<RomModule> rom_module_of(const RomProject& project) {
    return std::dynamic_pointer_cast<RomModule>(project.get_rom_module());
}

}  // namespace lanternox::rom
