#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/treemodel.h>

#include "lanternox/core/ui/item_data.h"
#include "lanternox_files/hardcoded/hardcoded_ranks_tactics.h"

namespace Gtk {
class Builder;
class CellEditable;
class EntryCompletion;
class ListStore;
}  // namespace Gtk

namespace lanternox::lists {

class ListsModule;

// The explorer ranks: points needed for the next rank, storage capacity and item awarded, with
// the rank names of the string file. Cell edits change the list; the list's row-changed handler,
// run after the edit, writes the whole table and the row's rank name.
class LxListsRankListPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsRankListPage"; }
    // Loads widget/lists/rank_list.ui; the caller owns the page.
    static LxListsRankListPage* create(ListsModule& module, const ItemData& item_data);
    LxListsRankListPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                        const ItemData& item_data);

private:
    void on_text_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_item_awarded_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_item_awarded_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_list_store_row_changed(const Gtk::TreeModel::Path& path);

    ListsModule& module;
    bool loading = false;
    std::vector<lanternox_files::Rank> ranks;
    std::map<uint32_t, std::string> item_labels;
    Glib::RefPtr<Gtk::ListStore> list_store;
    Glib::RefPtr<Gtk::ListStore> item_store;
    Glib::RefPtr<Gtk::EntryCompletion> completion_items;
};

}  // namespace lanternox::lists
