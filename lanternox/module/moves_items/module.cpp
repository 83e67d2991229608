/*
 * Builds the item and move branches of the project tree and serves the item, move, item list and
 * sort key files that this section's pages edit. load_tree_items records the tree and one
 * reference per item and move row. The mark methods later use these references to flag the edited
 * row and its ancestors; before the tree is loaded, they only mark the project files. Files are
 * fetched from the project on each call, and every mark method opens its file before marking it.
 */
#include "lanternox/module/moves_items/module.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <stdexcept>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/moves_items/widget/item_keys_page.h"
#include "lanternox/module/moves_items/widget/item_lists_page.h"
#include "lanternox/module/moves_items/widget/item_page.h"
#include "lanternox/module/moves_items/widget/move_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/item/item_list.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/item/item_s_p.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::moves_items {

using lanternox_files::_;
namespace lf = lanternox_files;

namespace {

constexpr const char* ITEM_ICON = "lanternox-e-item-symbolic";
constexpr const char* MOVE_ICON = "lanternox-e-move-symbolic";

// One logger for the section, created on first use.
std::shared_ptr<spdlog::logger> moves_items_log() {
    static auto log = get_logger("lanternox.module.moves_items");
    return log;
}

// Each page type gets one view class, created on first use and returned by reference, so tree
// entries can keep its address.
const ViewClass& item_page_view() {
    static const ViewClass view = ViewClass::page<LxMovesItemsItemPage, MovesItemsModule>();
    return view;
}

const ViewClass& item_keys_page_view() {
    static const ViewClass view = ViewClass::page<LxMovesItemsItemKeysPage, MovesItemsModule>();
    return view;
}

const ViewClass& item_lists_page_view() {
    static const ViewClass view = ViewClass::page<LxMovesItemsItemListsPage, MovesItemsModule>();
    return view;
}

const ViewClass& move_page_view() {
    static const ViewClass view = ViewClass::page<LxMovesItemsMovePage, MovesItemsModule>();
    return view;
}

// The name at `index` of a block read once; empty past its end, which only a damaged ROM reaches.
std::string name_at(const std::vector<std::string>& names, size_t index) {
    return index < names.size() ? names[index] : std::string();
}

}  // namespace

std::shared_ptr<LxStatusPageData> MovesItemsModule::main_view_items_data() {
    return std::make_shared<LxStatusPageData>("lanternox-illust-items", _("Items"),
                                              _("This section lets you edit settings related to items."));
}

std::shared_ptr<LxStatusPageData> MovesItemsModule::main_view_moves_data() {
    return std::make_shared<LxStatusPageData>("lanternox-illust-moves", _("Moves"),
                                              _("This section lets you edit settings related to moves."));
}

MovesItemsModule::MovesItemsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MovesItemsModule::module_class() const {
    return ModuleClass::of<MovesItemsModule>();
}

// Tree label of an entry: id 5 and name "Apple" give "#0005: Apple".
std::string MovesItemsModule::entry_label(int64_t id, const std::string& name) {
    return fmt::format("#{:04}: {}", id, name);
}

// Fills the tree with two roots and their rows and remembers the tree in item_tree. The references
// of any earlier load are dropped first, so rows from that load are never marked.
void MovesItemsModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    item_iters.clear();
    move_iters.clear();
    item_keys_iter.reset();
    item_lists_iter.reset();
    const auto items_data = main_view_items_data();
    const auto moves_data = main_view_moves_data();
    // Both roots are top-level entries whose page is the shared status page, fed with the data
    // built above.
    const ItemTreeEntryRef items_root = tree.add_entry(nullptr, {
                                                                    .icon = ITEM_ICON,
                                                                    .name = items_data->title,
                                                                    .module = this,
                                                                    .view_class = &LxStatusPage::view_class(),
                                                                    .item_data = ItemData(items_data),
                                                                });
    const ItemTreeEntryRef moves_root = tree.add_entry(nullptr, {
                                                                    .icon = MOVE_ICON,
                                                                    .name = moves_data->title,
                                                                    .module = this,
                                                                    .view_class = &LxStatusPage::view_class(),
                                                                    .item_data = ItemData(moves_data),
                                                                });
    // The two list entries go under the items root before the item rows, so they sit at its start.
    item_lists_iter = tree.add_entry(items_root, {
                                                     .icon = "lanternox-view-list-symbolic",
                                                     .name = _("Item Lists"),
                                                     .module = this,
                                                     .view_class = &item_lists_page_view(),
                                                     .item_data = 0,
                                                 });
    item_keys_iter = tree.add_entry(items_root, {
                                                    .icon = "lanternox-view-list-symbolic",
                                                    .name = _("Item Sort Keys"),
                                                    .module = this,
                                                    .view_class = &item_keys_page_view(),
                                                    .item_data = 0,
                                                });
    auto strings = project.get_string_provider();

    // Rows first, references afterwards: each live reference costs time at every insertion.
    moves_items_log()->debug("Building item tree...");
    // The item count comes from the item file and the names are read once; an item past the end of
    // the name block gets an empty label.
    const size_t item_count = get_item_p()->item_list.size();
    const auto item_names = strings->get_all(StringType::ITEM_NAMES);
    for (size_t i = 0; i < item_count; ++i) {
        tree.add_row(items_root.iter(), {
                                            .icon = ITEM_ICON,
                                            .name = entry_label(static_cast<int64_t>(i), name_at(item_names, i)),
                                            .module = this,
                                            .view_class = &item_page_view(),
                                            .item_data = static_cast<int64_t>(i),
                                        });
    }
    moves_items_log()->debug("Building move tree...");
    const size_t move_count = get_waza_p()->moves.size();
    const auto move_names = strings->get_all(StringType::MOVE_NAMES);
    for (size_t i = 0; i < move_count; ++i) {
        tree.add_row(moves_root.iter(), {
                                            .icon = MOVE_ICON,
                                            .name = entry_label(static_cast<int64_t>(i), name_at(move_names, i)),
                                            .module = this,
                                            .view_class = &move_page_view(),
                                            .item_data = static_cast<int64_t>(i),
                                        });
    }
    const auto& store = tree.store();
    // The item rows follow the entries added before them.
    int64_t id = 0;
    auto item_row = items_root.iter()->children().begin();
    // Skips the entries that come before the item rows. With the two list entries and 1400 items,
    // the root has 1402 children and the walk starts at the third, so id 0 maps to the first item
    // row.
    std::advance(item_row, static_cast<long>(items_root.iter()->children().size() - item_count));
    for (; item_row != items_root.iter()->children().end(); ++item_row) {
        item_iters.emplace(id++, ItemTreeEntryRef(store, item_row));
    }
    id = 0;
    // The moves root holds only move rows, so every child is mapped, in order, starting at id 0.
    for (const auto& row : moves_root.iter()->children()) move_iters.emplace(id++, ItemTreeEntryRef(store, row));
    moves_items_log()->debug("Done building trees.");
}

// The three data files are opened through the project, by path and file type, on each call.
std::shared_ptr<lf::ItemP> MovesItemsModule::get_item_p() {
    return project.open_file_in_rom(lf::ITEM_P_PATH, lf::FileType::ITEM_P);
}

std::shared_ptr<lf::ItemSP> MovesItemsModule::get_item_s_p() {
    return project.open_file_in_rom(lf::ITEM_S_P_PATH, lf::FileType::ITEM_SP);
}

std::shared_ptr<lf::WazaP> MovesItemsModule::get_waza_p() {
    return project.open_file_in_rom(lf::WAZA_P_PATH, lf::FileType::WAZA_P);
}

// Returns the item's main entry and, for exclusive items, a pointer to its entry in the exclusive
// data. Ids outside the item file throw std::out_of_range.
ItemEntries MovesItemsModule::get_item(int64_t item_id) {
    auto items = get_item_p();
    if (item_id < 0 || static_cast<uint64_t>(item_id) >= items->item_list.size()) {
        throw std::out_of_range(fmt::format("The item data has no item {}.", item_id));
    }
    ItemEntries entries{items->item_list[static_cast<size_t>(item_id)], nullptr};
    if (item_id >= lf::FIRST_EXCLUSIVE_ITEM_ID) {
        auto exclusive = get_item_s_p();
        // Exclusive data is indexed from the first exclusive id: with that id at F, item F + 2
        // reads index 2.
        const auto index = static_cast<size_t>(item_id - lf::FIRST_EXCLUSIVE_ITEM_ID);
        if (index < exclusive->item_list.size()) {
            entries.exclusive = &exclusive->item_list[index];
        } else {
            moves_items_log()->warn("Item {} has no entry in the exclusive item data ({} entries).", item_id,
                                    exclusive->item_list.size());
        }
    }
    return entries;
}

// Flags the row of id and, through RecursionType::UP, its ancestors. Does nothing before
// load_tree_items, for an id without a row, or when the row's reference is no longer valid.
void MovesItemsModule::mark_entry(const std::map<int64_t, ItemTreeEntryRef>& iters, int64_t id) {
    if (item_tree == nullptr) return;
    const auto it = iters.find(id);
    if (it != iters.end() && it->second.valid()) item_tree->mark_as_modified(it->second, RecursionType::UP);
}

// Marks the item file, the string provider and, for exclusive items, the exclusive file, then
// flags the tree row. Last, it rebuilds the category lists, because the edit may have changed the
// item's category.
void MovesItemsModule::mark_item_as_modified(int64_t item_id) {
    // The files are opened first (the cache answers at once when they are): a mark needs them open.
    get_item_p();
    project.mark_as_modified(lf::ITEM_P_PATH);
    project.get_string_provider()->mark_as_modified();
    if (item_id >= lf::FIRST_EXCLUSIVE_ITEM_ID) {
        get_item_s_p();
        project.mark_as_modified(lf::ITEM_S_P_PATH);
    }
    mark_entry(item_iters, item_id);
    update_item_categories();
}

// Rebuilds each category's item list in the static data from the categories named in the item
// file. Every list is replaced whole, in ascending item id order, so an item that changed category
// leaves its old list.
void MovesItemsModule::update_item_categories() {
    auto& categories = project.load_rom_data()->dungeon_data.item_categories;
    std::map<uint16_t, std::vector<uint16_t>> members;
    // Every known category first gets an empty list, so a category that loses its last item ends
    // up empty instead of keeping old members.
    for (const auto& [id, category] : categories) members[id];
    const auto& items = get_item_p()->item_list;
    for (size_t id = 0; id < items.size(); ++id) {
        const auto list = members.find(items[id].category);
        if (list != members.end()) {
            list->second.push_back(static_cast<uint16_t>(id));
        } else {
            // A category absent from the static data gets no list, so items naming it are only
            // logged.
            moves_items_log()->debug("Item {} names category {}, which the static data lacks; it joins no list.", id,
                                     items[id].category);
        }
    }
    for (auto& [id, category] : categories) category.items = std::move(members[id]);
}

// Returns a reference into the move file's list; ids outside it throw std::out_of_range.
lf::WazaMove& MovesItemsModule::get_move(int64_t move_id) {
    auto waza = get_waza_p();
    if (move_id < 0 || static_cast<uint64_t>(move_id) >= waza->moves.size()) {
        throw std::out_of_range(fmt::format("The move data has no move {}.", move_id));
    }
    return waza->moves[static_cast<size_t>(move_id)];
}

// Same order of steps as for items, but moves have no second file and no category lists.
void MovesItemsModule::mark_move_as_modified(int64_t move_id) {
    get_waza_p();
    project.mark_as_modified(lf::WAZA_P_PATH);
    project.get_string_provider()->mark_as_modified();
    mark_entry(move_iters, move_id);
}

// Only the file of list 0 is checked; its presence stands for all item lists.
bool MovesItemsModule::has_item_lists() const {
    return project.file_exists(lf::item_list_path(0));
}

std::shared_ptr<lf::ItemList> MovesItemsModule::get_item_list(int list_id) {
    return project.open_file_in_rom(lf::item_list_path(list_id), lf::FileType::ITEM_LIST);
}

// All lists share the one Item Lists tree entry, which is flagged when it exists.
void MovesItemsModule::mark_item_list_as_modified(int list_id) {
    get_item_list(list_id);
    project.mark_as_modified(lf::item_list_path(list_id));
    if (item_tree != nullptr && item_lists_iter && item_lists_iter->valid()) {
        item_tree->mark_as_modified(*item_lists_iter, RecursionType::UP);
    }
}

namespace {
// Path of a language's item sort key file: its i2n file name under BALANCE/.
std::string i2n_path(StringProvider& strings, const std::string& in_lang) {
    return "BALANCE/" + strings.get_language(in_lang).sort_lists.i2n;
}
}  // namespace

std::vector<uint16_t> MovesItemsModule::get_i2n(const std::string& in_lang) {
    const auto path = i2n_path(*project.get_string_provider(), in_lang);
    return project.open_file_in_rom(path, lf::FileType::VAL_LIST)->get_list();
}

// Replaces the whole key list, marks the file and flags the Item Sort Keys entry once the tree
// holds it.
void MovesItemsModule::set_i2n(const std::string& in_lang, std::vector<uint16_t> values) {
    const auto path = i2n_path(*project.get_string_provider(), in_lang);
    project.open_file_in_rom(path, lf::FileType::VAL_LIST)->set_list(std::move(values));
    project.mark_as_modified(path);
    if (item_tree != nullptr && item_keys_iter && item_keys_iter->valid()) {
        item_tree->mark_as_modified(*item_keys_iter, RecursionType::UP);
    }
}

}  // namespace lanternox::moves_items
