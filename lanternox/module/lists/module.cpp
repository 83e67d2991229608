#include "lanternox/module/lists/module.h"

#include <memory>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/open_request.h"
#include "lanternox/core/project/recursion_type.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/core/ui/widget/status_page.h"
#include "lanternox/core/ui/widget/status_page_data.h"
#include "lanternox/module/lists/widget/misc_settings_page.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

constexpr const char* LIST_ICON = "lanternox-view-list-symbolic";

const ViewClass& misc_settings_view() {
    static const ViewClass view = ViewClass::page<LxListsMiscSettingsPage, ListsModule>();
    return view;
}

}  // namespace

ListsModule::ListsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& ListsModule::module_class() const {
    return ModuleClass::of<ListsModule>();
}

void ListsModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    const ItemTreeEntryRef root = tree.add_entry(
        nullptr,
        {
            .icon = LIST_ICON,
            .name = _("Lists"),
            .module = this,
            .view_class = &LxStatusPage::view_class(),
            .item_data = ItemData(std::make_shared<LxStatusPageData>(
                "lanternox-illust-bboard", _("Lists"), _("This section lets you edit various lists of the game."))),
        });
    // The children in the order of the game's list pages; each page adds its own entry here.
    misc_settings_entry = tree.add_entry(root, {
                                                   .icon = LIST_ICON,
                                                   .name = _("Misc. Settings"),
                                                   .module = this,
                                                   .view_class = &misc_settings_view(),
                                                   .item_data = 0,
                                               });
}

std::optional<ItemTreeEntryRef> ListsModule::handle_request(const OpenRequest& request) {
    if (request.type == REQUEST_TYPE_DUNGEON_MUSIC) return dungeon_music_entry;
    return std::nullopt;
}

void ListsModule::mark_entry(const std::optional<ItemTreeEntryRef>& entry) {
    if (item_tree && entry && entry->valid()) item_tree->mark_as_modified(*entry, RecursionType::UP);
}

void ListsModule::mark_misc_settings_as_modified() {
    mark_entry(misc_settings_entry);
}

}  // namespace lanternox::lists
