#pragma once

#include <optional>

#include <glibmm/ustring.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treemodelcolumn.h>
#include <gtkmm/treestore.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/core/modules/item_tree_entry.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/core/types/recursion_type.h"

namespace lanternox {

// The navigation tree: wraps the main window's item store. The ROM module sets the root, the other
// modules add their entries under it, and the main window finalises the tree once all are in.
//
// Labels (column 6) are the names, with "*" in front for modified rows. Until the tree was first
// finalised, added rows keep an empty label; finalize() labels them all at once, and from then on
// rows are labelled as they are added. Main thread only.
class ItemTree {
public:
    // The columns of the item store, in this order.
    class Columns : public Gtk::TreeModelColumnRecord {
    public:
        Columns();
        Gtk::TreeModelColumn<Glib::ustring> icon_name;
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<AbstractModule*> module;
        Gtk::TreeModelColumn<const ViewClass*> view_class;
        Gtk::TreeModelColumn<ItemData> item_data;
        Gtk::TreeModelColumn<bool> modified;
        Gtk::TreeModelColumn<Glib::ustring> final_label;
        Gtk::TreeModelColumn<bool> visible;  // the main window's search filter sets it
    };
    static constexpr int COL_ICON_NAME = 0;
    static constexpr int COL_NAME = 1;
    static constexpr int COL_MODULE = 2;
    static constexpr int COL_VIEW_CLASS = 3;
    static constexpr int COL_ITEM_DATA = 4;
    static constexpr int COL_MODIFIED = 5;
    static constexpr int COL_FINAL_LABEL = 6;
    static constexpr int COL_VISIBLE = 7;

    static const Columns& columns();
    // A new, empty item store with these columns.
    static Glib::RefPtr<Gtk::TreeStore> create_store();

    // Wraps a new store.
    ItemTree();
    // Wraps `store`, which must have been made with columns() (std::invalid_argument otherwise).
    explicit ItemTree(Glib::RefPtr<Gtk::TreeStore> store);
    ItemTree(const ItemTree&) = delete;
    ItemTree& operator=(const ItemTree&) = delete;

    const Glib::RefPtr<Gtk::TreeStore>& store() const { return item_store; }

    // Appends the top-level row; only the ROM module calls this. Its label stays empty until finalize().
    ItemTreeEntryRef set_root(const ItemTreeEntry& entry);
    // Appends a row under `parent`, or under the root without parent (std::logic_error when there is no
    // root, or the root's row is gone because the store was emptied).
    ItemTreeEntryRef add_entry(const ItemTreeEntryRef* parent, const ItemTreeEntry& entry);
    ItemTreeEntryRef add_entry(const ItemTreeEntryRef& parent, const ItemTreeEntry& entry) {
        return add_entry(&parent, entry);
    }
    // Appends a row under `parent` (a row of this tree's store) without taking a reference to it.
    // Each live reference costs time at every later insertion, and taking one walks the row's
    // earlier siblings: a module adding thousands of rows adds them with this and takes references
    // (ItemTreeEntryRef(store(), row)) to the rows it keeps once all are in.
    Gtk::TreeModel::iterator add_row(const Gtk::TreeModel::iterator& parent, const ItemTreeEntry& entry);
    std::optional<ItemTreeEntryRef> root() const { return root_row; }

    void mark_as_modified(const ItemTreeEntryRef& entry, RecursionType recursion = RecursionType::NONE);
    // After a successful save: clears every mark below the first top-level row.
    void mark_all_as_unmodified();
    // Labels the first top-level row and everything below it; the tree stays finalised from then on,
    // also when its store is emptied for the next ROM.
    void finalize();
    bool is_finalized() const { return finalized; }

    // The label rule, for one row or a row with all of its descendants.
    static void relabel(const Gtk::TreeModel::Row& row);
    static void relabel_subtree(const Gtk::TreeModel::Row& row);

private:
    Gtk::TreeModel::iterator insert_row(const Gtk::TreeModel::iterator* parent, const ItemTreeEntry& entry, bool label);
    static void set_modified_down(const Gtk::TreeModel::Row& row, bool modified);

    Glib::RefPtr<Gtk::TreeStore> item_store;
    std::optional<ItemTreeEntryRef> root_row;
    bool finalized = false;
};

}  // namespace lanternox
