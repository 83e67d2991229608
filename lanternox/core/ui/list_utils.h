#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodel.h>

namespace Gtk {
class CellRenderer;
class TreeStore;
class TreeViewColumn;
}  // namespace Gtk

namespace lanternox {

// The row `idx` (from 0) of the store; an empty (false) iterator when `idx` is the number of
// rows; AssertionError when the store has fewer rows than that.
Gtk::TreeModel::iterator get_list_store_iter_by_idx(const Glib::RefPtr<Gtk::ListStore>& store, size_t idx);

// One renderer attribute bound to a model column: {"text", 1}.
using ColumnAttribute = std::pair<const char*, int>;

// A new column titled `title` with `renderer` packed into it (expanding) and each attribute bound
// to its model column. The column is managed: it belongs to the tree view it is appended to.
Gtk::TreeViewColumn* create_tree_view_column(const Glib::ustring& title, Gtk::CellRenderer& renderer,
                                             std::initializer_list<ColumnAttribute> attributes = {});

// Flips the check box of row `path` in a tree of check boxes, whose bool columns `selected` and
// `inconsistent` hold each box's state. Every row below takes the new state; every row above is
// checked when all its children are, and inconsistent when they disagree or one of them is.
void toggle_tree_check(const Glib::RefPtr<Gtk::TreeStore>& store, const Glib::ustring& path, int selected,
                       int inconsistent);

// The rows of a tree model's top level, to walk with a range-for.
inline Gtk::TreeModel::Children iter_tree_model(const Glib::RefPtr<Gtk::TreeModel>& model) {
    return model->children();
}

// The sequence, or an empty one when there is none.
template <typename Sequence>
Sequence iter_maybe(const std::optional<Sequence>& sequence) {
    return sequence ? *sequence : Sequence{};
}

}  // namespace lanternox
