/*
 * Helpers over gtkmm stores: a bounds-checked row lookup by index, columns bound to model columns,
 * and a check-box toggle that spreads the new state down the subtree and recomputes every ancestor
 * up to the root.
 */
#include "lanternox/core/ui/list_utils.h"

#include <gtkmm/treestore.h>

#include <functional>
#include <optional>
#include <string>

#include "lanternox/core/types/assertion_error.h"

namespace lanternox {

Gtk::TreeModel::iterator get_list_store_iter_by_idx(const Glib::RefPtr<Gtk::ListStore>& store, size_t idx) {
    auto rows = store->children();
    // An index equal to the row count is allowed and gives an empty iterator; only larger ones
    // throw. With 3 rows, idx 3 gives {} and idx 4 throws.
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

void toggle_tree_check(const Glib::RefPtr<Gtk::TreeStore>& store, const Glib::ustring& path, int selected,
                       int inconsistent) {
    const auto flag = [](const Gtk::TreeModel::Row& row, int column) {
        bool value = false;
        row.get_value(column, value);
        return value;
    };
    auto it = store->get_iter(path);
    // An unknown path leaves the tree unchanged.
    if (!it) return;
    // The flipped state is applied to the row and its whole subtree; the toggled row itself is
    // never left inconsistent.
    const bool state = !flag(*it, selected);
    it->set_value(selected, state);
    it->set_value(inconsistent, false);
    // Upwards: a level is inconsistent when the one below it was made so, or its children disagree.
    bool forced = false;
    for (auto parent = it->parent(); parent; parent = parent->parent()) {
        bool mixed = forced;
        // The first child's state, compared with each following child. Example: children true and
        // false make the parent mixed, so it is unchecked and inconsistent; true and true make it
        // checked.
        std::optional<bool> common;
        for (const auto& child : parent->children()) {
            if (flag(child, inconsistent)) mixed = true;
            const bool child_selected = flag(child, selected);
            if (!common) {
                common = child_selected;
            } else if (*common != child_selected) {
                mixed = true;
            }
        }
        parent->set_value(inconsistent, mixed);
        // Once a level is mixed, forced makes every ancestor above it mixed too, even if its own
        // children agree.
        parent->set_value(selected, !mixed && common.value_or(false));
        forced = mixed;
    }
    // Downwards: every row below takes the new state.
    std::function<void(const Gtk::TreeNodeChildren&)> down = [&](const Gtk::TreeNodeChildren& rows) {
        for (const auto& row : rows) {
            row.set_value(selected, state);
            row.set_value(inconsistent, false);
            down(row.children());
        }
    };
    down(it->children());
}

}  // namespace lanternox
