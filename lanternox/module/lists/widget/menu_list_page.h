#pragma once

#include <exception>
#include <string>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class ComboBox;
class ListStore;
}  // namespace Gtk

namespace lanternox::lists {

class ListsModule;

// The game's fixed menus, one at a time: the name and description string ids and the action code
// of each option, with the texts of the chosen language. Ids and codes are written into the
// menu's binary; texts into the language's string file, wherever their id is used.
class LxListsMenuListPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsMenuListPage"; }
    // Loads widget/lists/menu_list.ui; the caller owns the page.
    static LxListsMenuListPage* create(ListsModule& module, const ItemData& item_data);
    LxListsMenuListPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                        const ItemData& item_data);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    int active_menu() const;
    void refresh();
    void write_menu();
    // The text of string id `id` (counted from 1) of the current language; empty for 0 and for
    // an id past the end of the file.
    std::string text_of(int id);
    void on_id_edited(int column, bool is_action, const Glib::ustring& path, const Glib::ustring& text);
    void on_string_edited(int id_column, const Glib::ustring& path, const Glib::ustring& text);
    void on_btn_help_clicked();
    void on_lang_changed();

    ListsModule& module;
    bool loading = false;
    std::string current_language;
    Glib::RefPtr<Gtk::ListStore> menu_store;
    Glib::RefPtr<Gtk::ListStore> lang_store;
    Glib::RefPtr<Gtk::ListStore> list_store;
    Gtk::ComboBox* cb_menu = nullptr;
    Gtk::ComboBox* cb_lang = nullptr;
};

}  // namespace lanternox::lists
