#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/moves_items/widget/item_spawn_tables.h"
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

namespace Gtk {
class Builder;
class ComboBox;
class Dialog;
class EntryCompletion;
class ListStore;
class Stack;
class TreeView;
}  // namespace Gtk

namespace Gdk {
class Pixbuf;
}

namespace lanternox_files {
class ItemList;
}

namespace lanternox {
class ListIconRenderer;
class SpriteProvider;
class StringProvider;
}  // namespace lanternox

namespace lanternox::moves_items {

class MovesItemsModule;

// The game's 26 fixed item lists, one at a time: which categories occur with which weight, and
// within each category with an item table which items. Weights are shown relative, with their
// chances, and every edit writes the whole list back in the spawn-weight encoding of the floors.
class LxMovesItemsItemListsPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMovesItemsItemListsPage"; }
    // The categories with an item table, in the order the page fills and writes them.
    using TableKind = item_spawn::TableKind;
    static constexpr size_t TABLE_COUNT = item_spawn::TABLE_KINDS.size();
    static const std::array<TableKind, TABLE_COUNT>& table_kinds();
    // The names of the lists, translated; index = list number.
    static std::vector<std::string> item_list_names();

    // Loads widget/moves_items/item_lists.ui; the caller owns the page.
    static LxMovesItemsItemListsPage* create(MovesItemsModule& module, const ItemData& item_data);
    LxMovesItemsItemListsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                              MovesItemsModule& module, const ItemData& item_data);
    ~LxMovesItemsItemListsPage() override;

    // Handlers, public for tests. on_cr_items_cat_name_changed is the deferred part of a choice
    // in the category cell.
    void on_list_id_changed();
    void on_cr_items_cat_name_changed(const Glib::ustring& path, int category_id, const Glib::ustring& label);
    void on_cr_items_cat_weight_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_item_categories_add_clicked();
    void on_item_categories_remove_clicked();
    void on_item_name_edited(size_t table, const Glib::ustring& path, const Glib::ustring& text);
    void on_item_weight_edited(size_t table, const Glib::ustring& path, const Glib::ustring& text);
    void on_item_add_clicked(size_t table);
    void on_item_remove_clicked(size_t table);

    // What the page shows, for tests.
    struct ShownRow {
        int id = 0;
        std::string name;
        std::string chance;
        std::string weight;
        bool has_icon = false;
        friend bool operator==(const ShownRow&, const ShownRow&) = default;
    };
    bool shows_editor() const;
    int current_list_id() const { return list_id; }
    void select_list(int list_number);
    std::vector<ShownRow> category_rows() const;
    std::vector<ShownRow> item_rows(size_t table) const;
    std::vector<std::string> completion(size_t table) const;
    std::vector<int> category_choices() const;
    // What stopped the construction (the first list could not be read), or nothing.
    std::exception_ptr construction_failure() const { return failure; }
    Gtk::TreeView& categories_tree() { return *item_categories_tree; }
    Gtk::TreeView& item_tree(size_t table);
    Gtk::Dialog& category_add_dialog() { return *dialog_category_add; }
    Gtk::ComboBox& category_add_combo() { return *category_add_cb; }

private:
    using ItemTable = item_spawn::Table;

    void load_list(int list_number);
    void rebuild_completions();
    void fill_category_choices(const Glib::RefPtr<Gtk::ListStore>& store) const;
    void save_item_spawn_rates();
    void recalculate(const Glib::RefPtr<Gtk::ListStore>& store) const;
    std::string item_text(int item_id) const;
    Glib::RefPtr<Gdk::Pixbuf> item_icon(ItemTable& table, int item_id, size_t row);
    void append_item_row(ItemTable& table, int item_id, const std::string& chance, const std::string& weight);

    MovesItemsModule& module;
    std::shared_ptr<StringProvider> strings;
    std::shared_ptr<SpriteProvider> sprites;
    std::map<uint16_t, lanternox_files::Pmd2DungeonItemCategory> categories;
    std::vector<std::string> item_texts;  // by id, below the bound of item ids
    size_t item_data_count = 0;
    std::shared_ptr<lanternox_files::ItemList> list;
    int list_id = 0;
    std::exception_ptr failure;

    Gtk::Stack* stack = nullptr;
    Gtk::ComboBox* cb_list_ids = nullptr;
    Glib::RefPtr<Gtk::ListStore> cb_list_ids_store;
    Gtk::TreeView* item_categories_tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> item_categories_store;
    Glib::RefPtr<Gtk::ListStore> cr_item_cat_name_store;
    Glib::RefPtr<Gtk::ListStore> category_add_store;
    Gtk::Dialog* dialog_category_add = nullptr;
    Gtk::ComboBox* category_add_cb = nullptr;
    std::vector<std::unique_ptr<ItemTable>> tables;
};

}  // namespace lanternox::moves_items
