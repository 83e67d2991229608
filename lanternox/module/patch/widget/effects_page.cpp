/*
 * Edits one of three effect tables (item, move or special process) of the open project, plus the
 * move table's random-move pool, in a page built from a UI template. The constructor looks up the
 * widgets and runs build(), which shows either a "not available" child or the editor. The editor
 * fills the entry list, the effect chooser and the list of entries using the chosen effect. Every
 * handler changes the table object it got from the module, refreshes the affected lists and calls
 * mark_table() or write_pool() so the module knows the data changed. A failure while building is
 * kept and rethrown by create() once the widget exists, and pasted assembler text is imported
 * later from an idle callback. The three subclasses differ only in their template file and table
 * kind.
 */
#include "lanternox/module/patch/widget/effects_page.h"

#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/combobox.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/patch/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/data_cd/data_cd.h"
#include "lanternox_files/monster/val_list.h"

namespace lanternox::patch {

using lanternox_files::_;

namespace fs = std::filesystem;

namespace {

// Column positions used with set_value/get_value on the entries, effects, users and pool stores;
// they must match each store's column order.
enum EntryColumn { ENTRY_NUMBER = 0, ENTRY_NAME, ENTRY_EFFECT };
enum EffectColumn { EFFECT_NUMBER = 0, EFFECT_LABEL };
enum UserColumn { USER_NUMBER = 0, USER_NAME };
enum PoolColumn { POOL_MOVE = 0, POOL_NAME };

// Byte width of one pool element, used both when reading and when writing the list, so the stored
// layout survives the round trip.
constexpr int POOL_ELEMENT_SIZE = 4;

// A whole number in decimal, with an optional sign and blanks around it; nothing for other text.
std::optional<int64_t> read_number(const std::string& text) {
    // Blanks are trimmed from both ends first, so " +42 " parses as 42.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    // std::from_chars takes a leading '-' but not '+', so a plus sign is skipped here and a minus
    // sign is left for from_chars.
    if (begin < end && text[begin] == '+') ++begin;
    int64_t value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [stop, error] = std::from_chars(first, last, value, 10);
    // Rejects empty text (a lone "+" also ends up empty), values outside int64_t, and trailing
    // characters: for "12a" parsing stops at 'a'.
    if (first == last || error != std::errc() || stop != last) return std::nullopt;
    return value;
}

// Title of the open dialog for the page's table; the empty return covers a value outside the three
// listed kinds.
std::string import_title(EffectTable table) {
    switch (table) {
        case EffectTable::ITEM:
            return _("Import Item Effect ASM Code...");
        case EffectTable::MOVE:
            return _("Import Move Effect ASM Code...");
        case EffectTable::SP:
            return _("Import Special Process Effect ASM Code...");
    }
    return {};
}

std::string export_title(EffectTable table) {
    switch (table) {
        case EffectTable::ITEM:
            return _("Export Item Effect ASM Code...");
        case EffectTable::MOVE:
            return _("Export Move Effect ASM Code...");
        case EffectTable::SP:
            return _("Export Special Process Effect ASM Code...");
    }
    return {};
}

// Filters are added in array order, so "Any Files" comes first; the function is handed to
// choose_path as a filter setup callback.
void add_code_filters(Gtk::FileChooser& chooser) {
    const std::pair<std::string, std::string> filters[] = {
        {_("Any Files"), "*"},
        {_("GNU assembler sources (*.asm)"), "*.asm"},
        {_("Raw code (*.bin)"), "*.bin"},
    };
    for (const auto& [name, pattern] : filters) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name(name);
        filter->add_pattern(pattern);
        chooser.add_filter(filter);
    }
}

// Reads the whole file into memory; an empty file gives an empty vector, while a failed open or
// read throws UserValueError naming the path.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw lanternox_files::UserValueError(_("Cannot read the file ") + path.string() + ".");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw lanternox_files::UserValueError(_("Cannot read the file ") + path.string() + ".");
    return bytes;
}

}  // namespace

// Text after the last dot, lowercased: "effect.ASM" gives "asm" and "archive.tar.BIN" gives "bin";
// a path with no dot gives an empty string.
std::string effect_file_extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

LxPatchEffectsPage::LxPatchEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                       PatchModule& module_, EffectTable table_)
    : Gtk::Box(cobject), module(module_), table(table_) {
    // Each lookup goes through builder_get_assert, so every name listed here must exist in the
    // page's template.
    page_stack = builder_get_assert<Gtk::Stack>(builder, "page_stack");
    effects_notebook = builder_get_assert<Gtk::Notebook>(builder, "effects_notebook");
    entries_store = builder_get_assert<Gtk::ListStore>(builder, "entries_store");
    effects_store = builder_get_assert<Gtk::ListStore>(builder, "effects_store");
    users_store = builder_get_assert<Gtk::ListStore>(builder, "users_store");
    tree_entries = builder_get_assert<Gtk::TreeView>(builder, "entries_tree");
    cell_entry_effect = builder_get_assert<Gtk::CellRendererText>(builder, "entry_effect_cell").get();
    combo_effect = builder_get_assert<Gtk::ComboBox>(builder, "effect_id");
    text_paste = builder_get_assert<Gtk::TextView>(builder, "paste_box");
    btn_goto = builder_get_assert<Gtk::Button>(builder, "btn_goto");
    btn_add_effect = builder_get_assert<Gtk::Button>(builder, "btn_add_effect");
    btn_remove_effect = builder_get_assert<Gtk::Button>(builder, "btn_remove_effect");
    btn_import = builder_get_assert<Gtk::Button>(builder, "btn_import_code");
    btn_export = builder_get_assert<Gtk::Button>(builder, "btn_export_code");
    btn_help = builder_get_assert<Gtk::Button>(builder, "btn_help");
    btn_repo = builder_get_assert<Gtk::Button>(builder, "btn_repo");
    btn_asm_editor = builder_get_assert<Gtk::Button>(builder, "btn_asmeditor");
    // Only the move table's template is asked for the pool widgets, and only the special process
    // template for the add-entry button; the other tables leave them unset.
    if (table == EffectTable::MOVE) {
        pool_store = builder_get_assert<Gtk::ListStore>(builder, "pool_store");
        tree_pool = builder_get_assert<Gtk::TreeView>(builder, "pool_tree");
        cell_pool_move = builder_get_assert<Gtk::CellRendererText>(builder, "pool_move_cell").get();
        btn_pool_add = builder_get_assert<Gtk::Button>(builder, "btn_pool_add");
        btn_pool_remove = builder_get_assert<Gtk::Button>(builder, "btn_pool_remove");
        btn_fix_moves = builder_get_assert<Gtk::Button>(builder, "btn_fix_moves");
    }
    if (table == EffectTable::SP) btn_add_sp = builder_get_assert<Gtk::Button>(builder, "btn_add_sp");
    // An exception is kept here rather than thrown out of the constructor, so the widget is fully
    // constructed before create() passes the failure on.
    try {
        build();
    } catch (...) {
        // A damaged table: create() throws this once the widget is whole.
        failure = std::current_exception();
    }
}

// Chooses between the "na" and "editor" children, loads the table and its names, fills the lists
// and connects the handlers.
void LxPatchEffectsPage::build() {
    bool present = false;
    switch (table) {
        case EffectTable::ITEM:
            present = module.has_item_effects();
            break;
        case EffectTable::MOVE:
            // The move editor needs both the move effect table and the pool; if either is missing
            // the page shows "na".
            present = module.has_move_effects() && module.has_metronome_pool();
            break;
        case EffectTable::SP:
            present = module.has_sp_effects();
            break;
    }
    // On this path no handler is connected and effects stays unloaded, which is why fill_users
    // checks it for null.
    if (!present) {
        page_stack->set_visible_child("na");
        return;
    }

    switch (table) {
        case EffectTable::ITEM:
            effects = module.get_item_effects();
            names = module.get_project().get_string_provider()->get_all(StringType::ITEM_NAMES);
            break;
        case EffectTable::MOVE:
            effects = module.get_move_effects();
            pool_model = module.get_metronome_pool();
            // The pool is copied into a vector of numbers; edits change this copy and write_pool()
            // stores it back as a whole.
            pool = pool_model->get_list(POOL_ELEMENT_SIZE);
            names = module.get_project().get_string_provider()->get_all(StringType::MOVE_NAMES);
            break;
        case EffectTable::SP:
            effects = module.get_sp_effects();
            break;
    }

    // The lists are filled before the chooser's changed signal is connected; fill_effect_choice(0)
    // then activates effect 0, which fires that signal and fills the users list.
    fill_entries();
    if (table == EffectTable::MOVE) fill_pool();
    combo_effect->signal_changed().connect([this] { fill_users(); });
    fill_effect_choice(0);

    cell_entry_effect->signal_edited().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_entry_effect_edited));
    btn_goto->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_goto_clicked));
    btn_add_effect->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_add_effect_clicked));
    btn_remove_effect->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_remove_effect_clicked));
    btn_import->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_import_clicked));
    btn_export->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_export_clicked));
    btn_help->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_help_clicked));
    btn_repo->signal_clicked().connect([this] { open_in_browser(REPO_MOVE_EFFECTS, parent_window()); });
    btn_asm_editor->signal_clicked().connect([this] { open_in_browser(ASM_EDITOR_URL, parent_window()); });
    text_paste->get_buffer()->signal_paste_done().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_paste_done));
    if (table == EffectTable::MOVE) {
        cell_pool_move->signal_edited().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_pool_move_edited));
        btn_pool_add->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_pool_add_clicked));
        btn_pool_remove->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_pool_remove_clicked));
        btn_fix_moves->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_fix_moves_clicked));
    }
    if (table == EffectTable::SP) {
        btn_add_sp->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchEffectsPage::on_add_sp_clicked));
    }
    // The editor is shown only after every handler is connected.
    page_stack->set_visible_child("editor");
}

LxPatchEffectsPage::~LxPatchEffectsPage() {
    // Removes a pending idle import, so the callback cannot run on a destroyed page.
    paste_import.disconnect();
}

// Uses the window holding the page when it is a real top-level window; otherwise
// main_window_or_null(), which can give null.
Gtk::Window* LxPatchEffectsPage::parent_window() {
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()); top && top->get_is_toplevel()) return top;
    return main_window_or_null();
}

std::string LxPatchEffectsPage::entry_name(size_t number) const {
    // A number past the name list yields an empty name rather than an out-of-range access.
    return number < names.size() ? names[number] : std::string();
}

std::string LxPatchEffectsPage::move_name(int64_t number) const {
    // A negative move number has no name and yields an empty string.
    return number >= 0 ? entry_name(static_cast<size_t>(number)) : std::string();
}

void LxPatchEffectsPage::mark_table() {
    switch (table) {
        case EffectTable::ITEM:
            module.mark_item_effects_as_modified();
            break;
        case EffectTable::MOVE:
            module.mark_move_effects_as_modified();
            break;
        case EffectTable::SP:
            module.mark_sp_effects_as_modified();
            break;
    }
}

// Runs a modal info box and blocks until it is dismissed; an empty title keeps the dialog's
// default title.
void LxPatchEffectsPage::show_info(const std::string& text, const std::string& title, bool success) {
    MessageDialogOptions options;
    if (success) options.is_success = true;
    if (!title.empty()) options.title = title;
    LanternoxMessageDialog box(parent_window(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text, options);
    box.run();
    box.hide();
}

// Gives 0 when nothing is active, so callers that act on the result check nb_effects() first.
size_t LxPatchEffectsPage::chosen_effect() const {
    Gtk::TreeModel::iterator row = combo_effect->get_active();
    if (!row) return 0;
    int effect = 0;
    row->get_value(EFFECT_NUMBER, effect);
    return static_cast<size_t>(effect);
}

// Refills the entry list from the table, one row per entry with its number, name and effect.
void LxPatchEffectsPage::fill_entries() {
    struct Entry {
        size_t number;
        std::string name;
        int effect;
    };
    std::vector<Entry> rows;
    rows.reserve(effects->nb_items());
    for (size_t i = 0; i < effects->nb_items(); ++i) {
        // The table index is stored before sorting, so each row can still be mapped back to its
        // entry after the rows are reordered.
        rows.push_back({i, table == EffectTable::SP ? std::string() : entry_name(i), effects->get_item_effect_id(i)});
    }
    // By name in byte order, equal names in number order; the special processes have no names.
    if (table != EffectTable::SP) {
        // For names ["Pear", "Apple", "Pear"] the rows come out as Apple(1), Pear(0), Pear(2);
        // stable_sort keeps equal names in their original, ascending number order.
        std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }
    entries_store->clear();
    for (const Entry& entry : rows) {
        Gtk::TreeModel::Row row = *entries_store->append();
        row.set_value(ENTRY_NUMBER, static_cast<int>(entry.number));
        row.set_value(ENTRY_NAME, Glib::ustring(entry.name));
        row.set_value(ENTRY_EFFECT, entry.effect);
    }
}

// Rebuilds the chooser with one "Effect i" row per effect code and activates the given row.
void LxPatchEffectsPage::fill_effect_choice(size_t chosen) {
    effects_store->clear();
    for (size_t i = 0; i < effects->nb_effects(); ++i) {
        Gtk::TreeModel::Row row = *effects_store->append();
        row.set_value(EFFECT_NUMBER, static_cast<int>(i));
        row.set_value(EFFECT_LABEL, Glib::ustring(lanternox_files::f(_("Effect {i}"), fmt::arg("i", i))));
    }
    // Activating a row fires the changed signal once it is connected, which refills the users
    // list.
    combo_effect->set_active(static_cast<int>(chosen));
    update_effect_controls();
}

// A table may hold no effect at all: what acts on the chosen effect, or adds entries naming
// effect 0, waits for the first one and says so.
void LxPatchEffectsPage::update_effect_controls() {
    // Remembers each control's own tooltip on first sight and swaps in a notice while the table
    // has no effect.
    const bool any = effects->nb_effects() > 0;
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{btn_remove_effect, btn_import, btn_export,
                                                                     text_paste, btn_fix_moves, btn_add_sp}) {
        // Controls this table's template does not have are null and skipped.
        if (!control) continue;
        // try_emplace stores a tooltip only on the first call, so later calls never overwrite the
        // saved tooltip with the notice text.
        auto tip = effect_control_tips.try_emplace(control, control->get_tooltip_text().raw()).first;
        control->set_sensitive(any);
        control->set_tooltip_text(any ? tip->second : _("The table has no effect yet. Add one first."));
    }
}

void LxPatchEffectsPage::fill_users() {
    users_store->clear();
    if (!effects) return;
    const size_t effect = chosen_effect();
    // Guards against a chosen index past the table, as when the table has no effect and
    // chosen_effect() falls back to 0.
    if (effect >= effects->nb_effects()) return;
    // Lists every entry whose effect is the chosen one; special process rows get no name.
    for (size_t user : effects->get_all_of(effect)) {
        Gtk::TreeModel::Row row = *users_store->append();
        row.set_value(USER_NUMBER, static_cast<int>(user));
        row.set_value(USER_NAME, Glib::ustring(table == EffectTable::SP ? std::string() : entry_name(user)));
    }
}

void LxPatchEffectsPage::fill_pool() {
    pool_store->clear();
    for (uint32_t move : pool) {
        Gtk::TreeModel::Row row = *pool_store->append();
        row.set_value(POOL_MOVE, static_cast<guint>(move));
        row.set_value(POOL_NAME, Glib::ustring(move_name(move)));
    }
}

void LxPatchEffectsPage::write_pool() {
    // Writes the whole pool copy back to the module's list, then flags it as modified.
    pool_model->set_list(pool, POOL_ELEMENT_SIZE);
    module.mark_metronome_pool_as_modified();
}

void LxPatchEffectsPage::on_entry_effect_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto number = read_number(text.raw());
    // Rejects text that is not a number, negatives and numbers not below the effect count: with 5
    // effects, "5" is ignored and the cell keeps its value.
    if (!number || *number < 0 || static_cast<uint64_t>(*number) >= effects->nb_effects()) return;
    // The path points into the name-sorted store, so the entry's table index is read from the
    // row's number column, not from the path.
    Gtk::TreeModel::iterator row = entries_store->get_iter(path);
    if (!row) return;
    int entry = 0;
    row->get_value(ENTRY_NUMBER, entry);
    // Below the effect count, which the table keeps within 65536: the number fits the entry's u16.
    effects->set_item_effect_id(static_cast<size_t>(entry), static_cast<uint16_t>(*number));
    row->set_value(ENTRY_EFFECT, static_cast<int>(*number));
    fill_users();
    mark_table();
}

// Jumps from the last selected entry to its effect on the notebook's second page, where activating
// the effect also refills the users list.
void LxPatchEffectsPage::on_goto_clicked() {
    const auto selected = tree_entries->get_selection()->get_selected_rows();
    if (selected.empty()) return;
    Gtk::TreeModel::iterator row = entries_store->get_iter(selected.back());
    if (!row) return;
    int effect = 0;
    row->get_value(ENTRY_EFFECT, effect);
    combo_effect->set_active(effect);
    effects_notebook->set_current_page(1);
}

void LxPatchEffectsPage::on_add_effect_clicked() {
    // The table returns the index of the new code, which then becomes the chosen effect; special
    // process tables start from a different default code.
    const size_t added = effects->add_effect_code(table == EffectTable::SP ? NEW_SP_EFFECT_CODE : NEW_EFFECT_CODE);
    fill_effect_choice(added);
    mark_table();
}

void LxPatchEffectsPage::on_remove_effect_clicked() {
    // Guards against an empty table, where chosen_effect() would give 0 anyway.
    if (effects->nb_effects() == 0) return;
    const size_t removed = chosen_effect();
    try {
        // A UserValueError from the table is shown to the user, and the lists stay as they were.
        effects->del_effect_code(removed);
    } catch (const lanternox_files::UserValueError&) {
        display_failure(std::current_exception(), _("Cannot delete this effect."), {}, parent_window());
        return;
    }
    // Keeps the selection in range: with 3 effects, removing effect 2 leaves 2, and min(2, 1)
    // chooses effect 1.
    fill_effect_choice(std::min(removed, effects->nb_effects() - 1));
    // Entries are refilled so their effect column reflects the table after the removal.
    fill_entries();
    mark_table();
}

void LxPatchEffectsPage::import_file(const fs::path& path) {
    import_code([&] {
        // Only a file ending in .asm, in any letter case, is treated as assembler source; anything
        // else is taken as raw machine code.
        if (effect_file_extension(path.string()) == "asm") {
            const std::vector<uint8_t> bytes = read_bytes(path);
            const std::string source(bytes.begin(), bytes.end());
            // The source must be valid UTF-8 before it is handed to the assembler.
            if (!Glib::ustring(source).validate()) {
                throw lanternox_files::UserValueError(_("The file is not UTF-8 text: ") + path.string());
            }
            effects->import_armips_effect_code(chosen_effect(), source, assembler);
        } else {
            effects->set_effect_code(chosen_effect(), read_bytes(path));
        }
    });
}

void LxPatchEffectsPage::import_source(const std::string& source) {
    import_code([&] { effects->import_armips_effect_code(chosen_effect(), source, assembler); });
}

// Runs an import into the chosen effect; any exception is shown and nothing is marked, while
// success marks the table and reports it.
void LxPatchEffectsPage::import_code(const std::function<void()>& import) {
    try {
        // Checked here as well because pasted text reaches this path without the button guard.
        if (effects->nb_effects() == 0) {
            throw lanternox_files::UserValueError(_("The table has no effect yet. Add one first."));
        }
        import();
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing ASM code."), {}, parent_window());
        return;
    }
    mark_table();
    show_info(_("ASM code imported successfully."), {}, true);
}

void LxPatchEffectsPage::on_import_clicked() {
    // choose_path gives an empty result when the dialog is cancelled, and then nothing is
    // imported.
    if (effects->nb_effects() == 0) return;
    const auto chosen = choose_path({.title = import_title(table),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_code_filters},
                                     .parent = parent_window()});
    if (chosen) import_file(*chosen);
}

void LxPatchEffectsPage::on_export_clicked() {
    if (effects->nb_effects() == 0) return;
    const auto chosen =
        choose_path({.title = export_title(table), .action = ChooseAction::SAVE, .parent = parent_window()});
    if (!chosen) return;
    try {
        // Writes the chosen effect's raw bytes exactly as stored, without disassembly.
        const std::vector<uint8_t>& code = effects->get_effect_code(chosen_effect());
        // trunc replaces an existing file instead of overwriting only its start.
        std::ofstream file(*chosen, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size()));
        file.close();
        // Checking the stream after close catches a failed open, write or flush in one test.
        if (!file) throw lanternox_files::UserValueError(_("Cannot write the file ") + chosen->string() + ".");
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting ASM code."), {}, parent_window());
    }
}

void LxPatchEffectsPage::on_help_clicked() {
    const std::string text = _("Export and import effect code.") + "\n" +
                             _("The export only exports the raw machine code. It is NOT disassembled.") + "\n" +
                             _("The import accepts both ASM code for the GNU assembler for ARM or the raw binary "
                               "machine code.") +
                             "\n" + _("Please note, that Lanternox does not check the raw code you try to import.") +
                             "\n" + _("ASM code is assembled at address 0; give its file the extension .asm.") + "\n\n" +
                             _("You can use the ASM Editor tool to generate patch files.") + "\n" +
                             _("The code of the source's .text section is what Lanternox imports as the effect's "
                               "code.") +
                             "\n";
    show_info(text, _("Export / Import Effect Code Help"));
}

void LxPatchEffectsPage::on_paste_done(const Glib::RefPtr<Gtk::Clipboard>&) {
    // Each paste is queued and the text box cleared, so the box never keeps pasted source.
    Glib::RefPtr<Gtk::TextBuffer> buffer = text_paste->get_buffer();
    pasted.push_back(buffer->get_text().raw());
    buffer->set_text("");
    // The import runs its message boxes: not inside the text view's paste handling.
    if (!paste_import.connected()) {
        paste_import = Glib::signal_idle().connect([this] {
            while (!pasted.empty()) {
                const std::string source = std::move(pasted.front());
                pasted.pop_front();
                import_source(source);
            }
            // Returning false removes the idle source, so the import runs once per batch of
            // pastes.
            return false;
        });
    }
}

void LxPatchEffectsPage::on_pool_move_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // Move numbers are stored in 4 bytes; other numbers are not taken.
    const auto number = read_number(text.raw());
    // Accepts 0 to 4294967295, the range of a 4-byte element.
    if (!number || *number < 0 || *number > static_cast<int64_t>(UINT32_MAX)) return;
    Gtk::TreeModel::iterator row = pool_store->get_iter(path);
    if (!row) return;
    // Pool rows are never sorted, so a row's path index is also its position in the pool vector.
    const size_t position = static_cast<size_t>(Gtk::TreeModel::Path(path)[0]);
    if (position >= pool.size()) return;
    pool[position] = static_cast<uint32_t>(*number);
    row->set_value(POOL_MOVE, static_cast<guint>(*number));
    row->set_value(POOL_NAME, Glib::ustring(move_name(*number)));
    write_pool();
}

void LxPatchEffectsPage::on_pool_add_clicked() {
    pool.push_back(0);
    Gtk::TreeModel::Row row = *pool_store->append();
    row.set_value(POOL_MOVE, static_cast<guint>(0));
    row.set_value(POOL_NAME, Glib::ustring(move_name(0)));
    write_pool();
}

void LxPatchEffectsPage::on_pool_remove_clicked() {
    std::vector<int> positions;
    // Collects the top-level index of every selected row.
    for (const Gtk::TreeModel::Path& path : tree_pool->get_selection()->get_selected_rows()) positions.push_back(path[0]);
    // Erasing from the highest position down keeps the lower positions valid: with rows 1 and 3
    // selected, 3 is erased first, then 1.
    std::sort(positions.rbegin(), positions.rend());
    for (int position : positions) {
        if (position < 0 || static_cast<size_t>(position) >= pool.size()) continue;
        pool.erase(pool.begin() + position);
        Gtk::TreeModel::Path row;
        row.push_back(position);
        pool_store->erase(pool_store->get_iter(row));
    }
    // The list is written back even when nothing was selected.
    write_pool();
}

void LxPatchEffectsPage::on_fix_moves_clicked() {
    if (effects->nb_effects() == 0) return;
    show_info(_("This will change the number of moves to 559, in case there isn't enough moves in the list.") + "\n" +
                  _("used to fix the previous amount of move effects extracted by the previous versions of the patch."),
              _("Fix Number of Moves"));
    while (effects->nb_items() < FIXED_MOVE_COUNT) effects->add_item_effect_id(0);
    mark_table();
    fill_entries();
}

void LxPatchEffectsPage::on_add_sp_clicked() {
    if (effects->nb_effects() == 0) return;
    // Appends one entry using effect 0 and refills the list so it shows.
    effects->add_item_effect_id(0);
    fill_entries();
    mark_table();
}

LxPatchItemEffectsPage* LxPatchItemEffectsPage::create(PatchModule& module, const ItemData& item_data) {
    // The template is a function-local static, so it is created on the first call and reused by
    // later pages.
    static const LocalePatchedGtkTemplate page_template("widget/patch/item_effects.ui");
    auto* page = page_template.instantiate<LxPatchItemEffectsPage>(module, item_data);
    // Returns the page, or throws the failure kept while building it.
    return built_or_thrown(page, page->construction_failure());
}

LxPatchItemEffectsPage::LxPatchItemEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                               PatchModule& page_module, const ItemData&)
    : LxPatchEffectsPage(cobject, builder, page_module, EffectTable::ITEM) {}

LxPatchMoveEffectsPage* LxPatchMoveEffectsPage::create(PatchModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/patch/move_effects.ui");
    auto* page = page_template.instantiate<LxPatchMoveEffectsPage>(module, item_data);
    return built_or_thrown(page, page->construction_failure());
}

LxPatchMoveEffectsPage::LxPatchMoveEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                               PatchModule& page_module, const ItemData&)
    : LxPatchEffectsPage(cobject, builder, page_module, EffectTable::MOVE) {}

LxPatchSPEffectsPage* LxPatchSPEffectsPage::create(PatchModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/patch/sp_effects.ui");
    auto* page = page_template.instantiate<LxPatchSPEffectsPage>(module, item_data);
    return built_or_thrown(page, page->construction_failure());
}

LxPatchSPEffectsPage::LxPatchSPEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                           PatchModule& page_module, const ItemData&)
    : LxPatchEffectsPage(cobject, builder, page_module, EffectTable::SP) {}

}  // namespace lanternox::patch
