/*
 * Helpers shared by the pages that edit item spawn tables: binding one table per entry of
 * TABLE_KINDS from a template, connecting cell renderers and buttons to handlers that receive the
 * table's index, parsing typed weights, formatting chances, filling category rows and choices from
 * a MappaItemList, and checks that report refusals through display_error. bind_tables creates the
 * tables in TABLE_KINDS order. connect_tables passes each table's position in the vector it is
 * given to the handlers, so that vector should be the one bind_tables returned. The rows share the
 * COL_ and CHOICE_ column constants.
 */
#include "lanternox/module/moves_items/widget/item_spawn_tables.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <set>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

namespace lanternox::item_spawn {

using lanternox_files::_;

namespace {

// Wraps the text in a Glib::ustring before storing it in the column.
void set_text(const Gtk::TreeModel::Row& row, int column, const std::string& text) {
    row.set_value(column, Glib::ustring(text));
}

// Reads the item or category id stored in COL_ID as an int.
int id_at(const Gtk::TreeModel::Row& row) {
    int id = 0;
    row.get_value(COL_ID, id);
    return id;
}

}  // namespace

Table::Table() = default;
Table::~Table() = default;

std::vector<std::unique_ptr<Table>> bind_tables(const Glib::RefPtr<Gtk::Builder>& builder,
                                                const std::string& template_name) {
    std::vector<std::unique_ptr<Table>> tables;
    for (const auto& kind : TABLE_KINDS) {
        auto table = std::make_unique<Table>();
        table->key = kind.key;
        table->category = kind.category;
        // Widget ids are built from the key, for example "item_cat_" + key + "_tree". A missing
        // widget is rethrown nested in an AssertionError that names both the template and the
        // table's key.
        try {
            table->store = builder_require<Gtk::ListStore>(builder, "item_cat_" + table->key + "_store");
            table->tree = &builder_require<Gtk::TreeView>(builder, "item_cat_" + table->key + "_tree");
            table->completion_store =
                builder_require<Gtk::ListStore>(builder, "completion_item_" + table->key + "_store");
            table->completion = builder_require<Gtk::EntryCompletion>(builder, "completion_item_" + table->key);
        } catch (const AssertionError&) {
            std::throw_with_nested(
                AssertionError("The " + template_name + " template lacks the " + table->key + " item table."));
        }
        // Each table gets its own icon renderer, drawing into COL_ICON.
        table->icons = std::make_unique<ListIconRenderer>(COL_ICON);
        tables.push_back(std::move(table));
    }
    return tables;
}

std::vector<sigc::connection> connect_tables(const Glib::RefPtr<Gtk::Builder>& builder,
                                             const std::vector<std::unique_ptr<Table>>& tables,
                                             const TableHandlers& handlers) {
    std::vector<sigc::connection> connections;
    // t is the table's index in the vector, captured by value and passed to each handler so it can
    // tell which table fired.
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::string& key = tables[t]->key;
        auto* name = builder_require<Gtk::CellRendererText>(builder, "cr_items_cat_" + key + "_item_name").get();
        connections.push_back(name->signal_edited().connect(
            [edited = handlers.name_edited, t](const Glib::ustring& path, const Glib::ustring& text) {
                edited(t, path, text);
            }));
        connections.push_back(name->signal_editing_started().connect(
            [table = tables[t].get()](Gtk::CellEditable* editable, const Glib::ustring&) {
                if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(table->completion);
            }));
        connections.push_back(
            builder_require<Gtk::CellRendererText>(builder, "cr_items_cat_" + key + "_weight")
                ->signal_edited()
                .connect([edited = handlers.weight_edited, t](const Glib::ustring& path, const Glib::ustring& text) {
                    edited(t, path, text);
                }));
        connections.push_back(builder_require<Gtk::Button>(builder, "item_cat_" + key + "_add")
                                  .signal_clicked()
                                  .connect([clicked = handlers.add_clicked, t] { clicked(t); }));
        connections.push_back(builder_require<Gtk::Button>(builder, "item_cat_" + key + "_remove")
                                  .signal_clicked()
                                  .connect([clicked = handlers.remove_clicked, t] { clicked(t); }));
    }
    return connections;
}

// Trims spaces and tabs, drops one leading '+', and accepts only digits. For example " +42 " gives
// 42, while "-3", "+", "" and "4 2" give nullopt. A digit string too large for int64_t makes
// from_chars fail, which also gives nullopt.
std::optional<int64_t> weight_from_text(const std::string& typed) {
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    std::string text = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    if (text.front() == '+') text.erase(0, 1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A total of zero or less divides by 1 instead. For example weight 1, total 3 and 3 decimals give
// "33.333%".
std::string chance_text(int64_t weight, int64_t total, int decimals) {
    const double divisor = total <= 0 ? 1.0 : static_cast<double>(total);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f%%", decimals, static_cast<double>(weight) / divisor * 100.0);
    return buffer;
}

// Stored weights are converted to relative ones, and relative[i] is read at the same index as
// list.categories[i]. The total counts every category in the list, including those skipped below
// for lacking an entry in shown, so the chances shown can add up to less than 100%.
void fill_category_rows(const Glib::RefPtr<Gtk::ListStore>& store, const lanternox_files::MappaItemList& list,
                        const Categories& shown) {
    std::vector<int64_t> stored;
    for (const auto& [id, weight] : list.categories) stored.push_back(weight);
    const auto relative = lanternox_files::calculate_relative_weights(stored);
    int64_t total = 0;
    for (const auto weight : relative) total += weight;
    for (size_t i = 0; i < list.categories.size(); ++i) {
        const auto category = shown.find(list.categories[i].first);
        if (category == shown.end()) continue;
        auto row = *store->append();
        row.set_value(COL_ID, static_cast<int>(category->first));
        set_text(row, COL_NAME, category->second.name_localized());
        row.set_value(COL_GUARANTEED, false);
        set_text(row, COL_CHANCE, chance_text(relative[i], total, 3));
        set_text(row, COL_WEIGHT, std::to_string(relative[i]));
    }
}

// Offers only the categories of shown that the list does not already contain. The returned ids are
// in the same order as the appended rows, so a row index also indexes the returned vector.
std::vector<uint16_t> fill_category_choices(const Glib::RefPtr<Gtk::ListStore>& choices,
                                            const lanternox_files::MappaItemList& list, const Categories& shown) {
    choices->clear();
    std::set<uint16_t> listed;
    for (const auto& [id, weight] : list.categories) listed.insert(id);
    std::vector<uint16_t> available;
    for (const auto& [id, category] : shown) {
        if (listed.contains(id)) continue;
        auto row = *choices->append();
        row.set_value(CHOICE_ID, static_cast<int>(id));
        set_text(row, CHOICE_NAME, category.name_localized());
        available.push_back(id);
    }
    return available;
}

// Runs the dialog modally and hides it whatever the response. A row is added only for APPLY with
// an active choice, with weight 0 and chance "0%", and the return value tells the caller whether
// that happened.
bool add_chosen_category(Gtk::Dialog& dialog, Gtk::ComboBox& choice, const Glib::RefPtr<Gtk::ListStore>& store) {
    const int response = dialog.run();
    dialog.hide();
    if (response != Gtk::RESPONSE_APPLY) return false;
    const auto chosen = choice.get_active();
    if (!chosen) return false;
    int id = 0;
    Glib::ustring label;
    chosen->get_value(CHOICE_ID, id);
    chosen->get_value(CHOICE_NAME, label);
    auto row = *store->append();
    row.set_value(COL_ID, id);
    set_text(row, COL_NAME, label.raw());
    row.set_value(COL_GUARANTEED, false);
    set_text(row, COL_CHANCE, "0%");
    set_text(row, COL_WEIGHT, "0");
    return true;
}

bool category_may_go(const Glib::RefPtr<Gtk::ListStore>& store) {
    // At least two rows are required, so removing one can never leave the list without categories.
    if (store->children().size() >= 2) return true;
    display_error(nullptr, _("The last category can not be removed."),
                  {.error_title = _("Can't remove category."), .should_report = false});
    return false;
}

bool item_may_join(const Table& table, const Categories& shown, std::optional<int64_t> id) {
    const auto category = shown.find(table.category);
    // The 0xFFFF check comes before the cast, so 70000 is refused instead of being truncated to
    // 4464. A null id and a table whose category is not in shown are refused with the same
    // message.
    if (!id || *id > 0xFFFF || category == shown.end() ||
        !category->second.is_item_in_cat(static_cast<uint16_t>(*id))) {
        display_error(nullptr, _("This item does not belong in this category. Please chose another item."),
                      {.error_title = _("Invalid item id"), .should_report = false});
        return false;
    }
    for (const auto& row : table.store->children()) {
        if (id_at(row) == *id) {
            display_error(nullptr, _("This item is already in the list."),
                          {.error_title = _("Can not use this item"), .should_report = false});
            return false;
        }
    }
    return true;
}

// Returns the first id, in the category's item_ids order, that the table does not list yet. It
// also returns nullopt, with the same message, when the table's category is not in shown.
std::optional<int> item_to_add(const Table& table, const Categories& shown) {
    std::set<int> listed;
    for (const auto& row : table.store->children()) listed.insert(id_at(row));
    const auto category = shown.find(table.category);
    if (category != shown.end()) {
        for (const auto id : category->second.item_ids()) {
            if (!listed.contains(id)) return id;
        }
    }
    display_error(nullptr, _("All items are already in the list"),
                  {.error_title = _("Can not add item."), .should_report = false});
    return std::nullopt;
}

}  // namespace lanternox::item_spawn
