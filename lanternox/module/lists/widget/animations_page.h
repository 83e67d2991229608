#pragma once

#include <exception>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class CellEditable;
class CellRendererCombo;
class CellRendererText;
class CellRendererToggle;
class ComboBox;
class EntryCompletion;
class ListStore;
class Stack;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
class Anim;
class Md;
}  // namespace lanternox_files

namespace lanternox::lists {

class ListsModule;

// The animation tables of traps, items, general effects, moves and the monster-specific special
// entries of moves. Column 0 of every list is the record's index in its table, by which edits find
// their record whatever the row's position. Each edit changes the file's model and marks it.
class LxListsAnimationsPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsAnimationsPage"; }
    // Loads widget/lists/animations.ui; the caller owns the page.
    static LxListsAnimationsPage* create(ListsModule& module, const ItemData& item_data);
    LxListsAnimationsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                          const ItemData& item_data);

    // Monster id to label, the first entry of each id winning: the id is an entry's entid with the
    // list expansion and its md_index_base without; the label is the name at md_index_base and
    // " ($id)". Also gives the labels in the order they were made.
    static std::map<int, std::string> monster_labels(const lanternox_files::Md& md, bool expanded,
                                                     const std::vector<std::string>& names,
                                                     std::vector<std::string>* in_order = nullptr);
    // The label of a monster id; "??? ($id)" for an id without one.
    static std::string monster_label(const std::map<int, std::string>& labels, int id);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    // A number cell: a whole number that fits T goes into the record field `set` writes; one that
    // does not shows the range box and changes nothing; other text is ignored.
    template <typename T, typename Set>
    void connect_number(Gtk::CellRendererText* renderer, const Glib::RefPtr<Gtk::ListStore>& store, int column,
                        Set set);
    template <typename Set>
    void connect_flag(Gtk::CellRendererToggle* renderer, const Glib::RefPtr<Gtk::ListStore>& store, int column,
                      Set set);
    // A choice cell of an enumeration: value and description into their columns, the value into
    // the record. Runs after the renderer's signal, from the main loop.
    template <typename Set>
    void connect_choice(Gtk::CellRendererCombo* renderer, const Glib::RefPtr<Gtk::ListStore>& store,
                        int value_column, int text_column, Set set);
    void fill_traps_and_items();
    void fill_general();
    void fill_moves();
    void fill_move_filter();
    void fill_special();
    std::optional<size_t> filter_move() const;
    void on_cb_filter_move_changed();
    void on_special_entity_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_special_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_btn_add_general_clicked();
    void on_btn_remove_general_clicked();
    void on_btn_add_move_clicked();
    void on_btn_remove_move_clicked();
    void on_btn_add_special_clicked();
    void on_btn_remove_special_clicked();
    std::vector<int> selected_indices(Gtk::TreeView& tree) const;
    void mark();

    ListsModule& module;
    bool loading = false;
    std::shared_ptr<lanternox_files::Anim> model;
    std::map<int, std::string> labels;
    std::vector<std::string> move_names;
    Gtk::Stack* list_stack = nullptr;  // non-owning: the widget tree owns them
    Gtk::ComboBox* cb_filter_move = nullptr;
    Gtk::TreeView* general_tree = nullptr;
    Gtk::TreeView* moves_tree = nullptr;
    Gtk::TreeView* special_tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> traps_store;
    Glib::RefPtr<Gtk::ListStore> items_store;
    Glib::RefPtr<Gtk::ListStore> general_store;
    Glib::RefPtr<Gtk::ListStore> moves_store;
    Glib::RefPtr<Gtk::ListStore> special_store;
    Glib::RefPtr<Gtk::ListStore> type_store;
    Glib::RefPtr<Gtk::ListStore> point_store;
    Glib::RefPtr<Gtk::ListStore> move_filter;
    Glib::RefPtr<Gtk::ListStore> monster_store;
    Glib::RefPtr<Gtk::EntryCompletion> completion_entities;
};

}  // namespace lanternox::lists
