#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <sigc++/connection.h>

namespace Gtk {
class Builder;
class ComboBox;
class Dialog;
class EntryCompletion;
class ListStore;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
struct MappaItemList;
struct Pmd2DungeonItemCategory;
}  // namespace lanternox_files

namespace lanternox {
class ListIconRenderer;
}

// The tables that edit an item list (a floor's lists and the game's fixed lists alike): one table
// of categories with their weights and, for each category with items, a table of its items. Their
// templates give the category table and the item tables the same columns.
namespace lanternox::item_spawn {

using Categories = std::map<uint16_t, lanternox_files::Pmd2DungeonItemCategory>;

// Columns of the category store and of the item stores.
inline constexpr int COL_ID = 0;
inline constexpr int COL_NAME = 1;
inline constexpr int COL_GUARANTEED = 2;
inline constexpr int COL_CHANCE = 3;
inline constexpr int COL_WEIGHT = 4;
inline constexpr int COL_ICON = 5;
// Columns of the category choice stores.
inline constexpr int CHOICE_ID = 0;
inline constexpr int CHOICE_NAME = 1;

// The categories with an item table, in the order they are filled and written.
struct TableKind {
    const char* key;
    uint16_t category;
};
inline constexpr std::array<TableKind, 8> TABLE_KINDS = {{{"thrown_pierce", 0},
                                                          {"thrown_rock", 1},
                                                          {"berries", 2},
                                                          {"foods", 3},
                                                          {"hold", 4},
                                                          {"tms", 5},
                                                          {"orbs", 9},
                                                          {"others", 8}}};

// One item table and what its template holds for it: "item_cat_<key>_store", "..._tree" and the
// completion "completion_item_<key>" with its store.
struct Table {
    Table();
    ~Table();
    std::string key;
    uint16_t category = 0;
    Glib::RefPtr<Gtk::ListStore> store;
    Gtk::TreeView* tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> completion_store;
    Glib::RefPtr<Gtk::EntryCompletion> completion;
    std::unique_ptr<ListIconRenderer> icons;  // of COL_ICON
};

// The item tables of TABLE_KINDS from the template `template_name` names in its errors.
std::vector<std::unique_ptr<Table>> bind_tables(const Glib::RefPtr<Gtk::Builder>& builder,
                                                const std::string& template_name);

// What the cells and buttons of item table `table` (an index of the tables) call.
struct TableHandlers {
    std::function<void(size_t table, const Glib::ustring& path, const Glib::ustring& text)> name_edited;
    std::function<void(size_t table, const Glib::ustring& path, const Glib::ustring& text)> weight_edited;
    std::function<void(size_t table)> add_clicked;
    std::function<void(size_t table)> remove_clicked;
};

// Connects the name and weight cells ("cr_items_cat_<key>_item_name", "..._weight") and the
// buttons ("item_cat_<key>_add", "..._remove") of every table to `handlers`; an edited name
// offers the table's completion. The connections, for a page that drops them before its widgets.
std::vector<sigc::connection> connect_tables(const Glib::RefPtr<Gtk::Builder>& builder,
                                             const std::vector<std::unique_ptr<Table>>& tables,
                                             const TableHandlers& handlers);

// A weight as typed: a whole number of 0 or more that fits 64 bits ("00" is 0), blanks around it
// allowed; else nothing.
std::optional<int64_t> weight_from_text(const std::string& typed);

// "12.500%" for a weight of a total with that many decimals; a total of 0 or less counts as 1.
std::string chance_text(int64_t weight, int64_t total, int decimals);

// The category table of `list`: the categories of it that `shown` holds, with their relative
// weights and chances (three decimals).
void fill_category_rows(const Glib::RefPtr<Gtk::ListStore>& store, const lanternox_files::MappaItemList& list,
                        const Categories& shown);

// Fills a choice store with the categories of `shown` that `list` does not hold; their ids.
std::vector<uint16_t> fill_category_choices(const Glib::RefPtr<Gtk::ListStore>& choices,
                                            const lanternox_files::MappaItemList& list, const Categories& shown);

// Runs `dialog`, whose combo box `choice` offers categories, and appends the chosen one to the
// category table with weight 0. False when the user chose none.
bool add_chosen_category(Gtk::Dialog& dialog, Gtk::ComboBox& choice, const Glib::RefPtr<Gtk::ListStore>& store);

// Whether a category may go from the category table: the last one may not, which an error box says.
bool category_may_go(const Glib::RefPtr<Gtk::ListStore>& store);

// Whether item `id` (none: a number that did not fit) may stand in `table`: an item of the
// table's category that the table does not list yet. An error box says why not.
bool item_may_join(const Table& table, const Categories& shown, std::optional<int64_t> id);

// The first item of the table's category that the table does not list yet; none, which an error
// box says, when it lists them all.
std::optional<int> item_to_add(const Table& table, const Categories& shown);

}  // namespace lanternox::item_spawn
