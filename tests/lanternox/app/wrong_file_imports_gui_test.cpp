// Every import of the editor, given the wrong file as a user might choose it: each must answer with
// a normal error box that gives the reason, offer no crash report, and leave the ROM as it was.
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "image/image.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/main_window_environment.h"
#include "lanternox/support/modal_steps.h"
#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using test::ModalSteps;

// The wrong files a user may pick.
enum class Wrong {
    EMPTY,           // a file of no bytes, named as the import expects
    TEXT,            // a line of text, named as the import expects
    TRUNCATED_PNG,   // the first bytes of a PNG
    WRONG_SIZE_PNG,  // a whole indexed PNG of 3 by 5 pixels
    MALFORMED_XML,   // XML whose elements do not close
    MALFORMED_CSV,   // CSV with an unterminated quote
    EMPTY_FOLDER,    // for imports that read a folder: one with nothing in it
    TEXT_FOLDER,     // a folder whose files hold text under the names of images and XML
};

const char* wrong_name(Wrong wrong) {
    switch (wrong) {
        case Wrong::EMPTY: return "empty file";
        case Wrong::TEXT: return "text file";
        case Wrong::TRUNCATED_PNG: return "truncated PNG";
        case Wrong::WRONG_SIZE_PNG: return "PNG of the wrong size";
        case Wrong::MALFORMED_XML: return "malformed XML";
        case Wrong::MALFORMED_CSV: return "malformed CSV";
        case Wrong::EMPTY_FOLDER: return "empty folder";
        case Wrong::TEXT_FOLDER: return "folder of text files";
    }
    return "?";
}

const std::vector<Wrong> PNG = {Wrong::EMPTY, Wrong::TEXT, Wrong::TRUNCATED_PNG, Wrong::WRONG_SIZE_PNG};
// Imports that take a picture of any size (a texture smaller than its canvas, an object sprite).
const std::vector<Wrong> ANY_SIZE_PNG = {Wrong::EMPTY, Wrong::TEXT, Wrong::TRUNCATED_PNG};
const std::vector<Wrong> XML = {Wrong::EMPTY, Wrong::TEXT, Wrong::MALFORMED_XML};
const std::vector<Wrong> CSV = {Wrong::EMPTY, Wrong::TEXT, Wrong::MALFORMED_CSV};
const std::vector<Wrong> OTHER = {Wrong::EMPTY, Wrong::TEXT};
const std::vector<Wrong> FOLDER = {Wrong::EMPTY_FOLDER, Wrong::TEXT_FOLDER};

// How the import asks for its file after its command: in the file chooser, or in a file button of
// one of the page's dialogs, confirmed with OK. A `dialog` alone is a dialog confirmed with OK.
struct Ask {
    std::string dialog;       // builder id of the page's dialog; empty: the file chooser
    std::string file_button;  // builder id of the file button in it; empty: only confirmed
};

struct Row {
    std::string name;
    std::vector<std::string> entry;  // tree entries below the ROM's, from the top down
    std::string command;             // builder id of the button or menu item in the view
    std::string extension;           // of the empty and text files
    std::vector<Wrong> wrong;
    std::vector<Ask> asks = {{}};  // in order; by default the file chooser alone
    std::string tab = {};          // the view's notebook tab that holds the command, by its label
};

// What one import did.
struct Outcome {
    std::vector<std::string> boxes;  // "type|title|text" of every message box shown
    bool error_box = false;
    bool uncaught = false;
    bool report_offered = false;
    size_t asks_done = 0;
};

bool is_dialog_named(Gtk::Window& window, const std::string& id) {
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(window.gobj()));
    return GTK_IS_DIALOG(window.gobj()) && name != nullptr && id == name;
}

// The folder chooser: goes to `folder` and accepts it as the choice.
ModalSteps::Step choose_folder(const fs::path& folder) {
    return {[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
            [folder, asked = false](Gtk::Window& window) mutable {
                auto* chooser = GTK_FILE_CHOOSER(window.gobj());
                gchar* current = gtk_file_chooser_get_current_folder(chooser);
                const bool there = current != nullptr && fs::path(current) == folder;
                g_free(current);
                if (!there) {
                    if (!asked) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
                    asked = true;
                    return false;
                }
                gtk_dialog_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_ACCEPT);
                return true;
            }};
}

// A dialog of the page: its file button gets `file`, then OK.
ModalSteps::Step fill_dialog(const Ask& ask, const fs::path& file) {
    return {[id = ask.dialog](Gtk::Window& window) { return is_dialog_named(window, id); },
            [ask, file](Gtk::Window& window) {
                if (!ask.file_button.empty()) {
                    auto* button = test::find_child<Gtk::FileChooserButton>(window, ask.file_button);
                    if (button == nullptr) return false;
                    button->set_filename(file.string());
                }
                dynamic_cast<Gtk::Dialog&>(window).response(Gtk::RESPONSE_OK);
                return true;
            }};
}

class WrongFileImportsTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        // The file chooser keeps its state in GSettings: in memory here, not in the user's database.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
    }

    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        install_uncaught_exception_handlers();
        env.emplace(dir.path() / "config");
        // Reports allowed: a failure taken for the program's fault would show "Report Error".
        env->settings->set_allow_sentry(true);
        rom_path = dir.path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = false});
        write_wrong_files();
        window = test::MainWindowEnvironment::load_main_window(builder);
        controller = std::make_unique<MainController>(builder, *window, *env->settings);
        window->set_default_size(1200, 800);
        window->show();
        lxtest::drain_main_loop();
        controller->lifecycle().open_file(rom_path.string());
        ASSERT_TRUE(test::iterate_until(
            [&] { return RomProject::get_current() && controller->views().shown_project() == RomProject::get_current(); },
            60));
        lxtest::drain_main_loop();
        // The walk compares saves with saves: the ROM as this program writes it is the baseline.
        ASSERT_TRUE(save());
    }

    void TearDown() override {
        controller.reset();
        if (window) window->hide();
        window.reset();
        builder.reset();
        lxtest::drain_main_loop();
        env.reset();
        GtkTest::TearDown();
    }

    void write_wrong_files() {
        const fs::path wrong = dir.path() / "wrong";
        fs::create_directories(wrong / "empty_folder");
        fs::create_directories(wrong / "text_folder");
        for (const char* name : {"0.png", "00.png", "char_tables.xml", "font.xml", "hello.png"}) {
            std::ofstream(wrong / "text_folder" / name) << "hello\n";
        }
        const fs::path whole = wrong / "whole.png";
        lximage::Image::new_indexed(16, 16, std::vector<lximage::Rgba>(16, {10, 20, 30, 255})).save_png(whole);
        const auto bytes = lxbase::read_file(whole);
        std::ofstream(wrong / "truncated.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
        std::vector<lximage::Rgba> palette(16);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i * 16), uint8_t(255 - i * 16), 0, 255};
        lximage::Image::new_indexed(3, 5, palette).save_png(wrong / "wrong_size.png");
        std::ofstream(wrong / "malformed.xml") << "<?xml version=\"1.0\"?>\n<Pokemon><Strings><English>x</Pokemon>\n";
        std::ofstream(wrong / "malformed.csv") << "\"unterminated,1,2\n3,4\n";
    }

    fs::path wrong_file(Wrong wrong, const std::string& extension) {
        const fs::path folder = dir.path() / "wrong";
        switch (wrong) {
            case Wrong::EMPTY: {
                const fs::path file = folder / ("empty." + extension);
                std::ofstream(file).close();
                return file;
            }
            case Wrong::TEXT: {
                const fs::path file = folder / ("text." + extension);
                std::ofstream(file) << "hello\n";
                return file;
            }
            case Wrong::TRUNCATED_PNG: return folder / "truncated.png";
            case Wrong::WRONG_SIZE_PNG: return folder / "wrong_size.png";
            case Wrong::MALFORMED_XML: return folder / "malformed.xml";
            case Wrong::MALFORMED_CSV: return folder / "malformed.csv";
            case Wrong::EMPTY_FOLDER: return folder / "empty_folder";
            case Wrong::TEXT_FOLDER: return folder / "text_folder";
        }
        return {};
    }

    Gtk::Stack& stack() {
        Gtk::Stack* found = nullptr;
        builder->get_widget("editor_stack", found);
        return *found;
    }
    Gtk::TreeView& tree() {
        Gtk::TreeView* found = nullptr;
        builder->get_widget("main_item_list", found);
        return *found;
    }
    // The view on screen, once the tree takes input again (no load is under way).
    Gtk::Widget* shown_view() {
        auto* view = stack().get_child_by_name("es__loaded_view");
        return view && stack().get_visible_child() == view && tree().get_sensitive() ? view : nullptr;
    }

    // `missing` tells which name was not found and what its level holds.
    std::optional<ItemTreeEntryRef> entry(const std::vector<std::string>& names, std::string* missing = nullptr) {
        auto root = controller->views().item_tree().root();
        if (!root) return std::nullopt;
        std::optional<ItemTreeEntryRef> found = *root;
        for (const std::string& name : names) {
            const std::vector<ItemTreeEntryRef> level = found->children();
            found.reset();
            // "**/name": the first entry so named anywhere below, depth first, that holds entries.
            if (name.rfind("**/", 0) == 0) {
                std::function<std::optional<ItemTreeEntryRef>(const std::vector<ItemTreeEntryRef>&)> search =
                    [&](const std::vector<ItemTreeEntryRef>& entries) -> std::optional<ItemTreeEntryRef> {
                    for (const auto& candidate : entries) {
                        const auto below = candidate.children();
                        if (candidate.entry().name == name.substr(3) && !below.empty()) return candidate;
                        if (auto deeper = search(below)) return deeper;
                    }
                    return std::nullopt;
                };
                found = search(level);
                if (!found) {
                    if (missing) *missing = "no entry " + name;
                    return std::nullopt;
                }
                continue;
            }
            // "*" takes the first entry of the level, "*2" the third.
            const bool by_position = !name.empty() && name[0] == '*';
            const size_t position = by_position && name.size() > 1 ? std::stoul(name.substr(1)) : 0;
            for (size_t i = 0; i < level.size(); ++i) {
                if (by_position ? i == position : level[i].entry().name == name) {
                    found = level[i];
                    break;
                }
            }
            if (!found) {
                if (missing) {
                    *missing = "no entry " + name + " among:";
                    for (const auto& row : level) *missing += " [" + row.entry().name + "]";
                }
                return std::nullopt;
            }
        }
        return found;
    }

    // Opens the entry's view and waits for it.
    Gtk::Widget* open_view(const std::vector<std::string>& names) {
        std::string missing;
        auto row = entry(names, &missing);
        if (!row) {
            ADD_FAILURE() << missing;
            return nullptr;
        }
        if (auto* old = stack().get_child_by_name("es__loaded_view")) {
            g_object_set_data(G_OBJECT(old->gobj()), "lx-test-old", GINT_TO_POINTER(1));
        }
        controller->load_view_main_list(*row);
        Gtk::Widget* view = nullptr;
        test::iterate_until(
            [&] {
                view = shown_view();
                return view && g_object_get_data(G_OBJECT(view->gobj()), "lx-test-old") == nullptr;
            },
            60);
        lxtest::drain_main_loop();
        return shown_view();
    }

    // Saves through the main window, also without modifications, and waits until it is done.
    bool save() {
        bool saved = false;
        // A box the save shows is a failure of its own; it is closed so the walk goes on.
        sigc::connection boxes = Glib::signal_timeout().connect(
            [] {
                for (Gtk::MessageDialog* box : test::visible_message_dialogs()) {
                    ADD_FAILURE() << "the save showed: " << box->property_text().get_value().raw();
                    box->response(Gtk::RESPONSE_OK);
                }
                return true;
            },
            20);
        controller->lifecycle().save(true, [&] { saved = true; });
        boxes.disconnect();
        test::iterate_until([&] { return saved; }, 60);
        lxtest::drain_main_loop();
        return saved;
    }

    // Shows the notebook tab labelled `label` below `widget` (tabs build their content when shown).
    // Shows the notebook tab labelled `label` and returns its page (tabs of one view may share the
    // builder ids of their commands, so a command is looked for in its own tab).
    static Gtk::Widget* show_tab(Gtk::Widget& widget, const std::string& label) {
        if (auto* notebook = dynamic_cast<Gtk::Notebook*>(&widget)) {
            for (int i = 0; i < notebook->get_n_pages(); ++i) {
                Gtk::Widget* page = notebook->get_nth_page(i);
                if (page && notebook->get_tab_label_text(*page) == label) {
                    notebook->set_current_page(i);
                    return page;
                }
            }
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) {
                if (Gtk::Widget* page = show_tab(*child, label)) return page;
            }
        }
        return nullptr;
    }

    // The row's command: in the shown view, else in a menu the view pops up (a window of its own).
    Gtk::Widget* find_command(const Row& row) {
        Gtk::Widget* view = shown_view();
        if (view == nullptr) return nullptr;
        Gtk::Widget* where = view;
        if (!row.tab.empty()) {
            where = show_tab(*view, row.tab);
            EXPECT_NE(where, nullptr) << "no tab " << row.tab;
            if (where == nullptr) where = view;
            lxtest::drain_main_loop();
        }
        if (auto* found = test::find_child<Gtk::Widget>(*where, row.command)) return found;
        for (Gtk::Window* toplevel : Gtk::Window::list_toplevels()) {
            if (toplevel == window.get()) continue;
            if (auto* found = test::find_child<Gtk::MenuItem>(*toplevel, row.command)) return found;
        }
        return nullptr;
    }

    // Runs the row's command with `file` for its asks, answering every message box.
    Outcome run_import(const Row& row, const fs::path& file) {
        Outcome outcome;
        std::vector<ModalSteps::Step> steps;
        for (const Ask& ask : row.asks) {
            if (!ask.dialog.empty()) {
                steps.push_back(fill_dialog(ask, file));
            } else if (fs::is_directory(file)) {
                steps.push_back(choose_folder(file));
            } else {
                steps.push_back(test::open_file(file));
            }
        }
        // Every message box is read and closed, OK or Yes: information before a chooser, the
        // error box after it, and an uncaught failure's box, which comes later from the main loop.
        sigc::connection boxes = Glib::signal_timeout().connect(
            [&outcome] {
                for (Gtk::MessageDialog* box : test::visible_message_dialogs()) {
                    const auto type = box->property_message_type().get_value();
                    const std::string title = box->get_title();
                    outcome.boxes.push_back(std::to_string(int(type)) + "|" + title + "|" +
                                            box->property_text().get_value().raw());
                    outcome.error_box = outcome.error_box || type == Gtk::MESSAGE_ERROR;
                    outcome.uncaught = outcome.uncaught || title == "Lanternox - Uncaught error!";
                    const auto labels = test::button_labels(*box);
                    outcome.report_offered = outcome.report_offered ||
                                             std::find(labels.begin(), labels.end(), "Report Error") != labels.end();
                    box->response(type == Gtk::MESSAGE_QUESTION ? Gtk::RESPONSE_YES : Gtk::RESPONSE_OK);
                }
                return true;
            },
            20);
        {
            ModalSteps driver(steps);
            Gtk::Widget* command = find_command(row);
            if (command == nullptr) {
                ADD_FAILURE() << "no command " << row.command << " in the view";
            } else if (auto* item = dynamic_cast<Gtk::MenuItem*>(command)) {
                item->activate();
            } else if (auto* tool = dynamic_cast<Gtk::ToolButton*>(command)) {
                g_signal_emit_by_name(tool->gobj(), "clicked");
            } else if (auto* button = dynamic_cast<Gtk::Button*>(command)) {
                button->clicked();
            } else {
                ADD_FAILURE() << row.command << " is neither a button nor a menu item";
            }
            // What the command left to the main loop (an uncaught failure's box, a view rebuilt).
            test::iterate_until([&] { return outcome.error_box && shown_view() != nullptr; }, 5);
            lxtest::drain_main_loop();
            outcome.asks_done = driver.steps_done();
        }
        boxes.disconnect();
        return outcome;
    }

    lxtest::TempDir dir;
    std::optional<test::MainWindowEnvironment> env;
    test::InstalledCrashClient client;
    fs::path rom_path;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<MainController> controller;
};

const std::vector<Row>& rows() {
    const Ask chooser{};
    static const std::vector<Row> table = {
        {"ROM: game icon", {}, "import_icon", "png", PNG},
        {"text strings: CSV", {"Text Strings", "*"}, "btn_import", "csv", CSV},
        {"monster: XML", {"Pokémon", "*1", "*"}, "btn_import", "xml", XML},
        {"monster: level-up CSV", {"Pokémon", "*1", "*"}, "stats_import", "csv", CSV, {{}}, "Stats and Moves"},
        {"portrait: sheet", {"Pokémon", "*1", "*"}, "spritebot_import", "png", PNG, {{}}, "Portraits"},
        {"portrait: separate PNGs", {"Pokémon", "*1", "*"}, "separate_import", "png", FOLDER, {{}}, "Portraits"},
        {"monster sprite: import", {"Pokémon", "*1", "*"}, "button_import", "zip", FOLDER, {{}}, "Sprites"},
        {"monster sprite: import as new", {"Pokémon", "*1", "*"}, "import_new", "zip", FOLDER, {{}}, "Sprites"},
        {"monster sprite: dungeon WAN", {"Pokémon", "*1", "*"}, "import_dungeon", "wan", OTHER, {{}}, "Sprites"},
        {"monster sprite: ground WAN", {"Pokémon", "*1", "*"}, "import_ground", "wan", OTHER, {{}}, "Sprites"},
        {"monster sprite: attack WAN", {"Pokémon", "*1", "*"}, "import_attack", "wan", OTHER, {{}}, "Sprites"},
        {"object sprite: WAN", {"Object Sprites", "*"}, "button_import", "wan", OTHER},
        {"object sprite: image", {"Object Sprites", "*"}, "importimage", "png", ANY_SIZE_PNG},
        {"floor: XML", {"Dungeons", "*", "*"}, "btn_import", "xml", XML},
        {"scene: XML", {"Script Scenes", "**/Acting (ssa)", "*"}, "tool_scene_import", "xml", XML},
        {"map background: map", {"Map Backgrounds", "*", "*"}, "men_map_import", "png", PNG,
         {{"dialog_map_import", "map_import_layer1_file"}}},
        {"map background: chunks", {"Map Backgrounds", "*", "*"}, "men_chunks_layer1_import", "png", PNG,
         {{"dialog_chunks_import", "chunks_import_file"}}},
        {"map background: tiles", {"Map Backgrounds", "*", "*"}, "men_tiles_layer1_import", "png", PNG,
         {{"dialog_tiles_import", "tiles_import_file"}}},
        {"BGP image", {"Backgrounds", "*"}, "men_bg_import", "png", PNG, {{"dialog_bg_import", "bg_import_file"}}},
        {"dungeon tileset: chunks", {"Dungeon Graphics", "Tilesets", "*"}, "men_chunks_layer1_import", "png", PNG,
         {{"dialog_chunks_import", "chunks_import_file"}}},
        {"dungeon tileset: tiles", {"Dungeon Graphics", "Tilesets", "*"}, "men_tiles_layer1_import", "png", PNG,
         {{"dialog_tiles_import", "tiles_import_file"}}},
        {"dungeon tileset: exchange XML", {"Dungeon Graphics", "Tilesets", "*"}, "exchange_import", "xml", XML},
        {"dungeon background: map", {"Dungeon Graphics", "Backgrounds", "*"}, "men_map_import", "png", PNG,
         {{"dialog_map_import", "map_import_layer1_file"}}},
        {"dungeon background: chunks", {"Dungeon Graphics", "Backgrounds", "*"}, "men_chunks_layer1_import", "png",
         PNG, {{"dialog_chunks_import", "chunks_import_file"}}},
        {"dungeon background: tiles", {"Dungeon Graphics", "Backgrounds", "*"}, "men_tiles_layer1_import", "png", PNG,
         {{"dialog_tiles_import", "tiles_import_file"}}},
        {"trap icons", {"Dungeon Graphics", "Traps"}, "btn_import", "png", PNG, {chooser, {"dialog_import", ""}}},
        {"item icons", {"Dungeon Graphics", "Items"}, "btn_import", "png", PNG, {chooser, {"dialog_import", ""}}},
        {"colour map", {"Dungeon Graphics", "Color Map"}, "colvec_import", "png", PNG},
        {"cartridge-removed image", {"Misc. Graphics", "cart_removed.at"}, "import", "png", PNG},
        {"CHR image", {"Misc. Graphics", "SYSTEM/logo.chr"}, "import", "png", PNG},
        {"W16 images", {"Misc. Graphics", "SYSTEM/icons.w16"}, "import", "png", FOLDER},
        {"WTE texture", {"Misc. Graphics", "SYSTEM/plain.wte"}, "import", "png", ANY_SIZE_PNG,
         {{"dialog_import_settings", "image_path_setting"}}},
        {"font", {"Misc. Graphics", "FONT/kanji.dat"}, "import", "png", FOLDER},
        {"graphic font", {"Misc. Graphics", "FONT/markfont.dat"}, "import", "png", FOLDER,
         {chooser, {"dialog_import", ""}}},
        {"minimap pattern, minimized", {"Misc. Graphics", "dungeon.bin:minimap.zmappat"}, "import_minimized", "png",
         FOLDER},
        {"minimap pattern, full", {"Misc. Graphics", "dungeon.bin:minimap.zmappat"}, "import_full", "png", FOLDER},
        {"item effect code", {"Patches", "ASM", "Item Effects"}, "btn_import_code", "asm", OTHER},
        {"move effect code", {"Patches", "ASM", "Move Effects"}, "btn_import_code", "asm", OTHER},
        {"special process effect code", {"Patches", "ASM", "Special Process Effects"}, "btn_import_code", "asm", OTHER},
    };
    return table;
}

TEST_F(WrongFileImportsTest, EveryImportRefusesWrongFilesAsTheUsersMistakeAndKeepsTheRom) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        Gtk::Widget* view = open_view(row.entry);
        if (view == nullptr) {
            ADD_FAILURE() << "the view of " << row.name << " did not open";
            continue;
        }
        // Opening some views mends what they show (and marks it); that is saved first, so that
        // only the imports are measured.
        auto project = RomProject::get_current();
        if (project->has_modifications()) {
            ASSERT_TRUE(save());
        }
        const auto before = lxbase::read_file(rom_path);
        for (Wrong wrong : row.wrong) {
            SCOPED_TRACE(wrong_name(wrong));
            client->captures.clear();
            const Outcome outcome = run_import(row, wrong_file(wrong, row.extension));
            std::string shown;
            for (const auto& box : outcome.boxes) shown += "\n  " + box;
            EXPECT_EQ(outcome.asks_done, row.asks.size()) << shown;
            EXPECT_TRUE(outcome.error_box) << "no error box" << shown;
            EXPECT_FALSE(outcome.uncaught) << shown;
            EXPECT_FALSE(outcome.report_offered) << shown;
            EXPECT_TRUE(client->captures.empty()) << shown;
            EXPECT_FALSE(RomProject::get_current()->has_modifications()) << "a refused import marked the ROM modified";
            if (RomProject::get_current()->has_modifications()) {
                // Later files start from the same state.
                ASSERT_TRUE(save());
            }
        }
        ASSERT_TRUE(save());
        EXPECT_TRUE(lxbase::read_file(rom_path) == before) << "the saved ROM changed";
    }
}

}  // namespace
}  // namespace lanternox
