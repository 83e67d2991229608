#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class ComboBox;
class Dialog;
class Label;
class ListStore;
class SpinButton;
}  // namespace Gtk

namespace lanternox {
class StringProvider;
}

namespace lanternox::moves_items {

class MovesItemsModule;

// The item sort keys of one language at a time, sorted by key (ties by name, then id): edit a
// key, insert a free key, remove an unused one, fill the list up to every item. Each change
// replaces the language's whole list through the module.
class LxMovesItemsItemKeysPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMovesItemsItemKeysPage"; }
    static constexpr size_t PADDING_SIZE = 1400;

    // Loads widget/moves_items/item_keys.ui; the caller owns the page.
    static LxMovesItemsItemKeysPage* create(MovesItemsModule& module, const ItemData& item_data);
    LxMovesItemsItemKeysPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                             MovesItemsModule& module, const ItemData& item_data);
    ~LxMovesItemsItemKeysPage() override;

    // Handlers, public for tests. An edited key or an Insert that would leave 0 to 65535 shows the
    // range box and changes nothing.
    void on_lang_changed();
    void on_sort_key_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_btn_insert_clicked();
    void on_btn_remove_clicked();
    void on_btn_fix_clicked();
    void on_btn_help_clicked();
    void on_id_key_add_remove_value_changed();

    // What stopped the construction (the first sort list could not be read), or nothing.
    std::exception_ptr construction_failure() const { return failure; }
    const std::string& current_language() const { return language; }
    // (key, item id) of the rows, top to bottom.
    std::vector<std::pair<int64_t, int64_t>> shown_rows() const;
    Gtk::Dialog& key_dialog() { return *dialog_add_remove; }
    Gtk::SpinButton& key_spin() { return *id_key_add_remove; }

private:
    void refresh();
    // Hands the keys, in item order, to the module and shows the stored list.
    void store_keys(const std::vector<std::pair<int64_t, int64_t>>& id_and_key);
    std::vector<std::pair<int64_t, int64_t>> keys_by_id() const;
    std::optional<int64_t> largest_key() const;
    // Sets up and runs the key dialog; the chosen key on OK, none otherwise.
    std::optional<int64_t> ask_key(const std::string& title, const std::string& description);

    MovesItemsModule& module;
    std::shared_ptr<StringProvider> strings;
    std::string language;
    std::exception_ptr failure;
    Glib::RefPtr<Gtk::ListStore> tree_store;
    Glib::RefPtr<Gtk::ListStore> cb_store_lang;
    Gtk::ComboBox* cb_lang = nullptr;
    Gtk::Dialog* dialog_add_remove = nullptr;
    Gtk::Label* lbl_add_remove_title = nullptr;
    Gtk::Label* lbl_add_remove_desc = nullptr;
    Gtk::SpinButton* id_key_add_remove = nullptr;
};

}  // namespace lanternox::moves_items
