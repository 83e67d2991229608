#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class ComboBox;
class ListStore;
class Stack;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
class InterD;
}

namespace lanternox::lists {

class ListsModule;

// The interruptions of one dungeon at a time: on which floor the game leaves the dungeon as if it
// was finished, and on what condition. Every edit writes the chosen dungeon's whole list back into
// the file's model and marks it.
class LxListsDungeonInterruptPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsDungeonInterruptPage"; }
    // Loads widget/lists/dungeon_interrupt.ui; the caller owns the page.
    static LxListsDungeonInterruptPage* create(ListsModule& module, const ItemData& item_data);
    LxListsDungeonInterruptPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                ListsModule& module, const ItemData& item_data);

    // How a row names a game variable; an index past the variable list shows its number.
    static std::string variable_label(const std::vector<std::string>& names, long long index);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    void on_cb_dungeon_changed();
    void on_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_combo_changed(int value_column, int text_column, const Glib::ustring& path, int value,
                          const std::string& text);
    void on_continue_music_toggled(const Glib::ustring& path);
    void on_btn_add_clicked();
    void on_btn_remove_clicked();
    void on_btn_help_clicked();
    size_t chosen_dungeon() const;
    void write_dungeon();

    ListsModule& module;
    bool loading = false;
    std::shared_ptr<lanternox_files::InterD> model;
    std::vector<std::string> variable_names;
    Gtk::Stack* list_stack = nullptr;  // non-owning: the widget tree owns them
    Gtk::ComboBox* cb_dungeon = nullptr;
    Gtk::TreeView* interrupt_tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> dungeon_store;
    Glib::RefPtr<Gtk::ListStore> type_store;
    Glib::RefPtr<Gtk::ListStore> var_store;
    Glib::RefPtr<Gtk::ListStore> interrupt_store;
};

}  // namespace lanternox::lists
