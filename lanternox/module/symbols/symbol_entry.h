#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/treeiter.h>

#include "lanternox/module/symbols/symbol_entry_value_type.h"
#include "lanternox_files/symbols/c_type.h"

namespace Gtk {
class TreeStore;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class RWSymbol;
struct Pmd2Binary;
}  // namespace lanternox_files

namespace lanternox {
class RomProject;
}

namespace lanternox::symbols {

// One row of the symbols page: a data symbol of a game binary, an element of an array symbol or a
// field of a struct symbol. Built by SymbolEntryBuilder; values are never cached, every read
// looks at the binary's current bytes.
class SymbolEntry {
public:
    SymbolEntry(RomProject& project, std::string name, lanternox_files::CType c_type, std::string description,
                std::shared_ptr<const lanternox_files::RWSymbol> rw_symbol, std::string binary_id,
                const lanternox_files::Pmd2Binary& binary_protocol, SymbolEntryValueType value_type,
                bool enable_display_type_overrides);

    // The value text of a simple symbol, read from the binary; empty for an array or struct.
    std::string get_str_value() const;
    // Appends the entry to `entry_list` (its position there is its id) and its row under `parent`
    // (the top level when none), then its children under its row, depth first.
    void register_entry(std::vector<SymbolEntry*>& entry_list, const Glib::RefPtr<Gtk::TreeStore>& store,
                        const std::optional<Gtk::TreeIter>& parent = std::nullopt);
    // Writes a new value through the project. A text the binary cannot hold shows the "Invalid
    // value" box (over `parent`) and gives false, leaving the binary alone. std::invalid_argument
    // for an entry that is not a simple symbol.
    bool set_value(const std::string& text, Gtk::Window* parent = nullptr);
    // The type text shown: "Shifted Immediate" for data-processing instructions (also as arrays).
    std::string apply_display_type_overrides() const;

    const std::string& name() const { return entry_name; }
    const lanternox_files::CType& c_type() const { return type; }
    const std::string& description() const { return entry_description; }
    const std::shared_ptr<const lanternox_files::RWSymbol>& rw_symbol() const { return symbol; }
    const std::string& binary_id() const { return binary; }
    const lanternox_files::Pmd2Binary& binary_protocol() const { return section; }
    SymbolEntryValueType value_type() const { return editor; }
    const std::vector<std::unique_ptr<SymbolEntry>>& children() const { return child_entries; }
    std::vector<std::unique_ptr<SymbolEntry>>& children() { return child_entries; }
    const std::optional<Gtk::TreeIter>& tree_iter() const { return row; }

private:
    RomProject& rom_project;
    std::string entry_name;
    lanternox_files::CType type;
    std::string entry_description;
    std::shared_ptr<const lanternox_files::RWSymbol> symbol;
    std::string binary;
    const lanternox_files::Pmd2Binary& section;
    SymbolEntryValueType editor;
    bool display_type_overrides;
    std::vector<std::unique_ptr<SymbolEntry>> child_entries;
    std::optional<Gtk::TreeIter> row;
};

}  // namespace lanternox::symbols
