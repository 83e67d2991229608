#include "lanternox/core/ui/list_utils.h"

#include <string>

#include "lanternox/core/errors/assertion_error.h"

namespace lanternox {

Gtk::TreeModel::iterator get_list_store_iter_by_idx(const Glib::RefPtr<Gtk::ListStore>& store, size_t idx) {
    auto rows = store->children();
    if (idx > rows.size()) {
        throw AssertionError("The list has " + std::to_string(rows.size()) + " rows; row " + std::to_string(idx) +
                             " does not exist.");
    }
    if (idx == rows.size()) return {};
    return rows[idx];
}

Gtk::TreeViewColumn* create_tree_view_column(const Glib::ustring& title, Gtk::CellRenderer& renderer,
                                             std::initializer_list<ColumnAttribute> attributes) {
    auto* column = Gtk::make_managed<Gtk::TreeViewColumn>(title);
    column->pack_start(renderer, true);
    for (const auto& [attribute, model_column] : attributes) column->add_attribute(renderer, attribute, model_column);
    return column;
}

}  // namespace lanternox
