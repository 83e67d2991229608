/*
 * Offers the ROM's BGP files as tree items and gives their pages access to the files. The file
 * list is read from the project on first use and then cached. Each file becomes a child of a
 * status-page root, with its list index as item data, and path_of, get_bgp and mark_as_modified
 * all take that index. tree_level_iter keeps each child's tree entry at the same index, so a
 * modification can be marked in the tree upward from that entry.
 */
#include "lanternox/module/bgp/module.h"

#include <stdexcept>

#include <gtkmm/widget.h>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/bgp/widget/bgp_page.h"
#include "lanternox_files/bgp/bgp_handler.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::bgp {

using lanternox_files::_;

namespace {

constexpr const char* BGP_ICON = "lanternox-e-bgp-symbolic";

const ViewClass& bgp_page_view() {
    // One view class is shared by all BGP pages and is created on first use.
    static const ViewClass view = ViewClass::page<LxBgpBgpPage, BgpModule>();
    return view;
}

}  // namespace

BgpModule::BgpModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& BgpModule::module_class() const {
    return ModuleClass::of<BgpModule>();
}

const std::vector<std::string>& BgpModule::list_of_bgps() const {
    // The list is fetched on the first call and reused for as long as bgp_paths holds it.
    if (!bgp_paths) bgp_paths = project.get_files_with_ext(lanternox_files::BGP_FILE_EXT);
    return *bgp_paths;
}

void BgpModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    // The vector is cleared so that loading the tree again does not keep entries of the old tree.
    tree_level_iter.clear();
    const ItemTreeEntryRef root = tree.add_entry(
        nullptr, {
                     .icon = BGP_ICON,
                     .name = _("Backgrounds"),
                     .module = this,
                     .view_class = &LxStatusPage::view_class(),
                     .item_data = ItemData(std::make_shared<LxStatusPageData>(
                         "lanternox-illust-background", _("Backgrounds"),
                         _("This section lets you edit static backgrounds used in various places of the game."))),
                 });
    const auto& paths = list_of_bgps();
    for (size_t i = 0; i < paths.size(); ++i) {
        // Entries are pushed in path order, so tree_level_iter[i] is the entry of paths[i].
        tree_level_iter.push_back(tree.add_entry(root, {
                                                           .icon = BGP_ICON,
                                                           .name = paths[i],
                                                           .module = this,
                                                           .view_class = &bgp_page_view(),
                                                           .item_data = i,
                                                       }));
    }
}

const std::string& BgpModule::path_of(int64_t item_id) const {
    const auto& paths = list_of_bgps();
    // For example, with three files, ids 0 to 2 are valid, while 3 or -1 throw std::out_of_range.
    // The cast to unsigned happens only after the negative test.
    if (item_id < 0 || static_cast<uint64_t>(item_id) >= paths.size()) {
        throw std::out_of_range("No BGP file has the index " + std::to_string(item_id) + ".");
    }
    return paths[static_cast<size_t>(item_id)];
}

void BgpModule::mark_as_modified(int64_t item_id) {
    project.mark_as_modified(path_of(item_id));
    // path_of has already thrown for a bad id, so the cast is non-negative here. The tree is
    // marked only when a tree was loaded and the entry is still valid.
    const auto index = static_cast<size_t>(item_id);
    if (item_tree && index < tree_level_iter.size() && tree_level_iter[index].valid()) {
        item_tree->mark_as_modified(tree_level_iter[index], RecursionType::UP);
    }
}

std::shared_ptr<lanternox_files::Bgp> BgpModule::get_bgp(int64_t item_id) {
    return project.open_file_in_rom(path_of(item_id), lanternox_files::FileType::BGP);
}

std::optional<DebuggingInfo> BgpModule::collect_debugging_info(const OpenView& open_view) {
    auto* const* widget = std::get_if<Gtk::Widget*>(&open_view);
    // Only an open BGP page widget gives debugging info; any other open view gives nothing.
    auto* page = widget ? dynamic_cast<LxBgpBgpPage*>(*widget) : nullptr;
    if (page == nullptr) return std::nullopt;
    return DebuggingInfo{.models = std::map<std::string, std::shared_ptr<const lanternox_files::Model>>{
                             {path_of(page->get_item_id()), page->get_bgp()}}};
}

std::optional<std::string> BgpModule::presence_list_entry(std::string_view field, int64_t index) const {
    // Only the field list_of_bgps is answered; any other field, or an index out of range, gives
    // nullopt.
    if (field != "list_of_bgps") return std::nullopt;
    const auto& paths = list_of_bgps();
    if (index < 0 || static_cast<uint64_t>(index) >= paths.size()) return std::nullopt;
    return paths[static_cast<size_t>(index)];
}

}  // namespace lanternox::bgp
