/*
 * Describes the symbols tree store's column layout and the font weights that mark saved and
 * unsaved values. The shared record must match the store's columns by position, because
 * SymbolEntry::register_entry fills them by raw index while the page reads them back through these
 * fields.
 */
#pragma once

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodelcolumn.h>

namespace lanternox::symbols {

// 400 and 700 are the normal and bold font weights. New rows start at 400, and
// StoreEntryValueSetter sets 700 when mark_unsaved is given.
inline constexpr int FONT_WEIGHT_SAVED = 400;
inline constexpr int FONT_WEIGHT_UNSAVED = 700;

// The fourteen columns of the symbols tree store (declared in widget/symbols/main.ui in the same
// order and types).
struct SymbolTreeColumns : public Gtk::TreeModelColumnRecord {
    SymbolTreeColumns() {
        add(name);
        add(type);
        add(description);
        add(value);
        add(value_flag);
        add(list_text);
        add(id);
        add(binary_id);
        add(show_text);
        add(show_toggle);
        add(show_dropdown);
        add(show_completion);
        add(value_list);
        add(weight);
    }
    // A function-local static, built once on first use, so every caller shares one record.
    static const SymbolTreeColumns& get() {
        static const SymbolTreeColumns instance;
        return instance;
    }

    Gtk::TreeModelColumn<Glib::ustring> name;         // 0
    Gtk::TreeModelColumn<Glib::ustring> type;         // 1
    Gtk::TreeModelColumn<Glib::ustring> description;  // 2
    Gtk::TreeModelColumn<Glib::ustring> value;        // 3
    Gtk::TreeModelColumn<bool> value_flag;            // 4
    Gtk::TreeModelColumn<Glib::ustring> list_text;    // 5
    Gtk::TreeModelColumn<int> id;                     // 6
    Gtk::TreeModelColumn<Glib::ustring> binary_id;    // 7
    Gtk::TreeModelColumn<bool> show_text;             // 8
    Gtk::TreeModelColumn<bool> show_toggle;           // 9
    Gtk::TreeModelColumn<bool> show_dropdown;         // 10
    Gtk::TreeModelColumn<bool> show_completion;       // 11
    Gtk::TreeModelColumn<Glib::RefPtr<Gtk::ListStore>> value_list;  // 12
    Gtk::TreeModelColumn<int> weight;                 // 13
};

}  // namespace lanternox::symbols
