/*
 * Implements the symbols page: a warning screen, then a binary picker, a search box and a tree of
 * every editable data symbol with per-row value editors. The constructor builds one SymbolEntry
 * tree per symbol into a tree store while the view is detached, then shows the store through a
 * filter on name and binary. Every edit path funnels into on_value_changed. It maps the filtered
 * row back to its entry through the id column, writes the binary through the entry, updates the
 * row and marks the module modified. When the binary or the search changes, the filter is replaced
 * rather than refiltered.
 */
#include "lanternox/module/symbols/widget/main_page.h"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <regex>
#include <span>
#include <stdexcept>
#include <utility>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/symbols/model_getter.h"
#include "lanternox/module/symbols/module.h"
#include "lanternox/module/symbols/store_entry_value_setter.h"
#include "lanternox/module/symbols/symbol_entry.h"
#include "lanternox/module/symbols/symbol_entry_builder.h"
#include "lanternox/module/symbols/symbol_tree_columns.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/binary_data_getter.h"
#include "lanternox_files/symbols/rw_symbol.h"
#include "lanternox_files/symbols/symbol_types.h"

namespace lanternox::symbols {

// Menu labels by binary id. Ids not listed here show as the id itself.
const std::map<std::string, std::string, std::less<>> BINARIES_DISPLAY_TEXT = {
    {"all", "All binaries"},
    {"arm9", "arm9 (Main binary)"},
    {"arm7", "arm7 (Secondary binary)"},
    {"overlay0", "Overlay 0 (Top menu, common)"},
    {"overlay1", "Overlay 1 (Top menu, top screen)"},
    {"overlay2", "Overlay 2 (Wi-Fi)"},
    {"overlay3", "Overlay 3 (Friend rescue menu)"},
    {"overlay4", "Overlay 4 (Trade items menu)"},
    {"overlay5", "Overlay 5 (Trade teams menu)"},
    {"overlay6", "Overlay 6 (Wonder Mail S menu)"},
    {"overlay7", "Overlay 7 (WFC main menu)"},
    {"overlay8", "Overlay 8 (Send Demo Dungeon menu)"},
    {"overlay9", "Overlay 9 (Sky Jukebox menu)"},
    {"overlay10", "Overlay 10 (Common to Ground and Dungeon mode)"},
    {"overlay11", "Overlay 11 (Ground mode)"},
    {"overlay12", "Overlay 12 (Unused)"},
    {"overlay13", "Overlay 13 (Personality test)"},
    {"overlay14", "Overlay 14 (Sentry duty)"},
    {"overlay15", "Overlay 15 (Duskull Bank)"},
    {"overlay16", "Overlay 16 (Luminous Spring)"},
    {"overlay17", "Overlay 17 (Chimeco Assembly)"},
    {"overlay18", "Overlay 18 (Electrivire Link Shop)"},
    {"overlay19", "Overlay 19 (Spinda's Juice Bar)"},
    {"overlay20", "Overlay 20 (Recycle Shop)"},
    {"overlay21", "Overlay 21 (Croagunk Swap Shop)"},
    {"overlay22", "Overlay 22 (Overworld Kecleon Shop)"},
    {"overlay23", "Overlay 23 (Kangaskhan Storage)"},
    {"overlay24", "Overlay 24 (Chansey Day Care)"},
    {"overlay25", "Overlay 25 (Xatu Appraisal)"},
    {"overlay26", "Overlay 26 (Mission completion)"},
    {"overlay27", "Overlay 27 (Special episode item discard menu)"},
    {"overlay28", "Overlay 28 (Staff credits)"},
    {"overlay29", "Overlay 29 (Dungeon mode)"},
    {"overlay30", "Overlay 30 (Dungeon quicksave)"},
    {"overlay31", "Overlay 31 (In-dungeon menu)"},
    {"overlay32", "Overlay 32 (Unused)"},
    {"overlay33", "Overlay 33 (Unused)"},
    {"overlay34", "Overlay 34 (Game start)"},
    {"overlay35", "Overlay 35 (Unused)"},
};

std::string get_binary_display_text(const std::string& binary_id) {
    const auto it = BINARIES_DISPLAY_TEXT.find(binary_id);
    return it == BINARIES_DISPLAY_TEXT.end() ? binary_id : it->second;
}

// Sort key for the binary list. Ids without the "overlay" prefix get "AA_" and come first.
// Numbered overlays get "ZZ_Overlay " plus a number of at least three digits, so they sort by
// number. Example: "arm9" gives "AA_arm9", and "overlay9" gives "ZZ_Overlay 009", which sorts
// before "ZZ_Overlay 010" from "overlay10".
std::string sort_bin_names(const std::string& binary_id) {
    constexpr std::string_view PREFIX = "overlay";
    if (!binary_id.starts_with(PREFIX)) return "AA_" + binary_id;
    const std::string rest = binary_id.substr(PREFIX.size());
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return binary_id;
    }
    // As a number: leading zeros of the id do not count, and at least three digits are written.
    std::string digits = rest.substr(std::min(rest.find_first_not_of('0'), rest.size() - 1));
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "ZZ_Overlay " + digits;
}

// Takes the id from a completion row's text through the first group of COMPLETION_ENTRY_REGEX and
// drops its leading zeros. Example: a group of "0042" gives "42", and "000" gives "0". Text
// without a match gives nullopt.
std::optional<std::string> value_of_completion_text(const std::string& text) {
    static const std::regex pattern(COMPLETION_ENTRY_REGEX);
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return std::nullopt;
    const std::string digits = match[1].str();
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

LxSymbolsMainPage* LxSymbolsMainPage::create(SymbolsModule& module, const ItemData& item_data) {
    // The template is loaded once and instantiated for each page.
    static const LocalePatchedGtkTemplate page_template("widget/symbols/main.ui");
    return page_template.instantiate<LxSymbolsMainPage>(module, item_data);
}

// The project is held through shared ownership for the page's lifetime, and every SymbolEntry
// built here refers to it.
LxSymbolsMainPage::LxSymbolsMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                     SymbolsModule& module_, const ItemData& data)
    : Gtk::Stack(cobject),
      module(module_),
      item_data(data),
      settings(std::make_unique<LanternoxSettingsStore>()),
      project(module_.get_project().shared_from_this()),
      symbol_data_getter(std::make_unique<lanternox_files::BinaryDataGetter>(project->load_rom_data())) {
    check_show_warning = builder_get_assert<Gtk::CheckButton>(builder, "check_show_warning");
    binary_combobox = builder_get_assert<Gtk::ComboBoxText>(builder, "binary_combobox");
    symbols_search = builder_get_assert<Gtk::SearchEntry>(builder, "symbols_search");
    symbols_treeview = builder_get_assert<Gtk::TreeView>(builder, "symbols_treeview");
    content_box = builder_get_assert<Gtk::Box>(builder, "content_box");
    symbols_treestore = builder_get_assert<Gtk::TreeStore>(builder, "symbols_treestore");
    symbols_treefilter = builder_get_assert<Gtk::TreeModelFilter>(builder, "symbols_treefilter");
    symbols_completion = builder_get_assert<Gtk::EntryCompletion>(builder, "symbols_completion");
    auto* btn_proceed = builder_get_assert<Gtk::Button>(builder, "btn_proceed");
    const auto cr_text_value = builder_get_assert<Gtk::CellRendererText>(builder, "cr_text_value");
    const auto cr_bool_value = builder_get_assert<Gtk::CellRendererToggle>(builder, "cr_bool_value");
    const auto cr_combo_value = builder_get_assert<Gtk::CellRendererCombo>(builder, "cr_combo_value");
    const auto cr_completion_value = builder_get_assert<Gtk::CellRendererText>(builder, "cr_completion_value");

    symbols_treefilter->set_visible_func([this](const Gtk::TreeIter& row) { return filter_callback(row); });
    // Completion matches the key anywhere in a list row's text, ignoring case. Example: the key
    // "ite" matches "Big Item".
    symbols_completion->set_match_func([](const Glib::ustring& key, const Gtk::TreeIter& row) {
        const Glib::ustring text = (*row)[ModelGetter::columns().text];
        return text.casefold().find(key.casefold()) != Glib::ustring::npos;
    });

    const bool show_warning = settings->get_show_symbols_screen_warning();
    check_show_warning->set_active(show_warning);
    // With the warning turned off, the content shows at once. Otherwise the stack keeps the
    // warning page until the proceed button is clicked.
    if (!show_warning) set_visible_child(*content_box);

    // A ModelGetter for this project must exist before fill_entries. Building entries asks
    // ModelGetter::get for the editor kind, and register_entry asks it for value lists.
    ModelGetter::get_or_create(*project);
    fill_binaries();
    // Rows are added while the tree shows nothing: the view does not follow each insertion.
    symbols_treeview->unset_model();
    fill_entries();
    symbols_treeview->set_model(symbols_treefilter);

    binary_combobox->signal_changed().connect(sigc::mem_fun(*this, &LxSymbolsMainPage::on_binary_list_changed));
    symbols_search->signal_changed().connect(sigc::mem_fun(*this, &LxSymbolsMainPage::on_search_input_changed));
    btn_proceed->signal_clicked().connect(sigc::mem_fun(*this, &LxSymbolsMainPage::on_btn_proceed_clicked));
    cr_text_value->signal_edited().connect(sigc::mem_fun(*this, &LxSymbolsMainPage::on_cr_text_value_changed));
    cr_bool_value->signal_toggled().connect(sigc::mem_fun(*this, &LxSymbolsMainPage::on_cr_bool_value_changed));
    cr_combo_value->signal_changed().connect(sigc::mem_fun(*this, &LxSymbolsMainPage::on_cr_combo_value_changed));
    cr_completion_value->signal_editing_started().connect(
        sigc::mem_fun(*this, &LxSymbolsMainPage::on_cr_value_completion_editing_started));
    cr_completion_value->signal_edited().connect(
        sigc::mem_fun(*this, &LxSymbolsMainPage::on_cr_completion_value_changed));

    // Selecting the first item, the "all" entry that fill_binaries appends first, fires
    // on_binary_list_changed, which is already connected. That sets active_binary and installs a
    // fresh filter.
    binary_combobox->set_active(0);
}

LxSymbolsMainPage::~LxSymbolsMainPage() = default;

Glib::RefPtr<Gtk::TreeStore> LxSymbolsMainPage::tree_store() const {
    return symbols_treestore;
}

Glib::RefPtr<Gtk::TreeModelFilter> LxSymbolsMainPage::tree_filter() const {
    return symbols_treefilter;
}

Glib::RefPtr<Gtk::EntryCompletion> LxSymbolsMainPage::completion() const {
    return symbols_completion;
}

Gtk::Widget& LxSymbolsMainPage::content() const {
    return *content_box;
}

void LxSymbolsMainPage::fill_binaries() {
    std::vector<std::string> names = symbol_data_getter->get_binary_names({"arm", "overlay"});
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return sort_bin_names(a) < sort_bin_names(b); });
    binary_combobox->append(ALL_BINARIES_ID, get_binary_display_text(ALL_BINARIES_ID));
    for (const std::string& name : names) {
        // Binaries without data symbols appear neither in the menu nor in binary_ids, so
        // fill_entries never visits them.
        if (!symbol_data_getter->has_data_symbols(name)) continue;
        binary_ids.push_back(name);
        binary_combobox->append(name, get_binary_display_text(name));
    }
}

void LxSymbolsMainPage::fill_entries() {
    // These pointers point into the getter's symbol lists and into binary_ids, and neither changes
    // while this runs.
    std::vector<std::pair<const lanternox_files::Pmd2Symbol*, const std::string*>> pairs;
    for (const std::string& binary : binary_ids) {
        for (const auto& symbol : symbol_data_getter->get_data_symbols(binary)) pairs.emplace_back(&symbol, &binary);
    }
    // Byte order of the names; equal names keep the binaries' order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first->name < b.first->name; });

    // Caches binary lengths by id, with nullopt for a binary that could not be read, so each
    // binary is read at most once however many symbols it has.
    std::map<std::string, std::optional<uint32_t>, std::less<>> binary_lengths;
    const auto length_of = [&](const std::string& binary) -> std::optional<uint32_t> {
        if (auto it = binary_lengths.find(binary); it != binary_lengths.end()) return it->second;
        std::optional<uint32_t> length;
        try {
            project->read_binary(symbol_data_getter->get_binary_section_protocol(binary),
                                 [&](std::span<const uint8_t> bytes) { length = static_cast<uint32_t>(bytes.size()); });
        } catch (const std::exception&) {
            // A binary the ROM does not hold: its symbols cannot be edited.
        }
        // A failed read is cached as nullopt too, so it is not retried.
        return binary_lengths.emplace(binary, length).first->second;
    };

    const auto& tables = symbol_data_getter->tables();
    for (const auto& [symbol, binary] : pairs) {
        // Symbols without a type cannot be built, because set_name_type_desc_from_symbol throws
        // for them. Symbols whose description contains "[Runtime]" are left out.
        if (symbol->c_type.empty() || symbol->description.find("[Runtime]") != std::string::npos) continue;
        const std::optional<uint32_t> length = length_of(*binary);
        if (!length) continue;
        const auto& section = symbol_data_getter->get_binary_section_protocol(*binary);
        std::shared_ptr<const lanternox_files::RWSymbol> rw_symbol;
        try {
            // from_symbol gets the binary's length. A symbol it rejects with UnsupportedTypeError
            // or UserValueError is skipped, so one such symbol does not stop the page.
            rw_symbol = lanternox_files::RWSymbol::from_symbol(*symbol, tables, *length);
        } catch (const lanternox_files::UnsupportedTypeError&) {
            continue;
        } catch (const lanternox_files::UserValueError&) {
            continue;
        }
        auto entry = SymbolEntryBuilder()
                         .set_rom_project(*project)
                         .set_name_type_desc_from_symbol(*symbol)
                         .set_rw_data(rw_symbol, *binary, section)
                         .build();
        // Registering assigns the ids in entry_list. top_entries owns the entry and, through it,
        // every child whose raw pointer entry_list keeps.
        entry->register_entry(entry_list, symbols_treestore);
        top_entries.push_back(std::move(entry));
    }
}

// A row passes when its name contains the search term byte for byte and its binary is the active
// one, or "all" is chosen. The term is already upper-cased, with '_' for spaces. With no active
// binary, nothing shows. Child names start with their parent's name, as in "NAME[1]", so a term
// found in a parent is also found in its children.
bool LxSymbolsMainPage::filter_callback(const Gtk::TreeIter& row) const {
    const auto& cols = SymbolTreeColumns::get();
    if (!search_term.empty()) {
        const Glib::ustring name = (*row)[cols.name];
        if (name.raw().find(search_term.raw()) == std::string::npos) return false;
    }
    if (!active_binary) return false;
    if (*active_binary != ALL_BINARIES_ID && *active_binary != Glib::ustring((*row)[cols.binary_id]).raw()) return false;
    return true;
}

void LxSymbolsMainPage::on_binary_list_changed() {
    // With no active item (row -1), the binary is cleared, which hides every row.
    if (binary_combobox->get_active_row_number() < 0) {
        active_binary.reset();
    } else {
        active_binary = binary_combobox->get_active_id().raw();
    }
    refilter();
}

void LxSymbolsMainPage::refilter() {
    // A fresh filter instead of refilter(): refiltering visits every row of the store and finds
    // each one's path from its first sibling, which grows with the square of a large table's
    // rows. A new filter looks only at the rows the view shows.
    auto filter = Gtk::TreeModelFilter::create(symbols_treestore);
    filter->set_visible_func([this](const Gtk::TreeIter& row) { return filter_callback(row); });
    // The member is replaced too, so the edit handlers resolve paths through the same filter the
    // view shows.
    symbols_treefilter = filter;
    symbols_treeview->set_model(symbols_treefilter);
}

void LxSymbolsMainPage::on_search_input_changed() {
    // Example: typing "move list" searches for "MOVE_LIST".
    Glib::ustring term = symbols_search->get_text().uppercase();
    std::string text = term.raw();
    std::replace(text.begin(), text.end(), ' ', '_');
    search_term = text;
    refilter();
}

void LxSymbolsMainPage::on_btn_proceed_clicked() {
    set_visible_child(*content_box);
    // The setting is only ever turned off here. Leaving the box checked writes nothing.
    if (!check_show_warning->get_active()) settings->set_show_symbols_screen_warning(false);
}

void LxSymbolsMainPage::on_cr_text_value_changed(const Glib::ustring& path, const Glib::ustring& text) {
    on_value_changed(path, text.raw());
}

void LxSymbolsMainPage::on_cr_bool_value_changed(const Glib::ustring& path) {
    // The path is in the filter's terms, so it is resolved through the filter.
    const Gtk::TreeRow row = *symbols_treefilter->get_iter(path);
    const bool shown = row[SymbolTreeColumns::get().value_flag];
    // Toggling writes the opposite of the shown flag: a row showing true writes "0", and a row
    // showing false writes "1".
    on_value_changed(path, shown ? "0" : "1");
}

void LxSymbolsMainPage::on_cr_combo_value_changed(const Glib::ustring& path, const Gtk::TreeIter& chosen) {
    const Gtk::TreeRow list_row = *chosen;
    const int id = list_row[ModelGetter::columns().id];
    // The chosen list row is passed along, so its text becomes the list text without a lookup.
    on_value_changed(path, std::to_string(id), list_row);
}

void LxSymbolsMainPage::on_cr_value_completion_editing_started(Gtk::CellEditable* editor, const Glib::ustring& path) {
    auto* entry = dynamic_cast<Gtk::Entry*>(editor);
    // Only a Gtk::Entry can take the EntryCompletion, so any other editor is refused.
    if (!entry) throw std::logic_error("Only text entries can complete symbol values.");
    const Gtk::TreeRow row = *symbols_treefilter->get_iter(path);
    const Glib::RefPtr<Gtk::ListStore> list = row[SymbolTreeColumns::get().value_list];
    // One completion serves every row. Its model is switched to the edited row's list each time
    // editing starts.
    symbols_completion->set_model(list);
    entry->set_completion(symbols_completion);
}

void LxSymbolsMainPage::on_cr_completion_value_changed(const Glib::ustring& path, const Glib::ustring& text) {
    // Text that does not match the completion format is dropped without writing anything.
    if (auto value = value_of_completion_text(text.raw())) on_value_changed(path, *value);
}

void LxSymbolsMainPage::on_value_changed(const Glib::ustring& path, const std::string& text,
                                         const std::optional<Gtk::TreeRow>& chosen) {
    const Gtk::TreeIter filtered = symbols_treefilter->get_iter(path);
    if (!filtered) return;
    const Gtk::TreeRow row = *symbols_treefilter->convert_iter_to_child_iter(filtered);
    const auto& cols = SymbolTreeColumns::get();
    // The id column is the entry's index in entry_list, set by register_entry. at throws if the id
    // is out of range.
    SymbolEntry& entry = *entry_list.at(static_cast<size_t>(row[cols.id]));
    // An unchanged value writes nothing and leaves the row's weight as it is.
    if (text == entry.get_str_value()) return;
    // On failure the entry has already shown its dialog, and the row keeps its old columns.
    if (!entry.set_value(text, dynamic_cast<Gtk::Window*>(get_toplevel()))) return;
    try {
        StoreEntryValueSetter::set_value(row, text, true, chosen);
    } catch (const std::out_of_range&) {
        // The binary took an id that the row's list lacks: the row goes on as a number.
        row[cols.show_text] = true;
        row[cols.show_dropdown] = false;
        row[cols.show_completion] = false;
        row[cols.value_list] = Glib::RefPtr<Gtk::ListStore>();
        // This second call cannot fail on the list lookup, because the row no longer has a list.
        StoreEntryValueSetter::set_value(row, text, true);
    }
    // Runs after every accepted change, marking the "Symbols" entry and the entries above it.
    module.graphical_mark_as_modified();
}

}  // namespace lanternox::symbols
