#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeiter.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class CellEditable;
class CellRendererCombo;
class CellRendererText;
class CellRendererToggle;
class CheckButton;
class ComboBoxText;
class EntryCompletion;
class SearchEntry;
class TreeModelFilter;
class TreeStore;
class TreeView;
class Box;
}  // namespace Gtk

namespace lanternox_files {
class BinaryDataGetter;
}

namespace lanternox {
class LanternoxSettingsStore;
class RomProject;
}  // namespace lanternox

namespace lanternox::symbols {

class SymbolsModule;
class SymbolEntry;

// The id of the selector row that shows every binary, and the selector's texts.
inline constexpr const char* ALL_BINARIES_ID = "all";
extern const std::map<std::string, std::string, std::less<>> BINARIES_DISPLAY_TEXT;
// The text of a binary id in the selector; the id itself for one the table lacks.
std::string get_binary_display_text(const std::string& binary_id);
// The selector's sort key: "AA_<id>" for the programs, "ZZ_Overlay NNN" for overlays.
std::string sort_bin_names(const std::string& binary_id);
// What the completion editor reads back: the id at the very end of a value list's row text.
inline constexpr const char* COMPLETION_ENTRY_REGEX = R"(\([$#]([0-9]+)\)$)";
// The value text of a completed text: the id of its "(#N)" or "($N)" ending, or none.
std::optional<std::string> value_of_completion_text(const std::string& text);

// The view of the "Symbols" entry: a warning screen first, then every editable data symbol of the
// game binaries in one tree, narrowed by binary and search text, edited in place with the editor
// that suits each symbol's type. Builds all rows when it opens; filtering never rebuilds them.
class LxSymbolsMainPage : public Gtk::Stack {
public:
    static const char* class_name() { return "LxSymbolsMainPage"; }
    // Loads widget/symbols/main.ui; the caller owns the page.
    static LxSymbolsMainPage* create(SymbolsModule& module, const ItemData& item_data);
    LxSymbolsMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, SymbolsModule& module,
                      const ItemData& item_data);
    ~LxSymbolsMainPage() override;

    // Template handlers; paths are paths of the filter model.
    void on_binary_list_changed();
    void on_search_input_changed();
    void on_btn_proceed_clicked();
    void on_cr_text_value_changed(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_bool_value_changed(const Glib::ustring& path);
    void on_cr_combo_value_changed(const Glib::ustring& path, const Gtk::TreeIter& chosen);
    void on_cr_value_completion_editing_started(Gtk::CellEditable* editor, const Glib::ustring& path);
    void on_cr_completion_value_changed(const Glib::ustring& path, const Glib::ustring& text);

    // The filter's visibility of a store row.
    bool filter_callback(const Gtk::TreeIter& row) const;

    const std::vector<std::string>& binaries() const { return binary_ids; }
    const std::vector<SymbolEntry*>& entries() const { return entry_list; }
    Glib::RefPtr<Gtk::TreeStore> tree_store() const;
    Glib::RefPtr<Gtk::TreeModelFilter> tree_filter() const;
    Glib::RefPtr<Gtk::EntryCompletion> completion() const;
    Gtk::ComboBoxText& binary_selector() { return *binary_combobox; }
    Gtk::SearchEntry& search_entry() { return *symbols_search; }
    Gtk::CheckButton& show_warning_check() { return *check_show_warning; }
    Gtk::Widget& content() const;
    Gtk::TreeView& tree_view() { return *symbols_treeview; }

private:
    void on_value_changed(const Glib::ustring& path, const std::string& text,
                          const std::optional<Gtk::TreeRow>& chosen = std::nullopt);
    void refilter();
    void fill_binaries();
    void fill_entries();

    SymbolsModule& module;
    ItemData item_data;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::unique_ptr<lanternox_files::BinaryDataGetter> symbol_data_getter;
    std::vector<std::string> binary_ids;
    std::vector<std::unique_ptr<SymbolEntry>> top_entries;  // own the entries; entry_list points into them
    std::vector<SymbolEntry*> entry_list;
    Glib::ustring search_term;                // upper case, blanks as "_"
    std::optional<std::string> active_binary;  // the selector's active id; none without active row

    Gtk::CheckButton* check_show_warning = nullptr;
    Gtk::ComboBoxText* binary_combobox = nullptr;
    Gtk::SearchEntry* symbols_search = nullptr;
    Gtk::TreeView* symbols_treeview = nullptr;
    Gtk::Box* content_box = nullptr;
    Glib::RefPtr<Gtk::TreeStore> symbols_treestore;
    Glib::RefPtr<Gtk::TreeModelFilter> symbols_treefilter;
    Glib::RefPtr<Gtk::EntryCompletion> symbols_completion;
};

}  // namespace lanternox::symbols
