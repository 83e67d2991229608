// The floor page's item lists: a category table and one item table per category with items.
#include <gdkmm/pixbuf.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>
#include <set>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/moves_items/widget/item_spawn_tables.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/module/dungeon/floor_spawns.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox/module/dungeon/widget/floor_page_detail.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/item_spawn_list.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;
namespace fd = floor_detail;

// Static, so every floor page shares it. The notebook switch handler stores the chosen list here,
// and it starts at the floor list.
FloorEditItemList LxDungeonFloorPage::last_open_tab_item_lists = FloorEditItemList::FLOOR;

namespace {

// Columns of the category store and of the item stores.
constexpr int COL_ID = item_spawn::COL_ID;
constexpr int COL_NAME = item_spawn::COL_NAME;
constexpr int COL_GUARANTEED = item_spawn::COL_GUARANTEED;
constexpr int COL_CHANCE = item_spawn::COL_CHANCE;
constexpr int COL_WEIGHT = item_spawn::COL_WEIGHT;
// The icon column is the one handed to each table's ListIconRenderer, so loaded pixbufs land in
// this column of the row they were requested for.
constexpr int COL_ICON = item_spawn::COL_ICON;
// Columns of the category choice stores.
constexpr int CHOICE_ID = item_spawn::CHOICE_ID;
constexpr int CHOICE_NAME = item_spawn::CHOICE_NAME;

// The categories the page shows: all but the unused one.
constexpr uint16_t UNUSED_CATEGORY_ID = 7;

// The id is read as an int. save_item_spawn_rates narrows it to uint16_t when it builds the spawn
// rows.
int id_at(const Gtk::TreeModel::Row& row) {
    int id = 0;
    row.get_value(COL_ID, id);
    return id;
}

// Reads the guaranteed toggle of a category or item row. The handlers use it to keep guaranteed
// items at weight 0.
bool guaranteed_at(const Gtk::TreeModel::Row& row) {
    bool flag = false;
    row.get_value(COL_GUARANTEED, flag);
    return flag;
}

// Reads every row's weight text through number_in, so anything that is not a number counts as 0,
// and gets one chance text per weight from spawn_chance_texts. The second pass walks the rows in
// the same order and indexes the texts by row position, so texts[i] lands on the row whose weight
// was weights[i].
void recalculate(const Glib::RefPtr<Gtk::ListStore>& store) {
    std::vector<int64_t> weights;
    for (const auto& row : store->children()) weights.push_back(fd::number_in(fd::text_at(row, COL_WEIGHT)));
    const auto texts = spawn_chance_texts(weights);
    size_t i = 0;
    for (const auto& row : store->children()) fd::set_text(row, COL_CHANCE, texts[i++]);
}

}  // namespace

// Must run before any fill. It builds item_categories, looks up every widget and store the other
// methods use, and binds the item tables. Each signal connection is kept in connections.
void LxDungeonFloorPage::connect_item_handlers() {
    for (const auto& [id, category] : module.get_project().load_rom_data()->dungeon_data.item_categories) {
        // Skips category 7 and every id above LINKBOX_CATEGORY_ID. emplace keeps an entry already
        // present for an id, so a repeated call does not replace categories.
        if (id != UNUSED_CATEGORY_ID && id <= lf::LINKBOX_CATEGORY_ID) item_categories.emplace(id, category);
    }
    item_list_notebook = &builder_require<Gtk::Notebook>(builder, "item_list_notebook");
    sw_item_editor = &builder_require<Gtk::ScrolledWindow>(builder, "sw_item_editor");
    dialog_category_add = builder_get_assert<Gtk::Dialog>(builder, "dialog_category_add");
    category_add_cb = &builder_require<Gtk::ComboBox>(builder, "category_add_cb");
    item_categories_tree = &builder_require<Gtk::TreeView>(builder, "item_categories_tree");
    item_categories_store = builder_require<Gtk::ListStore>(builder, "item_categories_store");
    cr_item_cat_name_store = builder_require<Gtk::ListStore>(builder, "cr_item_cat_name_store");
    category_add_store = builder_require<Gtk::ListStore>(builder, "category_add_store");

    // One ItemTable per category table in the builder file. Handlers refer to a table by its index
    // in this vector.
    item_tables = item_spawn::bind_tables(builder, "floor");

    auto* category_name = builder_require<Gtk::CellRendererCombo>(builder, "cr_items_cat_name").get();
    // The combo cell reports its choice while its own signal runs: the chosen row is copied and the
    // change runs at the next idle turn (dropped with the page).
    auto deferred = glib_async(*this, [this](const Glib::ustring& path, int category_id, const Glib::ustring& label) {
        on_cr_items_cat_name_changed(path, category_id, label);
    });
    connections.push_back(category_name->signal_changed().connect(
        [deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
            // Only the plain id and label leave this handler. The deferred call gets copies, not
            // the iterator into the choice store.
            int id = 0;
            Glib::ustring label;
            chosen->get_value(CHOICE_ID, id);
            chosen->get_value(CHOICE_NAME, label);
            deferred(path, id, label);
        }));
    connections.push_back(builder_require<Gtk::CellRendererText>(builder, "cr_items_cat_weight")
                              ->signal_edited()
                              .connect(catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                                  on_cr_items_cat_weight_edited(path, text);
                              })));
    connections.push_back(builder_require<Gtk::Button>(builder, "item_categories_add")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_item_categories_add_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "item_categories_remove")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_item_categories_remove_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_help_item_spawn_tables")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_help_spawn_tables_clicked)));

    // The index t is captured by value, so each toggle handler knows its table. The builder names
    // the toggle renderer "cr_items_cat_<key>_guaranteed" after the table's key.
    for (size_t t = 0; t < item_tables.size(); ++t) {
        const std::string& key = item_tables[t]->key;
        connections.push_back(builder_require<Gtk::CellRendererToggle>(builder, "cr_items_cat_" + key + "_guaranteed")
                                  ->signal_toggled()
                                  .connect([this, t](const Glib::ustring& path) { on_cat_item_guaranteed_toggled(t, path); }));
    }
    // connect_tables hands back its connections, and they are kept with the page's other
    // connections.
    for (auto& connection : item_spawn::connect_tables(
             builder, item_tables,
             {.name_edited = [this](size_t t, const Glib::ustring& path,
                                    const Glib::ustring& text) { on_cat_item_name_changed(t, path, text); },
              .weight_edited = [this](size_t t, const Glib::ustring& path,
                                      const Glib::ustring& text) { on_cat_item_weight_changed(t, path, text); },
              .add_clicked = [this](size_t t) { on_cat_item_add_clicked(t); },
              .remove_clicked = [this](size_t t) { on_cat_item_remove_clicked(t); }})) {
        connections.push_back(connection);
    }
    // Switching notebook tabs chooses which of the entry's six item lists the tables show and
    // edit.
    connections.push_back(item_list_notebook->signal_switch_page().connect(
        sigc::mem_fun(*this, &LxDungeonFloorPage::on_item_list_notebook_switch_page)));
}

// Maps active_item_list to the matching list of the current floor entry. Every read and write of
// the tables goes through the reference returned here.
lf::MappaItemList& LxDungeonFloorPage::get_current_item_list() {
    switch (active_item_list) {
        case FloorEditItemList::FLOOR:
            return entry->floor_items;
        case FloorEditItemList::SHOP:
            return entry->shop_items;
        case FloorEditItemList::MONSTER_HOUSE:
            return entry->monster_house_items;
        case FloorEditItemList::BURIED:
            return entry->buried_items;
        case FloorEditItemList::UNK1:
            return entry->unk_items1;
        case FloorEditItemList::UNK2:
            return entry->unk_items2;
    }
    // Reached only when active_item_list holds a value outside the six enum cases.
    throw std::logic_error("Unknown floor edit item type");
}

// Returns the labels of column 0 of one table's completion store. at() throws std::out_of_range
// for a table index past the end.
std::vector<std::string> LxDungeonFloorPage::get_item_completion(size_t table) const {
    std::vector<std::string> labels;
    for (const auto& row : item_tables.at(table)->completion_store->children()) labels.push_back(fd::text_at(row, 0));
    return labels;
}

// --- Filling ---------------------------------------------------------------------------------------

void LxDungeonFloorPage::init_item_completion_store() {
    // Built once and then reused. Each id from 0 to MAX_ITEM_ID - 1 gets its name plus the padded
    // id, such as "<name> (#007)". on_cat_item_name_changed parses the "(#digits)" part back into
    // an id.
    if (item_names.empty()) {
        for (int id = 0; id < lf::MAX_ITEM_ID; ++id) {
            item_names[id] = strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(id)) + " (#" +
                             fd::three_digits(id) + ")";
        }
    }
    // Each completion store is emptied and refilled from its category's item ids. A table whose
    // category is not in item_categories stays empty.
    for (const auto& table : item_tables) {
        table->completion_store->clear();
        const auto category = item_categories.find(table->category);
        if (category == item_categories.end()) continue;
        std::set<uint16_t> added;
        for (const auto id : category->second.item_ids()) {
            // Ids at or past MAX_ITEM_ID are skipped. A repeated id is skipped because set::insert
            // reports false for it, so each name appears once.
            if (id >= lf::MAX_ITEM_ID || !added.insert(id).second) continue;
            fd::set_text(*table->completion_store->append(), 0, item_names.at(id));
        }
    }
}

// Ids outside 0 to item_count() - 1 get an empty pixbuf. Otherwise the icon is requested through
// the table's renderer, keyed by the row number as text. The lambda holds its own copies of the
// provider and the item, so a load that finishes later does not depend on this call's locals.
Glib::RefPtr<Gdk::Pixbuf> LxDungeonFloorPage::item_icon(ItemTable& table, int item_id, size_t row) {
    if (item_id < 0 || static_cast<size_t>(item_id) >= module.item_count()) return {};
    const auto item = module.get_item(item_id);
    auto provider = sprites;
    return table.icons->load_icon(
        table.store, [provider, item](const AfterLoadCb& cb) { return provider->get_for_item(item, cb); },
        std::to_string(row), row);
}

// Rebuilds the category table and every item table from the current list. Each store is cleared
// first, so nothing from the previously shown list remains.
void LxDungeonFloorPage::init_item_spawns() {
    init_item_completion_store();
    item_categories_store->clear();
    for (auto& table : item_tables) table->store->clear();

    const auto& list = get_current_item_list();
    item_spawn::fill_category_rows(item_categories_store, list, item_categories);

    for (auto& table : item_tables) {
        // A fresh icon renderer for each table on each fill, made before any row of that table is
        // added.
        table->icons = std::make_unique<ListIconRenderer>(COL_ICON);
        const auto category = item_categories.find(table->category);
        if (category == item_categories.end()) continue;
        std::vector<std::pair<uint16_t, uint16_t>> items;
        for (const auto& item : list.items) {
            if (category->second.is_item_in_cat(item.first)) items.push_back(item);
        }
        std::vector<int64_t> stored;
        for (const auto& [id, weight] : items) {
            // Guaranteed items are left out of the weights. relative is consumed in the order of
            // the non-guaranteed items. For example, with A guaranteed, B weighted and C weighted,
            // stored holds B and C, so B shows relative[0], C shows relative[1], and A shows
            // weight 0.
            if (weight != lf::GUARANTEED) stored.push_back(weight);
        }
        const auto relative = DungeonModule::calculate_relative_weights(stored);
        int64_t sum = 0;
        for (const auto weight : relative) sum += weight;
        size_t next = 0;
        for (const auto& [id, weight] : items) {
            const bool guaranteed = weight == lf::GUARANTEED;
            const int64_t shown = guaranteed ? 0 : relative[next++];
            // Taken before append, so it is the index the new row gets. item_icon uses it as the
            // icon key and row.
            const size_t row_number = table->store->children().size();
            auto row = *table->store->append();
            row.set_value(COL_ID, static_cast<int>(id));
            const auto name = item_names.find(id);
            // Ids without a prepared name show as their plain number.
            fd::set_text(row, COL_NAME, name == item_names.end() ? std::to_string(id) : name->second);
            row.set_value(COL_GUARANTEED, guaranteed);
            fd::set_text(row, COL_CHANCE, item_spawn::chance_text(shown, sum, 3));
            fd::set_text(row, COL_WEIGHT, std::to_string(shown));
            row.set_value(COL_ICON, item_icon(*table, id, row_number));
        }
    }
    // Refreshed after the category rows exist, so the name cell's choices match the categories now
    // listed.
    update_cr_item_cat_name_store();
}

// Redoes the chance texts of the category table and of every item table from their weight texts.
void LxDungeonFloorPage::recalculate_item_chances() {
    recalculate(item_categories_store);
    for (const auto& table : item_tables) recalculate(table->store);
}

// The returned ids are the categories offered in the store. An empty result tells
// on_item_categories_add_clicked that nothing is left to add.
std::vector<uint16_t> LxDungeonFloorPage::fill_available_categories_into_store(const Glib::RefPtr<Gtk::ListStore>& store) {
    return item_spawn::fill_category_choices(store, get_current_item_list(), item_categories);
}

void LxDungeonFloorPage::update_cr_item_cat_name_store() {
    fill_available_categories_into_store(cr_item_cat_name_store);
}

// --- Writing ---------------------------------------------------------------------------------------

void LxDungeonFloorPage::save_item_spawn_rates() {
    // Every handler that changes a row ends here, so the entry's current list is rebuilt from the
    // stores after each edit.
    std::vector<lf::ItemSpawnRow> categories;
    for (const auto& row : item_categories_store->children()) {
        categories.push_back({.id = static_cast<uint16_t>(id_at(row)), .weight = fd::number_in(fd::text_at(row, COL_WEIGHT))});
    }
    // One row vector per table, in item_tables order, even for a table with no rows.
    std::vector<std::vector<lf::ItemSpawnRow>> tables;
    for (const auto& table : item_tables) {
        auto& rows = tables.emplace_back();
        for (const auto& row : table->store->children()) {
            rows.push_back({.id = static_cast<uint16_t>(id_at(row)),
                            .weight = fd::number_in(fd::text_at(row, COL_WEIGHT)),
                            .guaranteed = guaranteed_at(row)});
        }
    }
    // The written categories and items replace those of the list now shown, and the page is marked
    // as modified.
    const auto written = lf::write_item_spawn_list(categories, tables, item_categories);
    auto& list = get_current_item_list();
    list.categories = written.categories;
    list.items = written.items;
    mark_as_modified();
}

// --- Switching lists -------------------------------------------------------------------------------

void LxDungeonFloorPage::on_item_list_notebook_switch_page(Gtk::Widget* page, guint page_num) {
    // The page index is taken as the list enum value, so the notebook pages follow the enum order.
    // A page past UNK2 changes nothing.
    if (page_num > static_cast<guint>(FloorEditItemList::UNK2)) return;
    active_item_list = static_cast<FloorEditItemList>(page_num);
    last_open_tab_item_lists = active_item_list;
    // There is a single item editor, and it moves into the Box of the shown page. A page that is
    // not a Box leaves the editor where it is.
    auto* box = dynamic_cast<Gtk::Box*>(page);
    if (box && sw_item_editor->get_parent() != box) {
        // Held across the move: the old parent drops its reference on remove.
        sw_item_editor->reference();
        if (auto* parent = sw_item_editor->get_parent()) dynamic_cast<Gtk::Container*>(parent)->remove(*sw_item_editor);
        box->pack_start(*sw_item_editor, true, true, 0);
        sw_item_editor->unreference();
    }
    // Refills all tables from the newly chosen list.
    init_item_spawns();
}

// --- Category table --------------------------------------------------------------------------------

void LxDungeonFloorPage::on_cr_items_cat_name_changed(const Glib::ustring& path, int category_id,
                                                      const Glib::ustring& label) {
    // A path that no longer names a row gives an invalid iterator, and the change is dropped.
    auto iter = item_categories_store->get_iter(path);
    if (!iter) return;
    iter->set_value(COL_ID, category_id);
    fd::set_text(*iter, COL_NAME, label.raw());
    // Saving first and then refreshing the choices means the chosen category drops out of the
    // offers for the other rows.
    save_item_spawn_rates();
    update_cr_item_cat_name_store();
}

void LxDungeonFloorPage::on_cr_items_cat_weight_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // Text that u16::from_text rejects leaves the row unchanged. The stored text is the parsed
    // value, not the typed text.
    const auto weight = u16::from_text(text.raw());
    if (!weight) return;
    auto iter = item_categories_store->get_iter(path);
    if (!iter) return;
    fd::set_text(*iter, COL_WEIGHT, std::to_string(*weight));
    recalculate(item_categories_store);
    save_item_spawn_rates();
}

void LxDungeonFloorPage::on_item_categories_add_clicked() {
    // Without a main window the dialog is shown unattached.
    if (auto* parent = main_window_or_null()) {
        dialog_category_add->set_attached_to(*parent);
        dialog_category_add->set_transient_for(*parent);
    }
    // Fills the dialog's choices. With none left, an error is shown and no dialog opens.
    if (fill_available_categories_into_store(category_add_store).empty()) {
        display_error(nullptr, _("All categories are already in the list."),
                      {.error_title = _("Can not add category")});
        return;
    }
    // Preselects the first offered category.
    category_add_cb->set_active(0);
    // A false result ends here without saving.
    if (!item_spawn::add_chosen_category(*dialog_category_add, *category_add_cb, item_categories_store)) return;
    save_item_spawn_rates();
    update_cr_item_cat_name_store();
}

void LxDungeonFloorPage::on_item_categories_remove_clicked() {
    // When category_may_go refuses, nothing is removed. After a removal the chances are redone,
    // the list is saved, and the choices are refreshed so the removed category can be picked
    // again.
    if (!item_spawn::category_may_go(item_categories_store)) return;
    if (auto selected = item_categories_tree->get_selection()->get_selected()) item_categories_store->erase(selected);
    recalculate(item_categories_store);
    save_item_spawn_rates();
    update_cr_item_cat_name_store();
}

// --- Item tables -----------------------------------------------------------------------------------

void LxDungeonFloorPage::on_cat_item_name_changed(size_t table_index, const Glib::ustring& path,
                                                  const Glib::ustring& text) {
    auto& table = *item_tables.at(table_index);
    // Matches any text holding "(#digits)". The leading .* is greedy, so with two such parts the
    // last wins: "A (#1) B (#2)" yields "2".
    static const std::regex pattern(R"(.*\(#(\d+)\).*)");
    std::smatch match;
    const std::string typed = text.raw();
    if (!std::regex_match(typed, match, pattern)) return;
    // The digits go through weight_from_text. An empty result, or an id that item_may_join refuses
    // for this table, leaves the row unchanged.
    const auto id = item_spawn::weight_from_text(match[1].str());
    if (!id || !item_spawn::item_may_join(table, item_categories, id)) return;
    auto iter = table.store->get_iter(path);
    if (!iter) return;
    const int item_id = static_cast<int>(*id);
    iter->set_value(COL_ID, item_id);
    fd::set_text(*iter, COL_NAME, item_names.contains(item_id) ? item_names.at(item_id) : std::to_string(item_id));
    // For a flat list store the path text is the row number, such as "3", and it is reused as the
    // icon key. std::stoul throws on text that does not start with a number.
    iter->set_value(COL_ICON, item_icon(table, item_id, static_cast<size_t>(std::stoul(path.raw()))));
    save_item_spawn_rates();
}

void LxDungeonFloorPage::on_cat_item_guaranteed_toggled(size_t table_index, const Glib::ustring& path) {
    auto& table = *item_tables.at(table_index);
    auto iter = table.store->get_iter(path);
    if (!iter) return;
    // Turning the flag on resets the weight to "0". Turning it off keeps weight 0 until the user
    // edits it.
    const bool now = !guaranteed_at(*iter);
    iter->set_value(COL_GUARANTEED, now);
    if (now) fd::set_text(*iter, COL_WEIGHT, "0");
    recalculate(table.store);
    save_item_spawn_rates();
}

void LxDungeonFloorPage::on_cat_item_weight_changed(size_t table_index, const Glib::ustring& path,
                                                    const Glib::ustring& text) {
    auto& table = *item_tables.at(table_index);
    const auto weight = item_spawn::weight_from_text(text.raw());
    if (!weight) return;
    auto iter = table.store->get_iter(path);
    // Guaranteed rows ignore weight edits, so they stay at 0.
    if (!iter || guaranteed_at(*iter)) return;
    fd::set_text(*iter, COL_WEIGHT, std::to_string(*weight));
    recalculate(table.store);
    save_item_spawn_rates();
}

void LxDungeonFloorPage::on_cat_item_add_clicked(size_t table_index) {
    auto& table = *item_tables.at(table_index);
    // With no id offered by item_to_add, no row is added.
    const auto id = item_spawn::item_to_add(table, item_categories);
    if (!id) return;
    // Index of the row about to be appended, used for its icon.
    const size_t row_number = table.store->children().size();
    auto row = *table.store->append();
    row.set_value(COL_ID, *id);
    fd::set_text(row, COL_NAME, item_names.contains(*id) ? item_names.at(*id) : std::to_string(*id));
    row.set_value(COL_GUARANTEED, false);
    // The new row starts unguaranteed with weight 0, and its chance text is set directly instead
    // of recalculated.
    fd::set_text(row, COL_CHANCE, "0%");
    fd::set_text(row, COL_WEIGHT, "0");
    row.set_value(COL_ICON, item_icon(table, *id, row_number));
    save_item_spawn_rates();
}

void LxDungeonFloorPage::on_cat_item_remove_clicked(size_t table_index) {
    auto& table = *item_tables.at(table_index);
    // With no selection nothing is erased, but the chances are still redone and the list is saved.
    if (auto selected = table.tree->get_selection()->get_selected()) table.store->erase(selected);
    recalculate(table.store);
    save_item_spawn_rates();
}

}  // namespace lanternox::dungeon
