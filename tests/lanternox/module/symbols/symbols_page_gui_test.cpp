/*
 * Exercises the symbols page against a freshly written small demo ROM. It covers the shared value
 * lists that name enum ids, the tree of symbol rows with array elements and struct fields, the
 * editor each row gets, filtering by binary and by search, the edit handlers and the first-run
 * warning. The fixture opens a real project, builds the item tree and shows the page through the
 * entry's view class. Tests find store rows by name, turn them into filter paths as cell editors
 * pass them, and compare every binary's bytes around an edit.
 */
#include "lanternox/module/symbols/widget/main_page.h"

#include <glib.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/symbols/model_getter.h"
#include "lanternox/module/symbols/module.h"
#include "lanternox/module/symbols/symbol_entry.h"
#include "lanternox/module/symbols/symbol_tree_columns.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/rw_symbol.h"
#include "lanternox_files/symbols/symbol_types.h"
#include "nds/rom.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

using symbols::LxSymbolsMainPage;
using symbols::ModelGetter;
using symbols::SymbolEntry;
using symbols::SymbolsModule;
using symbols::SymbolTreeColumns;

namespace fs = std::filesystem;

// One column set serves the tree store, the filter over it and the row helpers below.
const auto& cols = SymbolTreeColumns::get();

std::string text_of(const Gtk::TreeRow& row, const Gtk::TreeModelColumn<Glib::ustring>& column) {
    return Glib::ustring(row[column]).raw();
}

// Each test gets its own config directory, demo ROM, settings store and project. Module
// registrations are reset and project components are saved, so tests do not see each other's
// state.
class SymbolsPageTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
        // Registers gtkmm's wrappers, which a program using Gtk::Main would get from its
        // constructor.
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        dir = temp_config->path();
        rom_path = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        // Restored in TearDown, since loading modules may change the global project components.
        saved_components = project_components();
        // Clears registrations, so load_modules starts from an empty set in every test.
        Modules::reset();
        load_modules(*settings);
        project = open_project(rom_path);
        module = std::dynamic_pointer_cast<SymbolsModule>(project->get_module("symbols"));
        ASSERT_TRUE(module);
        rom::rom_module_of(*project)->load_tree_items(tree);
        module->load_tree_items(tree);
        // Both modules add their items before finalize, so the Symbols row exists before any test
        // looks for it.
        tree.finalize();
    }
    void TearDown() override {
        // Released in about the reverse order of setup: page and window first, then module and
        // project, and the settings and config directory last.
        close_page();
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    static std::shared_ptr<RomProject> open_project(const fs::path& path) {
        // Each call makes an independent project from the file on disk. Tests use this to check
        // what was saved and that value lists belong to one project.
        auto opened = std::make_shared<RomProject>(path, nullptr);
        opened->load();
        return opened;
    }

    ItemTreeEntryRef symbols_row() const {
        for (const auto& row : tree.root()->children()) {
            if (row.entry().name == "Symbols") return row;
        }
        throw std::logic_error("No Symbols entry.");
    }
    std::string entry_label() const {
        return Glib::ustring((*symbols_row().iter())[ItemTree::columns().final_label]).raw();
    }

    // The page of the "Symbols" entry, built as the main window builds it.
    LxSymbolsMainPage& show_page() {
        close_page();
        const ItemTreeEntry entry = symbols_row().entry();
        // create_widget returns an owning pointer to a plain widget, which is released into page
        // as the concrete page type.
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        page.reset(dynamic_cast<LxSymbolsMainPage*>(view.release()));
        window = std::make_unique<Gtk::Window>();
        // A large window, so the tree has room for the screenshots.
        window->set_default_size(1200, 800);
        window->add(*page);
        window->show_all();
        // Runs pending events, so the page is laid out before the test reads it or captures it.
        test::process_pending();
        return *page;
    }
    void close_page() {
        if (window) window->hide();
        page.reset();
        window.reset();
    }

    // The store row with that name.
    Gtk::TreeRow row(const std::string& name) const {
        std::optional<Gtk::TreeRow> found;
        // Walks the whole store depth first rather than the filter, so hidden rows are found too;
        // the first match wins.
        std::function<void(const Gtk::TreeNodeChildren&)> walk = [&](const Gtk::TreeNodeChildren& rows) {
            for (const Gtk::TreeRow& r : rows) {
                if (found) return;
                if (text_of(r, cols.name) == name) found = r;
                walk(r.children());
            }
        };
        walk(page->tree_store()->children());
        // Throwing lets tests assert that a symbol has no row at all.
        if (!found) throw std::logic_error("No row " + name);
        return *found;
    }
    // The filter path of a store row, as the cell editors report it.
    Glib::ustring path_of(const std::string& name) const {
        // An empty iterator means the filter hides the row, and that row then has no path to
        // report.
        auto filtered = page->tree_filter()->convert_child_iter_to_iter(row(name));
        if (!filtered) throw std::logic_error("The row " + name + " is hidden");
        return page->tree_filter()->get_path(filtered).to_string();
    }
    SymbolEntry& entry(const std::string& name) const {
        // The id column indexes the page's entries, so a row leads to the entry that reads and
        // writes its bytes.
        return *page->entries().at(static_cast<size_t>(row(name)[cols.id]));
    }
    // The names of the visible rows, depth first, expanded.
    std::vector<std::string> visible_names() const {
        std::vector<std::string> names;
        std::function<void(const Gtk::TreeNodeChildren&)> walk = [&](const Gtk::TreeNodeChildren& rows) {
            for (const Gtk::TreeRow& r : rows) {
                names.push_back(text_of(r, cols.name));
                walk(r.children());
            }
        };
        // Walks the filter rather than the store, so it lists only what the current selector and
        // search leave visible. Every child is included, whether or not it is expanded on screen.
        walk(page->tree_filter()->children());
        return names;
    }
    const lanternox_files::Pmd2Symbol& symbol(const std::string& binary, const std::string& name) const {
        // Offsets come from the ROM data's symbol tables and count from the start of the binary.
        for (const auto& s : project->load_rom_data()->symbols.binaries.get(binary).symbols) {
            if (s.name == name) return s;
        }
        throw std::logic_error("No symbol " + name);
    }
    std::map<std::string, std::vector<uint8_t>> all_binaries() const {
        std::map<std::string, std::vector<uint8_t>> binaries;
        for (const auto& section : project->load_rom_data()->bin_sections) {
            // Copies every section's bytes, so snapshots taken before and after an edit can be
            // compared.
            binaries[section.name] = project->get_binary(section.name);
        }
        return binaries;
    }

    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path dir;
    fs::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<SymbolsModule> module;
    ItemTree tree;
    std::unique_ptr<LxSymbolsMainPage> page;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(SymbolsPageTest, ValueListsNameTheRomsDataAndEndWithTheirId) {
    // get_or_create keeps one getter per project: asking again returns the same one, and get
    // returns the last one made.
    auto getter = ModelGetter::get_or_create(*project);
    EXPECT_EQ(ModelGetter::get(), getter);
    EXPECT_EQ(ModelGetter::get_or_create(*project), getter);
    const auto& list_cols = ModelGetter::columns();
    const auto text_at = [&](const std::string& type, size_t index) {
        const Gtk::TreeRow r = getter->get_model(type)->children()[index];
        // Each list row's id equals its position, so a value indexes its list directly.
        EXPECT_EQ(r[list_cols.id], static_cast<int>(index));
        return Glib::ustring(r[list_cols.text]).raw();
    };
    auto strings = project->get_string_provider();
    // Each text is the provider's name plus the id; item ids take four digits, move and dungeon
    // ids three.
    EXPECT_EQ(text_at("enum item_id", 7), strings->get_value(StringType::ITEM_NAMES, 7) + " (#0007)");
    EXPECT_EQ(text_at("enum move_id", 7), strings->get_value(StringType::MOVE_NAMES, 7) + " (#007)");
    EXPECT_EQ(text_at("enum dungeon_id", 12), strings->get_value(StringType::DUNGEON_NAMES_MAIN, 12) + " (#012)");
    // For this high item id only the padded suffix is checked; its name part is not fixed by the
    // test.
    EXPECT_EQ(text_at("enum item_id", 1234).substr(text_at("enum item_id", 1234).size() - 7), "(#1234)");
    // The music list carries the music table's ids.
    const Gtk::TreeRow music = getter->get_model("enum music_id")->children()[1];
    EXPECT_EQ(Glib::ustring(music[list_cols.text]).raw(),
              project->load_rom_data()->script_data.bgms_by_id().at(1).name + " (#001)");

    // Second-gender entries repeat the names of the first ones, with their own gender and index.
    auto monsters = std::dynamic_pointer_cast<monster::MonsterModule>(project->get_module("monster"));
    // Entry entities + k repeats the name of entry k and adds the printed name of its own gender.
    // It ends with its own full index written after "$0" rather than "#".
    const size_t entities = lanternox_files::FileType::MD.properties().num_entities;
    ASSERT_GT(monsters->monster_md->entries.size(), entities + 5);
    const size_t k = 5;
    const auto gender = lanternox_files::gender_from_value(monsters->monster_md->entries[entities + k].gender);
    ASSERT_TRUE(gender);
    EXPECT_EQ(text_at("enum monster_id", entities + k), strings->get_value(StringType::POKEMON_NAMES, k) + " (" +
                                                            lanternox_files::gender_print_name(*gender) + ") ($0" +
                                                            std::to_string(entities + k) + ")");

    // One list per type, shared; the library's enums come from its tables.
    EXPECT_EQ(getter->get_model("enum item_id"), getter->get_model("enum item_id"));
    // Row 3 of the type list is TYPE_WATER, a name from the library's tables rather than the ROM's
    // strings.
    const Gtk::TreeRow water = getter->get_model("enum type_id")->children()[3];
    EXPECT_EQ(Glib::ustring(water[list_cols.text]).raw(), "TYPE_WATER");
    EXPECT_TRUE(getter->is_type_supported("enum weather_id"));
    EXPECT_FALSE(getter->is_type_supported("enum menu_action"));  // known without values
    EXPECT_FALSE(getter->is_type_supported("u8"));
    // Asking for an unsupported type throws UnsupportedTypeError, whose message names the type.
    try {
        getter->get_model("enum menu_action");
        ADD_FAILURE() << "built a list of an unsupported type";
    } catch (const lanternox_files::UnsupportedTypeError& e) {
        EXPECT_EQ(std::string(e.what()), "The given type (enum menu_action) is not supported");
    }
    const auto supported = getter->get_all_supported_types();
    // The supported types start with the dynamic enum types in their listed order, followed by
    // others such as the library's type_id.
    EXPECT_EQ(std::vector<std::string>(supported.begin(), supported.begin() + 5), symbols::DYNAMIC_ENUM_TYPES);
    EXPECT_NE(std::find(supported.begin(), supported.end(), "enum type_id"), supported.end());

    // The same ROM opened again is another project with its own lists.
    auto reopened = open_project(rom_path);
    // A second project gets its own getter and lists, and get now returns that newest getter.
    auto second = ModelGetter::get_or_create(*reopened);
    EXPECT_NE(second, getter);
    EXPECT_NE(second->get_model("enum item_id"), getter->get_model("enum item_id"));
    EXPECT_EQ(ModelGetter::get(), second);
}

TEST_F(SymbolsPageTest, RowsFollowTheSymbolsLayoutAndEditTheirOwnBytes) {
    show_page();
    // A 2 by 3 array: rows depth first, and X[1][2] edits flat element 5.
    std::vector<std::string> grid;
    // The array's top row has one child per first index, and those children hold the elements, so
    // names nest as index expressions do.
    const Gtk::TreeRow top = row("TYPE_DAMAGE_GRID");
    grid.push_back(text_of(top, cols.name));
    for (const Gtk::TreeRow& r : top.children()) {
        grid.push_back(text_of(r, cols.name));
        for (const Gtk::TreeRow& c : r.children()) grid.push_back(text_of(c, cols.name));
    }
    EXPECT_EQ(grid, (std::vector<std::string>{"TYPE_DAMAGE_GRID", "TYPE_DAMAGE_GRID[0]", "TYPE_DAMAGE_GRID[0][0]",
                                              "TYPE_DAMAGE_GRID[0][1]", "TYPE_DAMAGE_GRID[0][2]", "TYPE_DAMAGE_GRID[1]",
                                              "TYPE_DAMAGE_GRID[1][0]", "TYPE_DAMAGE_GRID[1][1]",
                                              "TYPE_DAMAGE_GRID[1][2]"}));
    EXPECT_EQ(text_of(row("TYPE_DAMAGE_GRID[1][2]"), cols.value), "-60");
    // An array's top row has no value of its own and shows no text editor.
    EXPECT_FALSE(row("TYPE_DAMAGE_GRID")[cols.show_text]);
    // Struct rows: fields in declaration order, under each element.
    std::vector<std::string> fields;
    for (const Gtk::TreeRow& r : row("RESCUE_SPAWN_WEIGHTS[1]").children()) fields.push_back(text_of(r, cols.name));
    EXPECT_EQ(fields, (std::vector<std::string>{"RESCUE_SPAWN_WEIGHTS[1].min_level", "RESCUE_SPAWN_WEIGHTS[1].chance"}));
    EXPECT_EQ(text_of(row("RESCUE_SPAWN_WEIGHTS[1].chance"), cols.value), "500");
    // Ids follow the registration order.
    for (size_t i = 0; i < page->entries().size(); i += 997) {
        EXPECT_EQ(static_cast<size_t>(row(page->entries()[i]->name())[cols.id]), i);
    }

    struct Case {
        const char* row;
        const char* binary;
        uint32_t offset;  // from the binary's start
        uint32_t size;
        const char* value;
    };
    // Each offset below is derived from a symbol start. Grid element [1][2] is flat index 1*3+2=5
    // of two-byte values, so it starts 10 bytes in. RESCUE_SPAWN_WEIGHTS[2].chance is element 2 at
    // four bytes each, plus 2 for the field. FLOOR_SPAWN_TABLE[5999].min_level sits at the start
    // of element 5999, with four bytes per element.
    const uint32_t grid_at = symbol("arm9", "TYPE_DAMAGE_GRID").offset;
    const uint32_t weights_at = symbol("arm9", "RESCUE_SPAWN_WEIGHTS").offset;
    const uint32_t table_at = symbol("overlay29", "FLOOR_SPAWN_TABLE").offset;
    const Case cases[] = {
        {"MONEY_CARRY_LIMIT", "arm9", symbol("arm9", "MONEY_CARRY_LIMIT").offset, 4, "123456789"},
        {"TYPE_DAMAGE_GRID[1][2]", "arm9", grid_at + 5 * 2, 2, "-1234"},
        {"RESCUE_SPAWN_WEIGHTS[2].chance", "arm9", weights_at + 2 * 4 + 2, 2, "4321"},
        {"FLOOR_SPAWN_TABLE[5999].min_level", "overlay29", table_at + 5999 * 4, 1, "77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Snapshots every binary around one edit: the other binaries must be identical, and the
        // edited one may differ only inside [offset, offset + size).
        const auto before = all_binaries();
        ASSERT_TRUE(entry(c.row).set_value(c.value));
        const auto after = all_binaries();
        for (const auto& [name, bytes] : before) {
            if (name != c.binary) {
                EXPECT_EQ(after.at(name), bytes) << name;
                continue;
            }
            ASSERT_EQ(after.at(name).size(), bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (i < c.offset || i >= c.offset + c.size) {
                    ASSERT_EQ(after.at(name)[i], bytes[i]) << i;
                }
            }
        }
        // Reading back gives the written text, so the value survives its encoding into bytes.
        EXPECT_EQ(entry(c.row).get_str_value(), c.value);
    }
    // An array's top row has no value of its own, so writing one is rejected with
    // invalid_argument.
    EXPECT_THROW(entry("TYPE_DAMAGE_GRID").set_value("1"), std::invalid_argument);
}

TEST_F(SymbolsPageTest, RowsChooseTheirEditorByType) {
    show_page();
    struct Case {
        const char* row;
        bool text, toggle, dropdown, completion;
        const char* type;
        const char* value;
        const char* list_text;  // a prefix, or empty for no list
    };
    // The name of item 3, used below to check the completion row's shown text.
    const std::string item_3 = project->get_string_provider()->get_value(StringType::ITEM_NAMES, 3);
    // The flags say which editor shows: text, toggle, drop-down or completion. list_text is a
    // prefix of the shown list entry where a case checks one. SECRET_ITEM, past the item list, and
    // MENU_START_ACTION, of an unsupported type, fall back to plain text. The array's top row
    // shows no editor and no value.
    const Case cases[] = {
        {"SHOW_INTRO_MOVIE", false, true, false, false, "bool", "0", ""},
        {"DEFAULT_TEXT_SPEED", true, false, false, false, "u8", "2", ""},
        {"START_FLOOR_ADJUSTMENT", true, false, false, false, "s16", "-3", ""},
        {"TITLE_SCREEN_TEXT_PTR", true, false, false, false, "char*", "0x02001000", ""},
        {"STARTER_TYPE", false, false, true, false, "enum type_id", "3", "TYPE_WATER"},
        {"PARTNER_TYPE", false, false, true, false, "enum type_id", "5", "TYPE_ELECTRIC"},
        {"STARTER_ITEM_LIST[2]", false, false, false, true, "enum item_id", "3", ""},
        {"KECLEON_ITEM_LIST[0]", false, false, false, true, "enum item_id", "10", ""},
        {"TITLE_MUSIC", false, false, false, true, "enum music_id", "1", ""},
        {"SECRET_ITEM", true, false, false, false, "enum item_id", "9999", ""},  // past the list
        {"DEFAULT_WEATHER", true, false, false, false, "enum weather_id", "4", ""},
        {"MENU_START_ACTION", true, false, false, false, "enum menu_action", "2", ""},
        {"HEAL_AMOUNT_IMMEDIATE", true, false, false, false, "Shifted Immediate", "50", ""},
        {"TRAP_DAMAGE_IMMEDIATES", false, false, false, false, "Shifted Immediate", "", ""},
        {"TRAP_DAMAGE_IMMEDIATES[1]", true, false, false, false, "Shifted Immediate", "1024", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const Gtk::TreeRow r = row(c.row);
        EXPECT_EQ(r[cols.show_text], c.text);
        EXPECT_EQ(r[cols.show_toggle], c.toggle);
        EXPECT_EQ(r[cols.show_dropdown], c.dropdown);
        EXPECT_EQ(r[cols.show_completion], c.completion);
        EXPECT_EQ(text_of(r, cols.type), c.type);
        EXPECT_EQ(text_of(r, cols.value), c.value);
        // No row starts out edited, so every weight is the saved weight.
        EXPECT_EQ(r[cols.weight], symbols::FONT_WEIGHT_SAVED);
        const Glib::RefPtr<Gtk::ListStore> list = r[cols.value_list];
        // A list is attached exactly when the row shows a drop-down or a completion editor.
        EXPECT_EQ(static_cast<bool>(list), c.dropdown || c.completion);
        if (*c.list_text) {
            EXPECT_EQ(text_of(r, cols.list_text), c.list_text);
        }
    }
    // The completion row shows the item's name followed by its padded id.
    EXPECT_EQ(text_of(row("STARTER_ITEM_LIST[2]"), cols.list_text), item_3 + " (#0003)");
    // Rows of one type share one list.
    EXPECT_EQ(Glib::RefPtr<Gtk::ListStore>(row("STARTER_ITEM_LIST[2]")[cols.value_list]),
              Glib::RefPtr<Gtk::ListStore>(row("KECLEON_ITEM_LIST[0]")[cols.value_list]));
    // Left out: no type, runtime values.
    EXPECT_THROW(row("UNKNOWN_TABLE"), std::logic_error);
    EXPECT_THROW(row("FRAME_COUNTER"), std::logic_error);
}

TEST_F(SymbolsPageTest, TheSelectorAndTheSearchNarrowTheTree) {
    LxSymbolsMainPage& shown = show_page();
    std::vector<std::string> texts;
    auto model = shown.binary_selector().get_model();
    // Column 0 holds the selector's shown text.
    for (const Gtk::TreeRow& r : model->children()) {
        Glib::ustring text;
        r.get_value(0, text);
        texts.push_back(text.raw());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"All binaries", "arm9 (Main binary)",
                                               "Overlay 10 (Common to Ground and Dungeon mode)",
                                               "Overlay 11 (Ground mode)", "Overlay 29 (Dungeon mode)"}));
    // Row 0, "All binaries", is active at first, and binaries() lists the names behind the other
    // rows in the same order.
    EXPECT_EQ(shown.binary_selector().get_active_row_number(), 0);
    EXPECT_EQ(shown.binaries(), (std::vector<std::string>{"arm9", "overlay10", "overlay11", "overlay29"}));

    // Top rows in byte order of the names.
    std::vector<std::string> tops;
    for (const Gtk::TreeRow& r : shown.tree_filter()->children()) tops.push_back(text_of(r, cols.name));
    // Sorted by std::string's comparison, which goes by byte values.
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(tops.size(), 26u);

    // The filter is read right after set_text without running the event loop, so the page
    // refilters at once; only top-level rows are compared.
    shown.search_entry().set_text("item list");
    std::vector<std::string> found;
    for (const Gtk::TreeRow& r : shown.tree_filter()->children()) found.push_back(text_of(r, cols.name));
    EXPECT_EQ(found, (std::vector<std::string>{"KECLEON_ITEM_LIST", "STARTER_ITEM_LIST"}));
    // A field's own lower-case letters are not found.
    shown.search_entry().set_text("min_level");
    EXPECT_TRUE(shown.tree_filter()->children().empty());

    shown.search_entry().set_text("");
    shown.binary_selector().set_active_id("overlay29");
    const auto names = visible_names();
    // Three top rows belong to overlay29, and each of the 6000 elements of FLOOR_SPAWN_TABLE adds
    // three rows, the element and its children: 3 + 6000 * 3.
    EXPECT_EQ(names.size(), 3u + 6000 * 3);
    for (const auto& name : names) {
        EXPECT_TRUE(name.starts_with("BELLY_BASE_MAX") || name.starts_with("BOSS_MONSTER") ||
                    name.starts_with("FLOOR_SPAWN_TABLE"))
            << name;
    }
    // With no selector row active, the filter shows nothing rather than everything.
    shown.binary_selector().unset_active();
    EXPECT_TRUE(shown.tree_filter()->children().empty());
}

TEST_F(SymbolsPageTest, EditorsWriteValuesMarkTheRowAndTheEntry) {
    LxSymbolsMainPage& shown = show_page();
    // The current value again writes and marks nothing.
    shown.on_cr_text_value_changed(path_of("DEFAULT_TEXT_SPEED"), "2");
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(entry_label(), "Symbols");
    EXPECT_EQ(row("DEFAULT_TEXT_SPEED")[cols.weight], symbols::FONT_WEIGHT_SAVED);

    // The toggle writes the opposite of what it shows.
    shown.on_cr_bool_value_changed(path_of("SHOW_INTRO_MOVIE"));
    EXPECT_EQ(entry("SHOW_INTRO_MOVIE").get_str_value(), "1");
    EXPECT_TRUE(row("SHOW_INTRO_MOVIE")[cols.value_flag]);
    EXPECT_EQ(row("SHOW_INTRO_MOVIE")[cols.weight], symbols::FONT_WEIGHT_UNSAVED);
    // The Symbols entry label gains an asterisk once the project has modifications.
    EXPECT_EQ(entry_label(), "*Symbols");
    EXPECT_TRUE(project->has_modifications());

    // A refused text: the box, and neither binary nor row changes.
    const auto before = project->get_binary("arm9");
    std::string title, text;
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            title = box.get_title();
            text = box.property_text().get_value();
        });
        // 300 does not fit the u8 behind DEFAULT_TEXT_SPEED, so the handler shows the error box;
        // the driver answers it so the call returns.
        shown.on_cr_text_value_changed(path_of("DEFAULT_TEXT_SPEED"), "300");
        EXPECT_TRUE(driver.saw_dialog());
    }
    EXPECT_EQ(title, "Invalid value");
    EXPECT_TRUE(text.starts_with("The value could not be saved: ")) << text;
    EXPECT_NE(text.find("out of range"), std::string::npos) << text;
    EXPECT_EQ(project->get_binary("arm9"), before);
    EXPECT_EQ(text_of(row("DEFAULT_TEXT_SPEED"), cols.value), "2");
    EXPECT_EQ(row("DEFAULT_TEXT_SPEED")[cols.weight], symbols::FONT_WEIGHT_SAVED);

    // Completion: the id at the end of the text; without the closing parenthesis nothing.
    shown.on_cr_completion_value_changed(path_of("STARTER_ITEM_LIST[0]"), "Something (#0012");
    EXPECT_EQ(entry("STARTER_ITEM_LIST[0]").get_str_value(), "1");
    shown.on_cr_completion_value_changed(path_of("STARTER_ITEM_LIST[0]"), "Something (#0012)");
    EXPECT_EQ(entry("STARTER_ITEM_LIST[0]").get_str_value(), "12");
    // After a valid entry the shown text is rebuilt from the list, with the list's name rather
    // than the typed one.
    EXPECT_EQ(text_of(row("STARTER_ITEM_LIST[0]"), cols.list_text),
              project->get_string_provider()->get_value(StringType::ITEM_NAMES, 12) + " (#0012)");
    EXPECT_EQ(row("STARTER_ITEM_LIST[0]")[cols.weight], symbols::FONT_WEIGHT_UNSAVED);
    // An id the list lacks: the row goes on as a plain number, bold.
    shown.on_cr_completion_value_changed(path_of("STARTER_ITEM_LIST[1]"), "($65000)");
    EXPECT_EQ(entry("STARTER_ITEM_LIST[1]").get_str_value(), "65000");
    EXPECT_TRUE(row("STARTER_ITEM_LIST[1]")[cols.show_text]);
    EXPECT_FALSE(row("STARTER_ITEM_LIST[1]")[cols.show_completion]);
    EXPECT_EQ(text_of(row("STARTER_ITEM_LIST[1]"), cols.value), "65000");
    EXPECT_EQ(row("STARTER_ITEM_LIST[1]")[cols.weight], symbols::FONT_WEIGHT_UNSAVED);

    // The drop-down hands on its chosen row.
    const Glib::RefPtr<Gtk::ListStore> types = row("STARTER_TYPE")[cols.value_list];
    // Row 10 of the shared type list carries id 10, so the written value is 10 and the shown text
    // is that row's name.
    shown.on_cr_combo_value_changed(path_of("STARTER_TYPE"), types->children()[10]);
    EXPECT_EQ(entry("STARTER_TYPE").get_str_value(), "10");
    EXPECT_EQ(text_of(row("STARTER_TYPE"), cols.list_text), "TYPE_FLYING");
    // Proceeding hides the warning, so the screenshot shows the tree with one list expanded.
    shown.on_btn_proceed_clicked();
    shown.tree_view().expand_row(shown.tree_filter()->get_path(shown.tree_filter()->convert_child_iter_to_iter(
                                     row("STARTER_ITEM_LIST"))),
                                 false);
    test::process_pending();
    test::screenshot(*window, "symbols_tree");

    // The completion editor offers the row's list.
    Gtk::Entry editor;
    // The editing-started handler attaches the page's single completion object to the editor and
    // points it at this row's list.
    shown.on_cr_value_completion_editing_started(&editor, path_of("TUTORIAL_MOVE"));
    EXPECT_EQ(editor.get_completion(), shown.completion());
    EXPECT_EQ(Glib::RefPtr<Gtk::TreeModel>::cast_dynamic(shown.completion()->get_model()),
              Glib::RefPtr<Gtk::TreeModel>(Glib::RefPtr<Gtk::ListStore>(row("TUTORIAL_MOVE")[cols.value_list])));

    // Saved and opened again, the values are in the ROM.
    project->save_as_is();
    auto reopened = open_project(rom_path);
    const auto& arm9 = reopened->get_binary("arm9");
    EXPECT_EQ(arm9.at(symbol("arm9", "SHOW_INTRO_MOVIE").offset), 1);
    // STARTER_ITEM_LIST's offset is that of its element 0, which was set to 12 above.
    EXPECT_EQ(arm9.at(symbol("arm9", "STARTER_ITEM_LIST").offset), 12);
    EXPECT_EQ(arm9.at(symbol("arm9", "STARTER_TYPE").offset), 10);
}

TEST_F(SymbolsPageTest, TheWarningStaysOffOnceTheUserSaidSo) {
    // The page switches between children; any visible child other than content() counts as the
    // warning.
    const auto showing_warning = [](LxSymbolsMainPage& shown) { return shown.get_visible_child() != &shown.content(); };
    EXPECT_TRUE(showing_warning(show_page()));
    // The check box starts ticked, meaning the warning will show again.
    EXPECT_TRUE(page->show_warning_check().get_active());
    test::screenshot(*window, "symbols_warning");
    // Proceeding with the box ticked keeps the warning.
    page->on_btn_proceed_clicked();
    EXPECT_FALSE(showing_warning(*page));
    EXPECT_TRUE(showing_warning(show_page()));

    // Unticked before proceeding, so the setting is stored as false.
    page->show_warning_check().set_active(false);
    page->on_btn_proceed_clicked();
    close_page();
    // The main window's store saves its geometry afterwards, rewriting the settings file.
    settings->set_window_size({800, 600});
    // A new store reads the saved settings, which shows the choice outlived this page and the
    // earlier store.
    EXPECT_FALSE(LanternoxSettingsStore().get_show_symbols_screen_warning());
    EXPECT_FALSE(showing_warning(show_page()));
    // The check box mirrors the stored choice.
    EXPECT_FALSE(page->show_warning_check().get_active());
}

}  // namespace
}  // namespace lanternox
