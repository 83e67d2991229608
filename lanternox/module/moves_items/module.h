#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"

namespace lanternox_files {
class ItemList;
class ItemP;
class ItemSP;
class ValList;
class WazaP;
struct ItemPEntry;
struct ItemSPEntry;
struct WazaMove;
}  // namespace lanternox_files

namespace lanternox {
class LxStatusPageData;
}

namespace lanternox::moves_items {

// The data of one item: its entry of the item data, and for exclusive items its entry of the
// exclusive item data (none below the first exclusive id, or when that file lacks the entry).
struct ItemEntries {
    lanternox_files::ItemPEntry& item;
    lanternox_files::ItemSPEntry* exclusive;
};

// Items and moves: an "Items" and a "Moves" branch with one entry per item and per move. The
// pages change the models handed out here in place and report each edit through the mark
// operations, which mark the files, the string files and the tree entry. Opens nothing until
// asked, so it builds without a ROM.
class MovesItemsModule : public AbstractModule {
public:
    static const char* name() { return "moves_items"; }
    static const char* class_name() { return "MovesItemsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 75; }

    // The status pages of the two branches, translated when first asked for.
    static std::shared_ptr<LxStatusPageData> main_view_items_data();
    static std::shared_ptr<LxStatusPageData> main_view_moves_data();

    explicit MovesItemsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;

    // The project's cached models: every editor opening these paths shares them.
    std::shared_ptr<lanternox_files::ItemP> get_item_p();
    std::shared_ptr<lanternox_files::ItemSP> get_item_s_p();
    std::shared_ptr<lanternox_files::WazaP> get_waza_p();

    // std::out_of_range for an id the item data does not have.
    ItemEntries get_item(int64_t item_id);
    // Marks the item data, the string files, for exclusive items the exclusive item data, and
    // the item's tree entry upwards; then rebuilds the member lists of the item categories from
    // the item data (ascending ids, each item in the list of its category).
    void mark_item_as_modified(int64_t item_id);

    // std::out_of_range for an id the move data does not have.
    lanternox_files::WazaMove& get_move(int64_t move_id);
    // Marks the move data, the string files and the move's tree entry upwards.
    void mark_move_as_modified(int64_t move_id);

    // The fixed item lists (TABLEDAT/list_NN.bin): whether the ROM has list 0 (the page shows its
    // not-available screen without it), one list's cached model, and its mark, which marks the
    // file and the "Item Lists" entry upwards; all lists share that entry.
    bool has_item_lists() const;
    std::shared_ptr<lanternox_files::ItemList> get_item_list(int list_id);
    void mark_item_list_as_modified(int list_id);

    // The item sort keys of a language (index = item id), and a new list for it: `in_lang` is a
    // language's locale or name (lanternox_files::Error for one the ROM lacks). set_i2n marks the
    // language's sort list file and the "Item Sort Keys" entry upwards.
    std::vector<uint16_t> get_i2n(const std::string& in_lang);
    void set_i2n(const std::string& in_lang, std::vector<uint16_t> values);

    // "#0007: name", the label of tree entries and page headers.
    static std::string entry_label(int64_t id, const std::string& name);

private:
    void mark_entry(const std::map<int64_t, ItemTreeEntryRef>& iters, int64_t id);
    void update_item_categories();

    ItemTree* item_tree = nullptr;
    std::map<int64_t, ItemTreeEntryRef> item_iters;
    std::map<int64_t, ItemTreeEntryRef> move_iters;
    std::optional<ItemTreeEntryRef> item_keys_iter;
    std::optional<ItemTreeEntryRef> item_lists_iter;
};

}  // namespace lanternox::moves_items
