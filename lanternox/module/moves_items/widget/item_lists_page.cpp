/*
 * Edits one item spawn list at a time: a table of categories with weights and chances, and one
 * table of items per category with weights, chances and icons. Without item lists the stack shows
 * "box_na" and nothing is wired. Otherwise the constructor binds the widgets, collects the shown
 * categories and item labels, binds the item tables through item_spawn and loads list 0. load_list
 * fills every store from the module's list. Each edit changes a row, recomputes that store's
 * chances, and save_item_spawn_rates writes all stores back into the list and marks it modified.
 * Category choices from the combo cell arrive at the next idle turn.
 */
#include "lanternox/module/moves_items/widget/item_lists_page.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <stdexcept>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/module/moves_items/widget/item_spawn_tables.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/item_spawn_list.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"
#include "lanternox_files/item/item_list.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::moves_items {

using lanternox_files::_;
namespace lf = lanternox_files;

namespace {

// Columns of the category store and of the item stores.
constexpr int LISTS_COL_ID = item_spawn::COL_ID;
constexpr int LISTS_COL_NAME = item_spawn::COL_NAME;
constexpr int LISTS_COL_GUARANTEED = item_spawn::COL_GUARANTEED;
constexpr int LISTS_COL_CHANCE = item_spawn::COL_CHANCE;
constexpr int LISTS_COL_WEIGHT = item_spawn::COL_WEIGHT;
constexpr int LISTS_COL_ICON = item_spawn::COL_ICON;
// Columns of the list selector and of the category choice stores.
constexpr int LISTS_CHOICE_ID = item_spawn::CHOICE_ID;
constexpr int LISTS_CHOICE_NAME = item_spawn::CHOICE_NAME;

// The categories the page shows; the unused category 7 is left out and dropped from a list by
// its first edit.
constexpr uint16_t LISTS_PAGE_CATEGORIES[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10};

// Reads a string column as its raw UTF-8 bytes.
std::string item_lists_text(const Gtk::TreeModel::Row& row, int column) {
    Glib::ustring text;
    row.get_value(column, text);
    return text.raw();
}

void item_lists_set_text(const Gtk::TreeModel::Row& row, int column, const std::string& text) {
    row.set_value(column, Glib::ustring(text));
}

int item_lists_id(const Gtk::TreeModel::Row& row) {
    int id = 0;
    row.get_value(LISTS_COL_ID, id);
    return id;
}

// The weight a row holds; rows hold only texts the page wrote.
int64_t item_lists_weight_at(const Gtk::TreeModel::Row& row) {
    // An unreadable weight counts as 0: its chance is 0 and it adds nothing to the total.
    return item_spawn::weight_from_text(item_lists_text(row, LISTS_COL_WEIGHT)).value_or(0);
}

// Pads with zeros to at least three digits: 7 gives "007" and 1234 gives "1234".
std::string item_lists_three_digits(int64_t id) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(id));
    return buffer;
}

}  // namespace

// Exposes item_spawn's table list, one kind per bound item table.
const std::array<LxMovesItemsItemListsPage::TableKind, LxMovesItemsItemListsPage::TABLE_COUNT>&
LxMovesItemsItemListsPage::table_kinds() {
    return item_spawn::TABLE_KINDS;
}

std::vector<std::string> LxMovesItemsItemListsPage::item_list_names() {
    // The index of each name is the list number passed to get_item_list, and the selector shows
    // all 26 in this order.
    return {_("E Floors Rewards"),   _("D Floors Rewards"),   _("C Floors Rewards"),   _("B Floors Rewards"),
            _("A Floors Rewards"),   _("S Floors Rewards"),   _("★1 Floors Rewards"),  _("★2 Floors Rewards"),
            _("★3 Floors Rewards"),  _("★4 Floors Rewards"),  _("★5 Floors Rewards"),  _("★6 Floors Rewards"),
            _("★7 Floors Rewards"),  _("★8 Floors Rewards"),  _("★9 Floors Rewards"),  _("Kecleon Shop 1"),
            _("Kecleon Orbs/TMs 1"), _("Kecleon Shop 2"),     _("Kecleon Orbs/TMs 2"), _("Kecleon Shop 3"),
            _("Kecleon Orbs/TMs 3"), _("Kecleon Shop 4"),     _("Kecleon Orbs/TMs 4"), _("Unknown 1"),
            _("Unknown 2"),          _("Unknown 3")};
}

// Built the same way as the keys page: one shared template, with any load failure passed on to
// built_or_thrown.
LxMovesItemsItemListsPage* LxMovesItemsItemListsPage::create(MovesItemsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/moves_items/item_lists.ui");
    auto* page = page_template.instantiate<LxMovesItemsItemListsPage>(module, item_data);
    return built_or_thrown(page, page->construction_failure());
}

LxMovesItemsItemListsPage::LxMovesItemsItemListsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                     MovesItemsModule& module_, const ItemData&)
    : Gtk::Box(cobject),
      module(module_),
      strings(module_.get_project().get_string_provider()),
      sprites(module_.get_project().get_sprite_provider()) {
    stack = assert_not_none(builder_get_assert<Gtk::Stack>(builder, "stack"));
    cb_list_ids = assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, "cb_list_ids"));
    cb_list_ids_store = assert_not_none(builder_get_assert<Gtk::ListStore>(builder, "cb_list_ids_store"));
    item_categories_tree = assert_not_none(builder_get_assert<Gtk::TreeView>(builder, "item_categories_tree"));
    item_categories_store = assert_not_none(builder_get_assert<Gtk::ListStore>(builder, "item_categories_store"));
    cr_item_cat_name_store = assert_not_none(builder_get_assert<Gtk::ListStore>(builder, "cr_item_cat_name_store"));
    category_add_store = assert_not_none(builder_get_assert<Gtk::ListStore>(builder, "category_add_store"));
    dialog_category_add = assert_not_none(builder_get_assert<Gtk::Dialog>(builder, "dialog_category_add"));
    category_add_cb = assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, "category_add_cb"));

    // In this case no list is loaded and no signal is connected, so construction_failure stays
    // empty.
    if (!module.has_item_lists()) {
        stack->set_visible_child("box_na");
        return;
    }

    // A category listed in LISTS_PAGE_CATEGORIES but missing from the ROM data is skipped.
    const auto& all_categories = module.get_project().load_rom_data()->dungeon_data.item_categories;
    for (const uint16_t id : LISTS_PAGE_CATEGORIES) {
        const auto category = all_categories.find(id);
        if (category != all_categories.end()) categories.emplace(id, category->second);
    }
    const auto names = strings->get_all(StringType::ITEM_NAMES);
    item_texts.reserve(lf::MAX_ITEM_ID);
    // One label per id below MAX_ITEM_ID, of the form "Name (#007)", with the name empty where the
    // string list is shorter. The "(#digits)" suffix is what on_item_name_edited reads back.
    for (int id = 0; id < lf::MAX_ITEM_ID; ++id) {
        const auto index = static_cast<size_t>(id);
        item_texts.push_back((index < names.size() ? names[index] : std::string()) + " (#" + item_lists_three_digits(id) + ")");
    }
    // item_data_count limits which ids get a name and an icon.
    item_data_count = module.get_item_p()->item_list.size();

    tables = item_spawn::bind_tables(builder, "item lists");

    // The combo cell reports its choice while its own signal runs: the chosen row is copied and
    // the change runs at the next idle turn (dropped with the page).
    auto deferred = glib_async(*this, [this](const Glib::ustring& path, int category_id, const Glib::ustring& label) {
        on_cr_items_cat_name_changed(path, category_id, label);
    });
    assert_not_none(builder_get_assert<Gtk::CellRendererCombo>(builder, "cr_items_cat_name"))
        ->signal_changed()
        .connect([deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
            int id = 0;
            Glib::ustring label;
            // The values are taken from the iterator now, because the handler refills
            // cr_item_cat_name_store through fill_category_choices.
            chosen->get_value(LISTS_CHOICE_ID, id);
            chosen->get_value(LISTS_CHOICE_NAME, label);
            deferred(path, id, label);
        });
    assert_not_none(builder_get_assert<Gtk::CellRendererText>(builder, "cr_items_cat_weight"))
        ->signal_edited()
        .connect(sigc::mem_fun(*this, &LxMovesItemsItemListsPage::on_cr_items_cat_weight_edited));
    assert_not_none(builder_get_assert<Gtk::Button>(builder, "item_categories_add"))
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &LxMovesItemsItemListsPage::on_item_categories_add_clicked));
    assert_not_none(builder_get_assert<Gtk::Button>(builder, "item_categories_remove"))
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &LxMovesItemsItemListsPage::on_item_categories_remove_clicked));
    // Each handler gets the table's position in tables as its index.
    item_spawn::connect_tables(
        builder, tables,
        {.name_edited = [this](size_t t, const Glib::ustring& path,
                               const Glib::ustring& text) { on_item_name_edited(t, path, text); },
         .weight_edited = [this](size_t t, const Glib::ustring& path,
                                 const Glib::ustring& text) { on_item_weight_edited(t, path, text); },
         .add_clicked = [this](size_t t) { on_item_add_clicked(t); },
         .remove_clicked = [this](size_t t) { on_item_remove_clicked(t); }});

    const auto list_names = item_list_names();
    for (size_t n = 0; n < list_names.size(); ++n) {
        auto row = *cb_list_ids_store->append();
        // Row n of the selector carries list number n.
        row.set_value(LISTS_CHOICE_ID, static_cast<int>(n));
        item_lists_set_text(row, LISTS_CHOICE_NAME, list_names[n]);
    }
    // As on the keys page, the change signal is not connected yet, so the call below does the
    // first load.
    cb_list_ids->set_active(0);
    // The first list is read here, not from the signal, so that a damaged file stops the page.
    try {
        on_list_id_changed();
    } catch (...) {
        failure = std::current_exception();
        // On failure the page stops before the change signal is connected and before box_list is
        // shown.
        return;
    }
    cb_list_ids->signal_changed().connect(sigc::mem_fun(*this, &LxMovesItemsItemListsPage::on_list_id_changed));
    // This rewrites every chance from the weights in the store, with 2 as chance_text's last
    // argument, replacing the texts that load_list wrote with 3.
    recalculate(item_categories_store);
    for (const auto& table : tables) recalculate(table->store);
    stack->set_visible_child("box_list");
}

LxMovesItemsItemListsPage::~LxMovesItemsItemListsPage() {
    safe_destroy(dialog_category_add);
    dialog_category_add = nullptr;
}

bool LxMovesItemsItemListsPage::shows_editor() const {
    // True only after a successful load in the constructor.
    return stack->get_visible_child_name() == "box_list";
}

void LxMovesItemsItemListsPage::select_list(int list_number) {
    cb_list_ids->set_active(list_number);
}

Gtk::TreeView& LxMovesItemsItemListsPage::item_tree(size_t table) {
    // at() throws std::out_of_range for a table index past the bound tables.
    return *tables.at(table)->tree;
}

std::vector<LxMovesItemsItemListsPage::ShownRow> LxMovesItemsItemListsPage::category_rows() const {
    std::vector<ShownRow> rows;
    for (const auto& row : item_categories_store->children()) {
        rows.push_back({item_lists_id(row), item_lists_text(row, LISTS_COL_NAME), item_lists_text(row, LISTS_COL_CHANCE),
                        item_lists_text(row, LISTS_COL_WEIGHT), false});
    }
    return rows;
}

std::vector<LxMovesItemsItemListsPage::ShownRow> LxMovesItemsItemListsPage::item_rows(size_t table) const {
    std::vector<ShownRow> rows;
    for (const auto& row : tables.at(table)->store->children()) {
        Glib::RefPtr<Gdk::Pixbuf> icon;
        row.get_value(LISTS_COL_ICON, icon);
        // The last field records only whether the row has an icon set.
        rows.push_back({item_lists_id(row), item_lists_text(row, LISTS_COL_NAME), item_lists_text(row, LISTS_COL_CHANCE),
                        item_lists_text(row, LISTS_COL_WEIGHT), static_cast<bool>(icon)});
    }
    return rows;
}

std::vector<std::string> LxMovesItemsItemListsPage::completion(size_t table) const {
    std::vector<std::string> texts;
    for (const auto& row : tables.at(table)->completion_store->children()) texts.push_back(item_lists_text(row, 0));
    return texts;
}

std::vector<int> LxMovesItemsItemListsPage::category_choices() const {
    std::vector<int> ids;
    for (const auto& row : cr_item_cat_name_store->children()) ids.push_back(item_lists_id(row));
    return ids;
}

// --- Loading ---------------------------------------------------------------------------------------

std::string LxMovesItemsItemListsPage::item_text(int item_id) const {
    // Both bounds must hold. For example, id 5 with only 3 item entries gives "(#005)".
    if (item_id >= 0 && static_cast<size_t>(item_id) < item_texts.size() &&
        static_cast<size_t>(item_id) < item_data_count) {
        return item_texts[static_cast<size_t>(item_id)];
    }
    // Past the bound of item ids, or without item data, there is no name: the row keeps its number.
    return "(#" + item_lists_three_digits(item_id) + ")";
}

Glib::RefPtr<Gdk::Pixbuf> LxMovesItemsItemListsPage::item_icon(ItemTable& table, int item_id, size_t row) {
    // Ids outside the same bounds as item_text get no icon.
    if (item_id < 0 || item_id >= lf::MAX_ITEM_ID || static_cast<size_t>(item_id) >= item_data_count) return {};
    // The item entry and the provider are captured by value, so the loader can still run after
    // this call returns. The row number, as text and as index, tells the loader which row it
    // fills.
    const lf::ItemPEntry item = module.get_item(item_id).item;
    auto provider = sprites;
    return table.icons->load_icon(
        table.store, [provider, item](const AfterLoadCb& cb) { return provider->get_for_item(item, cb); },
        std::to_string(row), row);
}

void LxMovesItemsItemListsPage::append_item_row(ItemTable& table, int item_id, const std::string& chance,
                                                const std::string& weight) {
    // The row count before the append is the index the new row gets, which is used for its icon.
    const size_t row_number = table.store->children().size();
    auto row = *table.store->append();
    row.set_value(LISTS_COL_ID, item_id);
    item_lists_set_text(row, LISTS_COL_NAME, item_text(item_id));
    row.set_value(LISTS_COL_GUARANTEED, false);
    item_lists_set_text(row, LISTS_COL_CHANCE, chance);
    item_lists_set_text(row, LISTS_COL_WEIGHT, weight);
    row.set_value(LISTS_COL_ICON, item_icon(table, item_id, row_number));
}

void LxMovesItemsItemListsPage::rebuild_completions() {
    for (const auto& table : tables) {
        table->completion_store->clear();
        const auto category = categories.find(table->category);
        if (category == categories.end()) continue;
        // Only ids of the table's category below MAX_ITEM_ID are offered. They use the same labels
        // as the rows, so a chosen completion carries its "(#id)".
        for (const auto id : category->second.item_ids()) {
            if (id >= lf::MAX_ITEM_ID) continue;
            item_lists_set_text(*table->completion_store->append(), 0, item_texts[id]);
        }
    }
}

void LxMovesItemsItemListsPage::on_list_id_changed() {
    const auto active = cb_list_ids->get_active();
    // With no active row, the current list stays shown.
    if (!active) return;
    int number = 0;
    active->get_value(LISTS_CHOICE_ID, number);
    load_list(number);
}

void LxMovesItemsItemListsPage::load_list(int list_number) {
    // list keeps the module's list, and save_item_spawn_rates writes into it in place.
    list = module.get_item_list(list_number);
    list_id = list_number;
    rebuild_completions();
    item_categories_store->clear();
    for (auto& table : tables) {
        // Each table's icons are unloaded before its store is cleared.
        table->icons->unload();
        table->store->clear();
    }

    item_spawn::fill_category_rows(item_categories_store, *list, categories);

    for (auto& table : tables) {
        const auto category = categories.find(table->category);
        if (category == categories.end()) continue;
        // Each table takes the list's items of its category, in list order.
        std::vector<std::pair<uint16_t, uint16_t>> items;
        for (const auto& item : list->items) {
            if (category->second.is_item_in_cat(item.first)) items.push_back(item);
        }
        std::vector<int64_t> stored;
        for (const auto& [id, weight] : items) stored.push_back(weight);
        const auto relative = lf::calculate_relative_weights(stored);
        int64_t total = 0;
        for (const auto weight : relative) total += weight;
        for (size_t i = 0; i < items.size(); ++i) {
            // Each row shows its relative weight, and its chance is that weight over the table's
            // total, with 3 as chance_text's last argument.
            append_item_row(*table, items[i].first, item_spawn::chance_text(relative[i], total, 3), std::to_string(relative[i]));
        }
    }
    // The category choices are refilled for the newly loaded list.
    fill_category_choices(cr_item_cat_name_store);
}

void LxMovesItemsItemListsPage::recalculate(const Glib::RefPtr<Gtk::ListStore>& store) const {
    // The first pass sums the total, and the second pass writes each row's chance from its own
    // weight and that total.
    int64_t total = 0;
    for (const auto& row : store->children()) total += item_lists_weight_at(row);
    for (const auto& row : store->children()) item_lists_set_text(row, LISTS_COL_CHANCE, item_spawn::chance_text(item_lists_weight_at(row), total, 2));
}

void LxMovesItemsItemListsPage::fill_category_choices(const Glib::RefPtr<Gtk::ListStore>& store) const {
    item_spawn::fill_category_choices(store, *list, categories);
}

// --- Writing ---------------------------------------------------------------------------------------

void LxMovesItemsItemListsPage::save_item_spawn_rates() {
    // Every store is written back, not only the edited one: ids and weights of the categories,
    // then one row vector per table in tables order. write_item_spawn_list turns these, with
    // categories, into the list's categories and items.
    std::vector<lf::ItemSpawnRow> category_rows;
    for (const auto& row : item_categories_store->children()) {
        category_rows.push_back({.id = static_cast<uint16_t>(item_lists_id(row)), .weight = item_lists_weight_at(row)});
    }
    std::vector<std::vector<lf::ItemSpawnRow>> item_tables;
    for (const auto& table : tables) {
        auto& rows = item_tables.emplace_back();
        for (const auto& row : table->store->children()) {
            rows.push_back({.id = static_cast<uint16_t>(item_lists_id(row)), .weight = item_lists_weight_at(row)});
        }
    }
    const auto written = lf::write_item_spawn_list(category_rows, item_tables, categories);
    list->categories = written.categories;
    list->items = written.items;
    module.mark_item_list_as_modified(list_id);
}

// --- Categories ------------------------------------------------------------------------------------

void LxMovesItemsItemListsPage::on_cr_items_cat_name_changed(const Glib::ustring& path, int category_id,
                                                             const Glib::ustring& label) {
    // A row gone by the idle turn has no iterator, and the choice is dropped.
    auto iter = item_categories_store->get_iter(path);
    if (!iter) return;
    iter->set_value(LISTS_COL_ID, category_id);
    item_lists_set_text(*iter, LISTS_COL_NAME, label.raw());
    save_item_spawn_rates();
    // The choices are refilled after saving, from the updated list.
    fill_category_choices(cr_item_cat_name_store);
}

void LxMovesItemsItemListsPage::on_cr_items_cat_weight_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto weight = item_spawn::weight_from_text(text.raw());
    // An unreadable weight drops the edit. Otherwise the row stores the number printed again from
    // the parsed value.
    if (!weight) return;
    auto iter = item_categories_store->get_iter(path);
    if (!iter) return;
    item_lists_set_text(*iter, LISTS_COL_WEIGHT, std::to_string(*weight));
    recalculate(item_categories_store);
    save_item_spawn_rates();
}

void LxMovesItemsItemListsPage::on_item_categories_add_clicked() {
    fill_category_choices(category_add_store);
    // An empty choice store means every page category is already in the list.
    if (category_add_store->children().empty()) {
        display_error(nullptr, _("All categories are already in the list."), {.error_title = _("Can not add category")});
        return;
    }
    category_add_cb->set_active(0);
    if (auto* parent = main_window_or_null()) {
        dialog_category_add->set_attached_to(*parent);
        dialog_category_add->set_transient_for(*parent);
    }
    // add_chosen_category runs the dialog. When it reports nothing added, nothing is saved.
    if (!item_spawn::add_chosen_category(*dialog_category_add, *category_add_cb, item_categories_store)) return;
    save_item_spawn_rates();
    fill_category_choices(cr_item_cat_name_store);
}

void LxMovesItemsItemListsPage::on_item_categories_remove_clicked() {
    // category_may_go decides whether a row may go. With no selection the store is still
    // recomputed and saved.
    if (!item_spawn::category_may_go(item_categories_store)) return;
    if (auto selected = item_categories_tree->get_selection()->get_selected()) item_categories_store->erase(selected);
    recalculate(item_categories_store);
    save_item_spawn_rates();
}

// --- Item tables -----------------------------------------------------------------------------------

void LxMovesItemsItemListsPage::on_item_name_edited(size_t table_index, const Glib::ustring& path,
                                                    const Glib::ustring& text) {
    auto& table = *tables.at(table_index);
    // The last "(#digits)" of the text names the item.
    static const std::regex group(R"(\(#(\d+)\))");
    const std::string typed = text.raw();
    std::optional<std::string> digits;
    // Every match is visited and the last one wins: "Apple (#3) (#120)" names item 120.
    for (auto it = std::sregex_iterator(typed.begin(), typed.end(), group); it != std::sregex_iterator(); ++it) {
        digits = (*it)[1].str();
    }
    if (!digits) return;
    const auto id = item_spawn::weight_from_text(*digits);
    // The parsed id, which may be empty, goes to item_may_join, which decides whether it may enter
    // this table.
    if (!item_spawn::item_may_join(table, categories, id)) return;
    auto iter = table.store->get_iter(path);
    if (!iter) return;
    const int item_id = static_cast<int>(*id);
    iter->set_value(LISTS_COL_ID, item_id);
    item_lists_set_text(*iter, LISTS_COL_NAME, item_text(item_id));
    // The row's index comes from its path and places its new icon.
    const auto row_number = static_cast<size_t>(table.store->get_path(iter)[0]);
    iter->set_value(LISTS_COL_ICON, item_icon(table, item_id, row_number));
    save_item_spawn_rates();
}

void LxMovesItemsItemListsPage::on_item_weight_edited(size_t table_index, const Glib::ustring& path,
                                                      const Glib::ustring& text) {
    auto& table = *tables.at(table_index);
    const auto weight = item_spawn::weight_from_text(text.raw());
    if (!weight) return;
    auto iter = table.store->get_iter(path);
    if (!iter) return;
    item_lists_set_text(*iter, LISTS_COL_WEIGHT, std::to_string(*weight));
    recalculate(table.store);
    save_item_spawn_rates();
}

void LxMovesItemsItemListsPage::on_item_add_clicked(size_t table_index) {
    auto& table = *tables.at(table_index);
    const auto id = item_spawn::item_to_add(table, categories);
    if (!id) return;
    // A new row starts with weight 0, which leaves the total and the other chances unchanged, so
    // no recalculation is needed.
    append_item_row(table, *id, "0%", "0");
    save_item_spawn_rates();
}

void LxMovesItemsItemListsPage::on_item_remove_clicked(size_t table_index) {
    auto& table = *tables.at(table_index);
    // With no selection nothing is erased, but the chances are still recomputed and the list
    // saved.
    if (auto selected = table.tree->get_selection()->get_selected()) table.store->erase(selected);
    recalculate(table.store);
    save_item_spawn_rates();
}

}  // namespace lanternox::moves_items
