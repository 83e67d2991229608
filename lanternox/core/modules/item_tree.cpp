/*
 * Keeps the navigation tree's rows in a Gtk::TreeStore with a fixed eight-column layout and keeps
 * their labels in step with their modified marks. Every row goes in through insert_row, which
 * fills all columns in one store call. set_root, add_entry and add_row differ only in the parent
 * and in whether the label is written at once, which follows the finalized flag that finalize()
 * sets. Marking and relabelling work on existing rows, walking up through parents or down through
 * children.
 */
#include "lanternox/core/modules/item_tree.h"

#include <gtk/gtk.h>

#include <stdexcept>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/view_class.h"

namespace lanternox {

// The add order fixes each column's index. It must match the COL_ constants, which insert_row uses
// to index the types array.
ItemTree::Columns::Columns() {
    add(icon_name);
    add(name);
    add(module);
    add(view_class);
    add(item_data);
    add(modified);
    add(final_label);
    add(visible);
}

const ItemTree::Columns& ItemTree::columns() {
    // Built once on first use; every tree and every entry reference reads this same record.
    static const Columns instance;
    return instance;
}

Glib::RefPtr<Gtk::TreeStore> ItemTree::create_store() {
    return Gtk::TreeStore::create(columns());
}

ItemTree::ItemTree() : ItemTree(create_store()) {}

ItemTree::ItemTree(Glib::RefPtr<Gtk::TreeStore> store) : item_store(std::move(store)) {
    if (!item_store) throw std::invalid_argument("The item tree needs a store.");
    const auto& cols = columns();
    // Compares the column count first, then each column's GType by index, so a store with more or
    // fewer columns, or another type at any index, is refused.
    bool matches = item_store->get_n_columns() == static_cast<int>(cols.size());
    for (int i = 0; matches && i < item_store->get_n_columns(); ++i) {
        matches = item_store->get_column_type(i) == cols.types()[i];
    }
    if (!matches) throw std::invalid_argument("The item store was not made with the item tree's columns.");
}

ItemTreeEntryRef ItemTree::set_root(const ItemTreeEntry& entry) {
    // Passing false keeps the root unlabelled even after finalize() ran. A second call replaces
    // root_row, while the earlier root row stays in the store.
    root_row = ItemTreeEntryRef(item_store, insert_row(nullptr, entry, false));
    return *root_row;
}

ItemTreeEntryRef ItemTree::add_entry(const ItemTreeEntryRef* parent, const ItemTreeEntry& entry) {
    if (!parent) {
        if (!root_row || !root_row->valid()) throw std::logic_error("An entry without parent needs the tree's root.");
        parent = &*root_row;
    }
    // The parent is reached through its cached iterator, not its path, so no earlier siblings are
    // walked.
    const Gtk::TreeModel::iterator parent_row = parent->iter();
    return {item_store, insert_row(&parent_row, entry, finalized)};
}

Gtk::TreeModel::iterator ItemTree::add_row(const Gtk::TreeModel::iterator& parent, const ItemTreeEntry& entry) {
    if (!parent) throw std::logic_error("A row needs its parent row.");
    return insert_row(&parent, entry, finalized);
}

Gtk::TreeModel::iterator ItemTree::insert_row(const Gtk::TreeModel::iterator* parent, const ItemTreeEntry& entry,
                                              bool label) {
    // One insertion with every value, as gtkmm cannot do it: handlers of row-inserted see a complete
    // row, and a tree of thousands of entries emits one signal per row instead of one per column.
    const GType* types = columns().types();
    // Eight slots, one per column, indexed by the COL_ constants; each is initialised with its
    // column's type before it is set.
    GValue values[8] = {};
    for (int i = 0; i < 8; ++i) g_value_init(&values[i], types[i]);
    g_value_set_string(&values[COL_ICON_NAME], entry.icon.c_str());
    g_value_set_string(&values[COL_NAME], entry.name.c_str());
    g_value_set_pointer(&values[COL_MODULE], entry.module);
    g_value_set_pointer(&values[COL_VIEW_CLASS], const_cast<ViewClass*>(entry.view_class));
    g_value_set_boxed(&values[COL_ITEM_DATA], &entry.item_data);
    g_value_set_boolean(&values[COL_MODIFIED], FALSE);
    // Not modified: the label is the name.
    g_value_set_string(&values[COL_FINAL_LABEL], label ? entry.name.c_str() : "");
    g_value_set_boolean(&values[COL_VISIBLE], TRUE);
    int column_ids[8] = {0, 1, 2, 3, 4, 5, 6, 7};

    // Copied so the store gets a plain C iterator. Without a parent the row becomes top-level, and
    // position -1 below appends it after its last sibling.
    GtkTreeIter parent_iter = parent ? *parent->gobj() : GtkTreeIter{};
    // Zeroed: the store sets only the fields it uses, and gtkmm compares all of them (the end of a
    // row's children is told by comparing iterators).
    GtkTreeIter inserted{};
    gtk_tree_store_insert_with_valuesv(item_store->gobj(), &inserted, parent ? &parent_iter : nullptr, -1, column_ids,
                                       values, 8);
    // The store copied the values, so the strings and item data held here are released.
    for (auto& value : values) g_value_unset(&value);
    return Gtk::TreeModel::iterator(GTK_TREE_MODEL(item_store->gobj()), &inserted);
}

void ItemTree::mark_as_modified(const ItemTreeEntryRef& entry, RecursionType recursion) {
    const auto& cols = columns();
    Gtk::TreeModel::iterator it = entry.iter();
    switch (recursion) {
        case RecursionType::NONE:
            (*it)[cols.modified] = true;
            relabel(*it);
            return;
        case RecursionType::UP:
            // Walks from the row up to its top-level ancestor. parent() of a top-level row is an
            // invalid iterator, which ends the loop.
            for (; it; it = it->parent()) {
                (*it)[cols.modified] = true;
                relabel(*it);
            }
            return;
        case RecursionType::DOWN:
            set_modified_down(*it, true);
            return;
    }
}

void ItemTree::mark_all_as_unmodified() {
    // Only the subtree of the first top-level row is cleared; on an empty store nothing happens.
    auto first = item_store->children().begin();
    if (first) set_modified_down(*first, false);
}

void ItemTree::finalize() {
    auto first = item_store->children().begin();
    if (first) relabel_subtree(*first);
    finalized = true;
}

void ItemTree::set_modified_down(const Gtk::TreeModel::Row& row, bool modified) {
    row[columns().modified] = modified;
    relabel(row);
    for (const auto& child : row.children()) set_modified_down(child, modified);
}

void ItemTree::relabel(const Gtk::TreeModel::Row& row) {
    const auto& cols = columns();
    Glib::ustring name = row[cols.name];
    bool modified = row[cols.modified];
    // For example, a modified row named Map gets the label *Map, and an unmodified one gets Map.
    Glib::ustring label = modified ? "*" + name : name;
    // Writing an unchanged value would still emit row-changed, which redoes the window title.
    if (row.get_value(cols.final_label) != label) row[cols.final_label] = label;
}

void ItemTree::relabel_subtree(const Gtk::TreeModel::Row& row) {
    relabel(row);
    for (const auto& child : row.children()) relabel_subtree(child);
}

}  // namespace lanternox
