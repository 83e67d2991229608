/*
 * Keeps a symbols tree row's value, flag, weight and list-text columns in step after an edit.
 * set_value writes the value columns first and only then looks up the list text, so a failed
 * lookup leaves the value already written. The list text comes from the row the editor chose, or
 * else from get_list_store_entry_by_key, which tries the dense-list position before a linear scan.
 */
#include "lanternox/module/symbols/store_entry_value_setter.h"

#include <gtkmm/liststore.h>

#include <charconv>
#include <stdexcept>

#include "lanternox/module/symbols/model_getter.h"
#include "lanternox/module/symbols/symbol_tree_columns.h"

namespace lanternox::symbols {

void StoreEntryValueSetter::set_value(const Gtk::TreeRow& row, const std::string& value, bool mark_unsaved,
                                      const std::optional<Gtk::TreeRow>& chosen) {
    const auto& cols = SymbolTreeColumns::get();
    row[cols.value] = value;
    // The flag drives the toggle: empty text and "0" read as false, and any other text, such as
    // "2", reads as true.
    row[cols.value_flag] = !(value.empty() || value == "0");
    if (mark_unsaved) row[cols.weight] = FONT_WEIGHT_UNSAVED;
    const Glib::RefPtr<Gtk::ListStore> list = row[cols.value_list];
    if (!list) {
        row[cols.list_text] = Glib::ustring();
    } else if (chosen) {
        row[cols.list_text] = Glib::ustring((*chosen)[ModelGetter::columns().text]);
    } else {
        long long key = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), key);
        // The whole text must be a decimal integer. "12" gives 12 and "-3" gives -3, while "12a"
        // and "0x5" stop before the end and are rejected.
        if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
            throw std::out_of_range("The value " + value + " is not an id of the row's value list.");
        }
        row[cols.list_text] = get_list_store_entry_by_key(list, key);
    }
}

std::string StoreEntryValueSetter::get_list_store_entry_by_key(const Glib::RefPtr<Gtk::ListStore>& list,
                                                               long long key) {
    const auto& cols = ModelGetter::columns();
    // Dense lists hold id N at position N: try there first.
    const auto children = list->children();
    // The sign check comes first, so the unsigned cast never wraps a negative id into a huge
    // index.
    if (key >= 0 && static_cast<unsigned long long>(key) < children.size()) {
        const Gtk::TreeRow row = children[static_cast<Gtk::TreeModel::Children::size_type>(key)];
        if (row[cols.id] == key) return Glib::ustring(row[cols.text]);
    }
    for (const Gtk::TreeRow& row : children) {
        if (row[cols.id] == key) return Glib::ustring(row[cols.text]);
    }
    throw std::out_of_range("No row of the value list has the id " + std::to_string(key) + ".");
}

}  // namespace lanternox::symbols
