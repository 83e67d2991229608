#pragma once

#include <exception>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/treemodel.h>

#include "lanternox/core/types/item_data.h"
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

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    // Throws unless the rank at `position` can be written with the rank name `name`: the name must
    // fit the string file's encoding and the file must hold the rank's name. Cell edits check this
    // before they change the list, so a row change always writes table and name together.
    void check_writable(size_t position, const std::string& name);
    // Whether the row can be written, with `new_name` as its rank name when given; otherwise shows
    // why under `title`.
    bool row_writable(const Gtk::TreeModel::iterator& iter, const Glib::ustring* new_name, const std::string& title);
    // Puts `value` into `column` of the row at `path` once the row can be written; otherwise shows
    // why under `title` and changes nothing.
    void set_checked(const Glib::ustring& path, int column, const Glib::ustring& value, const std::string& title);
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
