#pragma once

#include <exception>
#include <cstdint>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/treemodel.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class ListStore;
}  // namespace Gtk

namespace lanternox::lists {

class ListsModule;

// The level at which each tactic becomes available. A level edit changes the list; the list's
// row-changed handler, run after the edit, writes the whole table.
class LxListsTacticsPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsTacticsPage"; }
    // The tactic the game lists but does not carry out.
    static constexpr int NOT_WORKING_TACTIC = 11;
    // Loads widget/lists/tactics.ui; the caller owns the page.
    static LxListsTacticsPage* create(ListsModule& module, const ItemData& item_data);
    LxListsTacticsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                       const ItemData& item_data);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    void on_cr_level_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_list_store_row_changed(const Gtk::TreeModel::Path& path);

    ListsModule& module;
    std::vector<int16_t> levels;
    Glib::RefPtr<Gtk::ListStore> list_store;
};

}  // namespace lanternox::lists
