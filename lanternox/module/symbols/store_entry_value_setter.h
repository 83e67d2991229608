#pragma once

#include <optional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/treeiter.h>

namespace Gtk {
class ListStore;
}

namespace lanternox::symbols {

// Keeps the value columns of a symbols tree row consistent.
class StoreEntryValueSetter {
public:
    // Sets the value text, its flag and the list text (the chosen list row's text when given, else
    // the text of the value list's row whose id is the value), and with `mark_unsaved` the bold
    // weight. std::out_of_range when the row has a value list without the value; the value
    // columns are then already set, and the list text is left as it was.
    static void set_value(const Gtk::TreeRow& row, const std::string& value, bool mark_unsaved,
                          const std::optional<Gtk::TreeRow>& chosen = std::nullopt);
    // The text of the list row with that id; std::out_of_range when no row carries it.
    static std::string get_list_store_entry_by_key(const Glib::RefPtr<Gtk::ListStore>& list, long long key);
};

}  // namespace lanternox::symbols
