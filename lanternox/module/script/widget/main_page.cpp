/*
 * Shows two editable tables: the level list, when the project has one, and the overlay 11 table
 * that maps ground levels to dungeon tilesets. build takes the stores and widgets from the
 * template, fills the choice stores and both tables, and only then connects the cell handlers.
 * Combo edits are deferred through glib_async and reach set_level_choice or edit_tileset_row. Each
 * accepted level edit rebuilds the whole list from the store in save_level_list and stores it in
 * both the page's level list and the ROM data. Tileset edits rebuild the table and write it
 * through the module, and the row is put back when that write throws.
 */
#include "lanternox/module/script/widget/main_page.h"

#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/text_input_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/script/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/static_data/pmd2_script_level_map_type.h"

namespace lanternox::script {

using lanternox_files::_;

namespace {

// Level table columns.
constexpr int COL_ID = 0;
constexpr int COL_NAME = 1;
constexpr int COL_NAMEID = 2;
constexpr int COL_MAPTY = 3;
constexpr int COL_MAPID = 4;
constexpr int COL_WEATHER = 5;
// These label columns hold the text shown for the numeric value three columns before them: 6 for
// the name id in 2, 7 for the map type in 3, and 8 for the background in 4.
constexpr int COL_NAMEID_LABEL = 6;
constexpr int COL_MAPTY_LABEL = 7;
constexpr int COL_MAPID_LABEL = 8;
// Tileset table columns.
constexpr int COL_TD_ROW = 0;
constexpr int COL_TD_LEVEL = 1;
constexpr int COL_TD_DUNGEON = 2;
constexpr int COL_TD_LEVEL_LABEL = 3;
constexpr int COL_TD_DUNGEON_LABEL = 4;
constexpr int COL_TD_FLOOR = 5;
// Choice store columns.
constexpr int COL_CHOICE_VALUE = 0;
constexpr int COL_CHOICE_LABEL = 1;

// fill_level_list offers name ids 0 to this value minus one, and looks up each of them through
// get_map_display_name.
constexpr int PLACE_NAME_IDS = 312;
// Without a level list the tileset table offers this many level ids.
constexpr int LEVELS_WITHOUT_LIST = 400;
// level_name_error counts characters of the upper-cased Glib::ustring, not UTF-8 bytes.
constexpr size_t MAX_LEVEL_NAME = 8;

// The %0*lld format pads with zeros up to `width` and never truncates. padded(7, 3) gives "007",
// padded(1234, 3) gives "1234", and padded(-1, 3) gives "-01" because the sign counts toward the
// width.
std::string padded(long long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

// "<name> (#<number>)", the number zero-padded.
std::string numbered(const std::string& name, long long number, int width) {
    return name + " (#" + padded(number, width) + ")";
}

// Appends a (value, label) row to a choice store and records the label by value, so label_of can
// show a stored value without searching the store. A repeated value keeps both store rows but only
// the last label in the map.
void append_choice(const Glib::RefPtr<Gtk::ListStore>& store, std::map<int, std::string>& labels, int value,
                   const std::string& label) {
    auto row = store->append();
    row->set_value(COL_CHOICE_VALUE, value);
    row->set_value(COL_CHOICE_LABEL, Glib::ustring(label));
    labels[value] = label;
}

// Reads a cell of the given type into a value-initialised T.
template <typename T>
T column(const Gtk::TreeModel::iterator& row, int col) {
    T value{};
    row->get_value(col, value);
    return value;
}

// The raw UTF-8 text of a string cell.
std::string text_column(const Gtk::TreeModel::iterator& row, int col) {
    return column<Glib::ustring>(row, col).raw();
}

// Modal, and run() blocks until the user presses OK. `success` only sets the dialog's is_success
// option.
void show_message(Gtk::MessageType type, const std::string& text, bool success = false) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL, type, Gtk::BUTTONS_OK, text,
                               {.is_success = success});
    box.run();
}

// Why a level name the user typed is refused, or nothing: 1 to 8 characters, none of them "/" or
// a control character (the name becomes a folder of the script folder).
std::optional<std::string> level_name_error(const Glib::ustring& name) {
    // For example, "" and a nine-character name are refused here. The caller upper-cases first, so
    // a name that grows on upper-casing is measured at its stored length.
    if (name.size() < 1 || name.size() > MAX_LEVEL_NAME) {
        return _("The length of the level name must be between 1-8 characters.");
    }
    // Besides "/" and the characters below 0x20 or equal to 0x7F, a backslash is refused too,
    // although the message does not name it.
    if (std::any_of(name.begin(), name.end(), [](gunichar c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; })) {
        return _("The level name must not contain \"/\" or control characters.");
    }
    return std::nullopt;
}

}  // namespace

// The template is parsed once for all pages. The page and any exception its constructor caught
// both go to built_or_thrown.
LxScriptMainPage* LxScriptMainPage::create(ScriptModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/script/main.ui");
    auto* page = page_template.instantiate<LxScriptMainPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

LxScriptMainPage::LxScriptMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                   ScriptModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Whatever build throws is kept in construction_error so that create can hand it on, rather
    // than letting it leave the constructor.
    try {
        build(builder);
    } catch (...) {
        construction_error = std::current_exception();
    }
}

// The order is stores and widgets, then filling, then handlers. A store or renderer missing from
// the template throws std::logic_error.
void LxScriptMainPage::build(const Glib::RefPtr<Gtk::Builder>& builder) {
    auto list_store = [&](const char* id) {
        auto store = builder_get_assert<Gtk::ListStore>(builder, id);
        if (!store) throw std::logic_error(std::string("The template has no ") + id + ".");
        return store;
    };
    level_list_tree_store = list_store("level_list_tree_store");
    nameid_store = list_store("nameid_store");
    maptype_store = list_store("maptype_store");
    mapbg_store = list_store("mapbg_store");
    td_level_store = list_store("td_level_store");
    td_dungeon_store = list_store("td_dungeon_store");
    dungeon_tileset_store = list_store("dungeon_tileset_store");
    stack = builder_get_assert<Gtk::Stack>(builder, "list_stack");
    builder_get_assert(builder, "generic_input_dialog", generic_input_dialog);
    builder_get_assert(builder, "generic_input_dialog_label", generic_input_dialog_label);
    builder_get_assert(builder, "generic_input_dialog_sublabel", generic_input_dialog_sublabel);
    builder_get_assert(builder, "generic_input_dialog_entry", generic_input_dialog_entry);
    auto* btn_add = builder_get_assert<Gtk::Button>(builder, "btn_add");

    // Without a level list the stack shows "box_na" and the add button is disabled, but the
    // tileset table is still filled; fill_tilesets then offers placeholder level ids.
    if (module.has_level_list()) {
        fill_level_list();
        stack->set_visible_child("box_edit");
    } else {
        stack->set_visible_child("box_na");
        btn_add->set_sensitive(false);
    }
    fill_tilesets();

    // Handlers are connected after filling, so that filling is no edit.
    auto text_renderer = [&](const char* id) {
        auto* renderer = builder_get_assert<Gtk::CellRendererText>(builder, id).get();
        if (!renderer) throw std::logic_error(std::string("The template has no ") + id + ".");
        return renderer;
    };
    text_renderer("cr_name")->signal_edited().connect(
        [this](const Glib::ustring& path, const Glib::ustring& text) { on_cr_name_edited(path.raw(), text.raw()); });
    // The weather and floor handlers are wrapped in catch_overflow with the type whose range their
    // text must fit: i16 for weather and u8 for the floor number.
    cr_weather = text_renderer("cr_weather");
    cr_td_floor_number = text_renderer("cr_td_floor_number");
    cr_weather->signal_edited().connect(
        catch_overflow<i16>([this](const Glib::ustring& path, const Glib::ustring& text) {
            on_cr_weather_edited(path.raw(), text.raw());
        }));
    cr_td_floor_number->signal_edited().connect(catch_overflow<u8>([this](const Glib::ustring& path, const Glib::ustring& text) {
            on_cr_td_floor_number_edited(path.raw(), text.raw());
        }));
    // Each combo column passes its chosen value and label to the named member handler through
    // connect_combo.
    connect_combo(builder, "cr_nameid", &LxScriptMainPage::on_cr_nameid_changed);
    connect_combo(builder, "cr_maptype", &LxScriptMainPage::on_cr_maptype_changed);
    connect_combo(builder, "cr_mapid", &LxScriptMainPage::on_cr_mapid_changed);
    connect_combo(builder, "cr_td_level", &LxScriptMainPage::on_cr_td_level_changed);
    connect_combo(builder, "cr_td_dungeon", &LxScriptMainPage::on_cr_td_dungeon_changed);
    btn_add->signal_clicked().connect(sigc::mem_fun(*this, &LxScriptMainPage::on_btn_add_clicked));
}

LxScriptMainPage::~LxScriptMainPage() {
    on_self_destroy();
}

// The pointer is cleared after the dialog is destroyed, so the page keeps no pointer to a
// destroyed dialog.
void LxScriptMainPage::on_self_destroy() {
    safe_destroy(generic_input_dialog);
    generic_input_dialog = nullptr;
}

// Maps a template store id to the page's choice store. An unknown id gives an empty RefPtr.
Glib::RefPtr<Gtk::ListStore> LxScriptMainPage::choice_store(const std::string& id) const {
    if (id == "nameid_store") return nameid_store;
    if (id == "maptype_store") return maptype_store;
    if (id == "mapbg_store") return mapbg_store;
    if (id == "td_level_store") return td_level_store;
    if (id == "td_dungeon_store") return td_dungeon_store;
    return {};
}

void LxScriptMainPage::connect_combo(const Glib::RefPtr<Gtk::Builder>& builder, const char* id,
                                     void (LxScriptMainPage::*handler)(const std::string&, int, const std::string&)) {
    auto* renderer = builder_get_assert<Gtk::CellRendererCombo>(builder, id).get();
    if (!renderer) throw std::logic_error(std::string("The template has no ") + id + ".");
    // The chosen row belongs to the choice store: its values are copied before the call is
    // deferred, and the deferred call is dropped with the page.
    auto deferred = glib_async(*this, [this, handler](const std::string& path, int value, const std::string& label) {
        (this->*handler)(path, value, label);
    });
    // The chosen row's value and label are read right here in the signal handler; only the handler
    // call itself is deferred.
    renderer->signal_changed().connect(
        [deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
            deferred(path.raw(), column<int>(chosen, COL_CHOICE_VALUE), text_column(chosen, COL_CHOICE_LABEL));
        });
}

// A value with no recorded label shows as "? (#nnn)". For example, 5 becomes "? (#005)".
std::string LxScriptMainPage::label_of(const std::map<int, std::string>& labels, int value) const {
    auto it = labels.find(value);
    return it == labels.end() ? "? (#" + padded(value, 3) + ")" : it->second;
}

// The background choices are sorted by bma_name, but each choice keeps its original list index as
// its value, so the sort changes only the display order. With names "B" at 0 and "A" at 1, "A
// (#001)" comes first with value 1. The stable sort keeps equal names in index order.
void LxScriptMainPage::fill_level_list() {
    level_list = module.get_level_list();

    auto bg_list = module.get_bg_level_list();
    std::vector<size_t> order(bg_list->level.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return bg_list->level[a].bma_name < bg_list->level[b].bma_name; });
    for (size_t index : order) {
        append_choice(mapbg_store, mapbg_labels, static_cast<int>(index),
                      numbered(bg_list->level[index].bma_name, static_cast<long long>(index), 3));
    }
    for (auto type : lanternox_files::PMD2_SCRIPT_LEVEL_MAP_TYPES) {
        append_choice(maptype_store, maptype_labels, static_cast<int>(type), lanternox_files::name_localized(type));
    }
    for (int id = 0; id < PLACE_NAME_IDS; ++id) {
        std::string label;
        try {
            const auto [text, index] = module.get_map_display_name(static_cast<size_t>(id));
            // The shown number is the one-based string index. A name id whose text sits at index
            // 100 shows "<text> (#0101)", while a failed look-up shows the id itself, as in "?
            // (#0003)".
            label = numbered(text, static_cast<long long>(index) + 1, 4);
        } catch (const lanternox_files::Error&) {
            // The string file ends before this place name.
            label = numbered("?", id, 4);
        }
        append_choice(nameid_store, nameid_labels, id, label);
    }

    // Id and weather are stored as text because they are edited as text. Name id, map type and
    // background are stored as ints next to their labels.
    for (const auto& level : level_list->list) {
        auto row = level_list_tree_store->append();
        row->set_value(COL_ID, Glib::ustring(std::to_string(level.id)));
        row->set_value(COL_NAME, Glib::ustring(level.name));
        row->set_value(COL_NAMEID, static_cast<int>(level.nameid));
        row->set_value(COL_MAPTY, static_cast<int>(level.mapty));
        row->set_value(COL_MAPID, static_cast<int>(level.mapid));
        row->set_value(COL_WEATHER, Glib::ustring(std::to_string(level.weather)));
        row->set_value(COL_NAMEID_LABEL, Glib::ustring(label_of(nameid_labels, level.nameid)));
        row->set_value(COL_MAPTY_LABEL, Glib::ustring(label_of(maptype_labels, level.mapty)));
        row->set_value(COL_MAPID_LABEL, Glib::ustring(label_of(mapbg_labels, level.mapid)));
    }
}

// level_list is set only by fill_level_list, which build calls first when the module has a level
// list. The "None" choice with value -1 always comes first.
void LxScriptMainPage::fill_tilesets() {
    append_choice(td_level_store, td_level_labels, -1, _("None"));
    if (level_list) {
        for (const auto& level : level_list->list) {
            append_choice(td_level_store, td_level_labels, level.id, numbered(level.name, level.id, 3));
        }
    } else {
        for (int id = 0; id < LEVELS_WITHOUT_LIST; ++id) append_choice(td_level_store, td_level_labels, id, numbered("?", id, 3));
    }
    RomProject& project = module.get_project();
    const auto dungeons =
        lanternox_files::HardcodedDungeons::get_dungeon_list(project.get_binary(BinaryName::ARM9), *project.load_rom_data());
    StringProvider& strings = *project.get_string_provider();
    // Dungeon names are looked up by dungeon index, and a name the strings lack shows as "?".
    for (size_t i = 0; i < dungeons.size(); ++i) {
        std::string name;
        try {
            name = strings.get_value(StringType::DUNGEON_NAMES_SELECTION, i);
        } catch (const lanternox_files::Error&) {
            name = "?";
        }
        append_choice(td_dungeon_store, td_dungeon_labels, static_cast<int>(i), numbered(name, static_cast<long long>(i), 3));
    }

    const auto table = module.get_dungeon_tilesets();
    tileset_unk3.clear();
    // tileset_unk3 keeps each row's unk3 in row order, so save_dungeon_tilesets writes it back
    // unchanged. The table shows no unk3 column, and the shown handlers never add or remove
    // tileset rows.
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        tileset_unk3.push_back(entry.unk3);
        auto row = dungeon_tileset_store->append();
        row->set_value(COL_TD_ROW, Glib::ustring(std::to_string(i)));
        row->set_value(COL_TD_LEVEL, entry.ground_level);
        row->set_value(COL_TD_DUNGEON, entry.dungeon_id);
        row->set_value(COL_TD_LEVEL_LABEL, Glib::ustring(label_of(td_level_labels, entry.ground_level)));
        row->set_value(COL_TD_DUNGEON_LABEL, Glib::ustring(label_of(td_dungeon_labels, entry.dungeon_id)));
        row->set_value(COL_TD_FLOOR, Glib::ustring(std::to_string(entry.floor_id)));
    }
}

// --- Level list -----------------------------------------------------------------------------

void LxScriptMainPage::on_cr_name_edited(const std::string& path, const std::string& text) {
    // A path that no longer names a row is ignored.
    auto row = level_list_tree_store->get_iter(path);
    if (!row) return;
    // Checked as stored: upper case can be longer ("ß" becomes "SS").
    const Glib::ustring name = Glib::ustring(text).uppercase();
    if (auto error = level_name_error(name)) {
        show_message(Gtk::MESSAGE_ERROR, *error);
        return;
    }
    // The upper-cased name is stored, not the typed text.
    row->set_value(COL_NAME, name);
    save_level_list();
}

// Shared by the three level combo handlers: it sets the value and its label on the row, then saves
// the whole list.
void LxScriptMainPage::set_level_choice(const std::string& path, int value_column, int label_column, int value,
                                        const std::string& label) {
    auto row = level_list_tree_store->get_iter(path);
    if (!row) return;
    row->set_value(value_column, value);
    row->set_value(label_column, Glib::ustring(label));
    save_level_list();
}

void LxScriptMainPage::on_cr_nameid_changed(const std::string& path, int value, const std::string& label) {
    set_level_choice(path, COL_NAMEID, COL_NAMEID_LABEL, value, label);
}

void LxScriptMainPage::on_cr_maptype_changed(const std::string& path, int value, const std::string& label) {
    set_level_choice(path, COL_MAPTY, COL_MAPTY_LABEL, value, label);
}

void LxScriptMainPage::on_cr_mapid_changed(const std::string& path, int value, const std::string& label) {
    set_level_choice(path, COL_MAPID, COL_MAPID_LABEL, value, label);
}

void LxScriptMainPage::on_cr_weather_edited(const std::string& path, const std::string& text) {
    auto row = level_list_tree_store->get_iter(path);
    if (!row) return;
    // Text that is no whole number is ignored; one out of range throws for the range box.
    if (!i16::from_text(text)) return;
    row->set_value(COL_WEATHER, Glib::ustring(text));
    save_level_list();
}

void LxScriptMainPage::on_btn_add_clicked() {
    // Without a level list the button is disabled, and this guard covers a click that arrives
    // anyway.
    if (!level_list) return;
    generic_input_dialog_sublabel->set_text(
        _("If you also need a new background for this level, you can create one under \"Map Backgrounds\" and "
          "assign it to this level afterwards."));
    const auto [response, entered] =
        ask_text({*generic_input_dialog, *generic_input_dialog_label, *generic_input_dialog_entry},
                 main_window_or_null(), _("Level Name"), _("Create Level"));
    if (response != Gtk::RESPONSE_OK) return;
    const Glib::ustring name = Glib::ustring(entered).uppercase();
    if (auto error = level_name_error(name)) {
        show_message(Gtk::MESSAGE_ERROR, *error);
        return;
    }
    // The name names the level's folder of scenes: one already in the tree is refused.
    if (module.map_entry(name.raw())) {
        show_message(Gtk::MESSAGE_ERROR, _("A level with this name already exists."));
        return;
    }
    // The new id is one above the largest id in the table, or 0 for an empty table. With ids 0, 1
    // and 5 it becomes 6, and gaps are never reused.
    int new_id = 0;
    for (const auto& row : level_list_tree_store->children()) {
        new_id = std::max(new_id, std::stoi(text_column(row, COL_ID)) + 1);
    }
    auto row = level_list_tree_store->append();
    row->set_value(COL_ID, Glib::ustring(std::to_string(new_id)));
    row->set_value(COL_NAME, name);
    // New levels start with every choice at 0 and weather -1. A 0 with no recorded label shows as
    // "? (#000)".
    row->set_value(COL_NAMEID, 0);
    row->set_value(COL_MAPTY, 0);
    row->set_value(COL_MAPID, 0);
    row->set_value(COL_WEATHER, Glib::ustring("-1"));
    row->set_value(COL_NAMEID_LABEL, Glib::ustring(label_of(nameid_labels, 0)));
    row->set_value(COL_MAPTY_LABEL, Glib::ustring(label_of(maptype_labels, 0)));
    row->set_value(COL_MAPID_LABEL, Glib::ustring(label_of(mapbg_labels, 0)));
    // Only tree entries are made here; saving then adds the row to the level list.
    module.create_new_level(name.raw());
    save_level_list();
    show_message(Gtk::MESSAGE_INFO, _("New level created."), true);
}

// The whole list is rebuilt from every store row, in store order. Id, map type, name id and
// background go through u16::plain, while weather goes through i16::checked.
void LxScriptMainPage::save_level_list() {
    std::vector<lanternox_files::Pmd2ScriptLevel> levels;
    for (const auto& row : level_list_tree_store->children()) {
        lanternox_files::Pmd2ScriptLevel level;
        level.id = u16::plain(std::stoll(text_column(row, COL_ID)));
        level.mapty = u16::plain(column<int>(row, COL_MAPTY));
        level.nameid = u16::plain(column<int>(row, COL_NAMEID));
        level.mapid = u16::plain(column<int>(row, COL_MAPID));
        level.weather = i16::checked(std::stoll(text_column(row, COL_WEATHER)));
        level.name = text_column(row, COL_NAME);
        levels.push_back(std::move(level));
    }
    // The page's list gets a copy, and the ROM data then takes the vector itself.
    level_list->list = levels;
    // Every later look-up of levels by name or id sees the edit.
    module.get_project().load_rom_data()->script_data.level_list = std::move(levels);
    module.mark_level_list_as_modified();
}

// --- Tileset table --------------------------------------------------------------------------

void LxScriptMainPage::on_cr_td_level_changed(const std::string& path, int value, const std::string& label) {
    if (value < 0) {
        // A row without level is the table's end marker in overlay 11: the rows after it would be
        // lost.
        show_message(Gtk::MESSAGE_ERROR, _("A row of the tileset table needs a level: \"None\" would end the table "
                                           "at this row. The row was left as it was."));
        return;
    }
    // The level and its label change together, so the label always matches the stored value.
    edit_tileset_row(path, [&](const Gtk::TreeRow& row) {
        row.set_value(COL_TD_LEVEL, value);
        row.set_value(COL_TD_LEVEL_LABEL, Glib::ustring(label));
    });
}

void LxScriptMainPage::on_cr_td_dungeon_changed(const std::string& path, int value, const std::string& label) {
    edit_tileset_row(path, [&](const Gtk::TreeRow& row) {
        row.set_value(COL_TD_DUNGEON, value);
        row.set_value(COL_TD_DUNGEON_LABEL, Glib::ustring(label));
    });
}

// Text that does not parse as u8 is ignored; out-of-range text is handled by the
// catch_overflow<u8> wrapper.
void LxScriptMainPage::on_cr_td_floor_number_edited(const std::string& path, const std::string& text) {
    if (!u8::from_text(text)) return;
    edit_tileset_row(path, [&](const Gtk::TreeRow& row) { row.set_value(COL_TD_FLOOR, Glib::ustring(text)); });
}

void LxScriptMainPage::edit_tileset_row(const std::string& path,
                                        const std::function<void(const Gtk::TreeRow&)>& change) {
    // All five columns are captured before `change` runs, so any exception from saving can restore
    // the row exactly.
    auto row = dungeon_tileset_store->get_iter(path);
    if (!row) return;
    const int level = column<int>(row, COL_TD_LEVEL);
    const int dungeon = column<int>(row, COL_TD_DUNGEON);
    const Glib::ustring level_label = column<Glib::ustring>(row, COL_TD_LEVEL_LABEL);
    const Glib::ustring dungeon_label = column<Glib::ustring>(row, COL_TD_DUNGEON_LABEL);
    const Glib::ustring floor = column<Glib::ustring>(row, COL_TD_FLOOR);
    // The row is changed before saving because save_dungeon_tilesets reads the table from the
    // store.
    change(*row);
    try {
        save_dungeon_tilesets();
    } catch (...) {
        // Overlay 11 is unchanged: so is the row.
        row->set_value(COL_TD_LEVEL, level);
        row->set_value(COL_TD_DUNGEON, dungeon);
        row->set_value(COL_TD_LEVEL_LABEL, level_label);
        row->set_value(COL_TD_DUNGEON_LABEL, dungeon_label);
        row->set_value(COL_TD_FLOOR, floor);
        display_failure(std::current_exception(), _("Error saving the tileset table."),
                        _("The tileset table could not be written; the row was left as it was."));
    }
}

// The table is rebuilt from the store rows in order. Each row's unk3 is taken by index from
// tileset_unk3, or 0 for a row beyond it. The floor text is converted with u8::checked.
void LxScriptMainPage::save_dungeon_tilesets() {
    std::vector<lanternox_files::GroundTilesetMapping> list;
    size_t i = 0;
    for (const auto& row : dungeon_tileset_store->children()) {
        list.push_back({.ground_level = column<int>(row, COL_TD_LEVEL),
                        .dungeon_id = column<int>(row, COL_TD_DUNGEON),
                        .floor_id = static_cast<int>(u8::checked(std::stoll(text_column(row, COL_TD_FLOOR)))),
                        .unk3 = i < tileset_unk3.size() ? tileset_unk3[i] : 0});
        ++i;
    }
    // Per the module, the overlay is left unchanged when the table does not fit or holds an
    // out-of-range value; a throw from here is what makes edit_tileset_row restore the row.
    module.save_dungeon_tilesets(list);
}

}  // namespace lanternox::script
