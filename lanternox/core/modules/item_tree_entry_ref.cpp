/*
 * Follows one item-store row, using a Gtk::TreeRowReference to check validity and a cached
 * iterator to reach the row. Every accessor goes through iter(), which throws once the row is
 * gone, and reads or writes the columns laid out by ItemTree::columns().
 */
#include "lanternox/core/modules/item_tree_entry_ref.h"

#include <stdexcept>

#include "lanternox/core/modules/item_tree.h"

namespace lanternox {

ItemTreeEntryRef::ItemTreeEntryRef(Glib::RefPtr<Gtk::TreeStore> store, const Gtk::TreeModel::iterator& row)
    : tree_store(std::move(store)), reference(tree_store, tree_store->get_path(row)), cached_row(row) {}

bool ItemTreeEntryRef::valid() const {
    return reference.is_valid();
}

Gtk::TreeModel::Path ItemTreeEntryRef::path() const {
    if (!valid()) throw std::logic_error("The tree entry no longer exists.");
    return reference.get_path();
}

Gtk::TreeModel::iterator ItemTreeEntryRef::iter() const {
    if (!valid()) throw std::logic_error("The tree entry no longer exists.");
    return cached_row;
}

ItemTreeEntry ItemTreeEntryRef::entry() const {
    const auto& cols = ItemTree::columns();
    Gtk::TreeModel::Row row = *iter();
    return {
        .icon = row.get_value(cols.icon_name),
        .name = row.get_value(cols.name),
        .module = row.get_value(cols.module),
        .view_class = row.get_value(cols.view_class),
        .item_data = row.get_value(cols.item_data),
        .modified = false,
    };
}

bool ItemTreeEntryRef::is_modified() const {
    return (*iter()).get_value(ItemTree::columns().modified);
}

void ItemTreeEntryRef::update(const ItemTreeEntry& entry) {
    const auto& cols = ItemTree::columns();
    Gtk::TreeModel::Row row = *iter();
    row[cols.icon_name] = entry.icon;
    row[cols.name] = entry.name;
    row[cols.module] = entry.module;
    row[cols.view_class] = entry.view_class;
    row[cols.item_data] = entry.item_data;
    // Relabels the descendants too, whatever the tree's finalised state, so the row gets a label
    // even before finalize().
    ItemTree::relabel_subtree(row);
}

void ItemTreeEntryRef::delete_all_children() {
    Gtk::TreeModel::iterator row = iter();
    while (auto child = row->children().begin()) tree_store->erase(child);
}

std::vector<ItemTreeEntryRef> ItemTreeEntryRef::children() const {
    std::vector<ItemTreeEntryRef> result;
    for (auto child = iter()->children().begin(); child; ++child) result.emplace_back(tree_store, child);
    return result;
}

// Two invalid references are never equal, not even a reference compared with itself.
bool operator==(const ItemTreeEntryRef& a, const ItemTreeEntryRef& b) {
    // A row of a tree store is one node for its whole life: the same node is the same row.
    return a.tree_store == b.tree_store && a.valid() && b.valid() && a.cached_row.gobj()->user_data == b.cached_row.gobj()->user_data;
}

}  // namespace lanternox
