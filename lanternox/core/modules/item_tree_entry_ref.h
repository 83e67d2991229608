#pragma once

#include <vector>

#include <gtkmm/treemodel.h>
#include <gtkmm/treerowreference.h>
#include <gtkmm/treestore.h>

#include "lanternox/core/modules/item_tree_entry.h"

namespace lanternox {

// A reference to one row of the item store that follows the row while rows around it are added
// and removed. It stays valid until the row, or the children of one of its ancestors, are removed;
// using an invalid reference throws std::logic_error. Modules get these from the ItemTree.
class ItemTreeEntryRef {
public:
    ItemTreeEntryRef(Glib::RefPtr<Gtk::TreeStore> store, const Gtk::TreeModel::iterator& row);

    bool valid() const;
    const Glib::RefPtr<Gtk::TreeStore>& store() const { return tree_store; }
    Gtk::TreeModel::Path path() const;
    Gtk::TreeModel::iterator iter() const;

    // Columns 0 to 4 of the row; `modified` is false whatever the row's mark.
    ItemTreeEntry entry() const;
    // The row's own modified mark.
    bool is_modified() const;
    // Writes columns 0 to 4, keeps the modified mark, and relabels the row and its descendants.
    void update(const ItemTreeEntry& entry);
    // References to the removed rows become invalid.
    void delete_all_children();
    std::vector<ItemTreeEntryRef> children() const;

    // The same row of the same store.
    friend bool operator==(const ItemTreeEntryRef& a, const ItemTreeEntryRef& b);

private:
    Glib::RefPtr<Gtk::TreeStore> tree_store;
    // Tells whether the row still exists. The store's iterators stay good as long as their row
    // does, so the row is reached through `cached_row` instead of through the reference's path, which
    // would walk every earlier sibling.
    Gtk::TreeRowReference reference;
    Gtk::TreeModel::iterator cached_row;
};

}  // namespace lanternox
