/*
 * Wraps one editable symbol, array element or struct field and connects it to a ROM binary and to
 * the symbols tree store. Reads and writes go through the project's read_binary and modify_binary
 * on the entry's section, so a value is re-read from the bytes each time. register_entry numbers
 * the entry by its position in the shared entry list, writes its fourteen columns in one insertion
 * and then recurses into its children, so ids follow depth-first order. set_value turns a rejected
 * value into an error dialog and a false result rather than an exception.
 */
#include "lanternox/module/symbols/symbol_entry.h"

#include <gtkmm/liststore.h>
#include <gtkmm/treestore.h>
#include <gtkmm/window.h>

#include <span>
#include <stdexcept>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/module/symbols/model_getter.h"
#include "lanternox/module/symbols/store_entry_value_setter.h"
#include "lanternox/module/symbols/symbol_tree_columns.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/rw_symbol.h"
#include "lanternox_files/symbols/symbol_types.h"

namespace lanternox::symbols {

using lanternox_files::_;

SymbolEntry::SymbolEntry(RomProject& project, std::string name, lanternox_files::CType c_type, std::string description,
                         std::shared_ptr<const lanternox_files::RWSymbol> rw_symbol, std::string binary_id,
                         const lanternox_files::Pmd2Binary& binary_protocol, SymbolEntryValueType value_type,
                         bool enable_display_type_overrides)
    : rom_project(project),
      entry_name(std::move(name)),
      type(std::move(c_type)),
      entry_description(std::move(description)),
      symbol(std::move(rw_symbol)),
      binary(std::move(binary_id)),
      section(binary_protocol),
      editor(value_type),
      display_type_overrides(enable_display_type_overrides) {}

std::string SymbolEntry::get_str_value() const {
    // Only simple symbols carry a single value. read_str runs inside the read callback, so the
    // byte span is used only while the project lends it.
    if (const auto* simple = dynamic_cast<const lanternox_files::RWSimpleSymbol*>(symbol.get())) {
        std::string value;
        rom_project.read_binary(section,
                                [&](std::span<const uint8_t> bytes) { value = simple->get_rw_value().read_str(bytes); });
        return value;
    }
    if (dynamic_cast<const lanternox_files::RWArraySymbol*>(symbol.get()) ||
        dynamic_cast<const lanternox_files::RWStructSymbol*>(symbol.get())) {
        return {};
    }
    // Any other subtype is rejected rather than shown as empty.
    throw std::invalid_argument("Unknown RWSymbol type");
}

std::string SymbolEntry::apply_display_type_overrides() const {
    if (type.base_name() == lanternox_files::DATA_PROCESSING_INSTRUCTION_TYPE) return "Shifted Immediate";
    return type.to_string();
}

void SymbolEntry::register_entry(std::vector<SymbolEntry*>& entry_list, const Glib::RefPtr<Gtk::TreeStore>& store,
                                 const std::optional<Gtk::TreeIter>& parent) {
    auto model_getter = ModelGetter::get_or_create(rom_project);
    // The id is taken before the push, so it equals the entry's index in entry_list, which is how
    // the page maps a row back to its entry. Example: with 7 entries already registered, this one
    // gets id 7.
    const int id = static_cast<int>(entry_list.size());
    entry_list.push_back(this);

    std::string type_text = display_type_overrides ? apply_display_type_overrides() : type.to_string();
    // The type text is turned into its enum equivalent before the list lookup, the same conversion
    // the builder uses to choose the editor kind.
    type_text = lanternox_files::get_enum_equivalent_type(rom_project.load_rom_data()->symbols, type_text);
    Glib::RefPtr<Gtk::ListStore> value_list;
    if (editor == SymbolEntryValueType::DROPDOWN || editor == SymbolEntryValueType::COMPLETION) {
        value_list = model_getter->get_model(type_text);
    }

    // The row's value as StoreEntryValueSetter would set it; a value the list does not name (a
    // number past its end) is shown and edited as a number.
    const std::string value = get_str_value();
    bool show_text = editor == SymbolEntryValueType::TEXT;
    bool show_dropdown = editor == SymbolEntryValueType::DROPDOWN;
    bool show_completion = editor == SymbolEntryValueType::COMPLETION;
    std::string list_text;
    if (value_list) {
        try {
            // std::stoll throws std::invalid_argument on non-numeric text and std::out_of_range on
            // overflow, and the lookup throws std::out_of_range for an id missing from the list;
            // all of these derive from std::logic_error. Example: the value "600" in a list whose
            // ids stop at 499 drops the list and shows the row as text.
            list_text = StoreEntryValueSetter::get_list_store_entry_by_key(value_list, std::stoll(value));
        } catch (const std::logic_error&) {  // std::out_of_range, std::invalid_argument
            value_list.reset();
            show_text = true;
            show_dropdown = false;
            show_completion = false;
        }
    }

    // All columns in one insertion: a row per signal keeps building the large tables quick, as
    // the filter over the store hears every change.
    GValue values[14] = {};
    const auto set_string = [&](int column, const std::string& text) {
        g_value_init(&values[column], G_TYPE_STRING);
        g_value_set_string(&values[column], text.c_str());
    };
    const auto set_bool = [&](int column, bool flag) {
        g_value_init(&values[column], G_TYPE_BOOLEAN);
        g_value_set_boolean(&values[column], flag);
    };
    const auto set_int = [&](int column, int number) {
        g_value_init(&values[column], G_TYPE_INT);
        g_value_set_int(&values[column], number);
    };
    set_string(0, entry_name);
    set_string(1, type_text);
    set_string(2, entry_description);
    set_string(3, value);
    set_bool(4, !(value.empty() || value == "0"));
    set_string(5, list_text);
    set_int(6, id);
    set_string(7, binary);
    set_bool(8, show_text);
    set_bool(9, editor == SymbolEntryValueType::BOOLEAN);
    set_bool(10, show_dropdown);
    set_bool(11, show_completion);
    g_value_init(&values[12], GTK_TYPE_LIST_STORE);
    // Rows without a list store a null object, which StoreEntryValueSetter reads as "no list" and
    // answers by clearing the list text.
    g_value_set_object(&values[12], value_list ? value_list->gobj() : nullptr);
    set_int(13, FONT_WEIGHT_SAVED);
    int columns[14];
    for (int i = 0; i < 14; ++i) columns[i] = i;
    GtkTreeIter inserted;
    // Position -1 appends after the existing children of the parent, or at the end of the top
    // level when there is none.
    gtk_tree_store_insert_with_valuesv(store->gobj(), &inserted, parent ? const_cast<GtkTreeIter*>(parent->gobj()) : nullptr,
                                       -1, columns, values, 14);
    // Unsetting releases the string and object references these GValues hold.
    for (auto& v : values) g_value_unset(&v);
    // The row is kept so that the children can be inserted under it.
    row = Gtk::TreeIter(GTK_TREE_MODEL(store->gobj()), &inserted);

    for (auto& child : child_entries) child->register_entry(entry_list, store, *row);
}

bool SymbolEntry::set_value(const std::string& text, Gtk::Window* parent) {
    const auto* simple = dynamic_cast<const lanternox_files::RWSimpleSymbol*>(symbol.get());
    if (!simple) {
        throw std::invalid_argument("Cannot set the value of a symbol entry that does not contain a simple symbol.");
    }
    try {
        rom_project.modify_binary(section,
                                  [&](std::vector<uint8_t>& buffer) { simple->get_rw_value().write_str(buffer, text); });
        return true;
    } catch (const lanternox_files::UserValueError& error) {
        LanternoxMessageDialog dialog(parent, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_ERROR,
                                      Gtk::BUTTONS_OK, _("The value could not be saved: ") + error.what(),
                                      {.title = _("Invalid value")});
        dialog.run();
        return false;
    } catch (...) {
        display_failure(std::current_exception(), _("Invalid value"), _("The value could not be saved."), parent);
        return false;
    }
}

}  // namespace lanternox::symbols
