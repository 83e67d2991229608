/*
 * Shows the ROM main page, the view of the tree root, in a real GTK window against a small demo
 * ROM. It checks the root entry of the item tree, the header and banner fields, the drawn game
 * icon, and icon import and export. Each test opens the ROM as a project, takes its ROM module and
 * fills an ItemTree with that module's items; the root row's label gains a leading * once the
 * project holds modifications. Edits are made by setting widget text, then both the widget and the
 * project's stored values are compared, with dialogs answered by a DialogDriver.
 */
#include "lanternox/module/rom/widget/main_page.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "support/main_loop_marks.h"
#include "image/image.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/banner/icon_banner.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using rom::LxRomMainPage;
using rom::RomModule;

namespace fs = std::filesystem;

using test::find_child;

// Returns the whole text, hidden characters included, for comparison with the banner title that
// filled it.
std::string buffer_text(Gtk::TextView* view) {
    auto buffer = view->get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), true);
}

class RomMainPageTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // Called in every SetUp here, so the gtkmm wrappers are in place before any widget is
        // looked up.
        Gtk::Main::init_gtkmm_internals();
        temp_config.emplace("config");
        dir = temp_config->path();
        rom_path = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        // The start-up step: the registry and the project's way to build the ROM module.
        load_modules(*settings);
        // The ROM module must exist in a project opened after load_modules; the assertion below
        // stops the test otherwise.
        project = open(rom_path);
        rom_module = rom::rom_module_of(*project);
        ASSERT_NE(rom_module, nullptr);
        // The tree is finalised after the module fills it, and the tests then read its root entry
        // and root row.
        rom_module->load_tree_items(tree);
        tree.finalize();
    }
    void TearDown() override {
        if (window) window->hide();
        window.reset();
        rom_module.reset();
        project.reset();
        // The registry stays loaded, as after start-up; other tests of this program build projects too.
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Each call builds a separate project from the file on disk, so unsaved edits made through an
    // earlier project are not seen.
    static std::shared_ptr<RomProject> open(const fs::path& path) {
        auto opened = std::make_shared<RomProject>(path, nullptr);
        opened->load();
        return opened;
    }

    LxRomMainPage& show_page() {
        // create returns a raw pointer that page takes over; 0 matches the item data that the root
        // entry carries.
        page.reset(LxRomMainPage::create(*rom_module, 0));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(760, 560);
        window->add(*page);
        window->show_all();
        // Draining the main loop lets the page finish its first draw and any queued work before
        // the test reads its widgets.
        lxtest::drain_main_loop();
        return *page;
    }

    std::string root_label() const {
        // final_label is the text the tree shows: the entry name, with * in front while the
        // project is modified, e.g. *demo.nds.
        return Glib::ustring((*tree.root()->iter())[ItemTree::columns().final_label]).raw();
    }

    ProjectComponents saved_components;
    fs::path dir;
    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<RomModule> rom_module;
    ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxRomMainPage> page;
};

TEST_F(RomMainPageTest, ModuleSetsTheRootAndKeepsStaticDataOnce) {
    const ItemTreeEntry root = tree.root()->entry();
    EXPECT_EQ(root.name, "demo.nds");
    EXPECT_EQ(root.icon, "lanternox-e-rom-symbolic");
    EXPECT_EQ(root.module, rom_module.get());
    ASSERT_NE(root.view_class, nullptr);
    EXPECT_EQ(root.view_class->name(), "LxRomMainPage");
    EXPECT_EQ(root.item_data, ItemData(0));
    EXPECT_EQ(root_label(), "demo.nds");
    EXPECT_EQ(rom_module->get_root_node(), tree.root());

    // load_rom_data must not replace the static data: the same object comes back before and after,
    // and from the project.
    lanternox_files::Pmd2Data* data = &rom_module->get_static_data();
    rom_module->load_rom_data();
    EXPECT_EQ(&rom_module->get_static_data(), data);
    EXPECT_EQ(project->load_rom_data().get(), data);
    EXPECT_EQ(rom_module->module_name(), "rom");

    // Save As: the new name, the mark stays.
    rom_module->mark_as_modified();
    project->set_filename(dir / "renamed.nds");
    // update_filename takes the new name from the project; the label keeps its * because renaming
    // does not clear the mark.
    rom_module->update_filename();
    EXPECT_EQ(tree.root()->entry().name, "renamed.nds");
    EXPECT_EQ(root_label(), "*renamed.nds");
}

TEST_F(RomMainPageTest, ShowsTheRomWithoutMarkingIt) {
    LxRomMainPage& shown = show_page();
    auto* file_name = find_child<Gtk::Label>(shown, "file_name");
    auto* name = find_child<Gtk::Entry>(shown, "name");
    auto* id_code = find_child<Gtk::Entry>(shown, "id_code");
    ASSERT_TRUE(file_name && name && id_code);
    EXPECT_EQ(file_name->get_text(), "demo.nds");
    EXPECT_EQ(name->get_text(), project->get_rom_name());
    EXPECT_EQ(id_code->get_text(), "LNXE");

    // Every banner title must be non-empty, so that equality with its view shows the view was
    // filled from the banner.
    auto& banner = project->get_icon_banner();
    const std::pair<const char*, std::string*> titles[] = {
        {"title_japanese", &banner.title_japanese}, {"title_english", &banner.title_english},
        {"title_french", &banner.title_french},     {"title_german", &banner.title_german},
        {"title_italian", &banner.title_italian},   {"title_spanish", &banner.title_spanish},
    };
    for (const auto& [id, title] : titles) {
        auto* view = find_child<Gtk::TextView>(shown, id);
        ASSERT_NE(view, nullptr) << id;
        EXPECT_FALSE(title->empty()) << id;
        EXPECT_EQ(buffer_text(view), *title) << id;
    }
    // Filling the widgets from the ROM must not count as an edit.
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(root_label(), "demo.nds");

    // The display shows the icon, not an empty area.
    auto* draw_icon = find_child<Gtk::DrawingArea>(shown, "draw_icon");
    ASSERT_NE(draw_icon, nullptr);
    EXPECT_GT(test::screenshot(*window, "rom_main_page").part(*draw_icon).colours(), 1u);
}

TEST_F(RomMainPageTest, DrawsTheIconAtTwiceItsSizeWithSharpPixels) {
    LxRomMainPage& shown = show_page();
    auto* draw_icon = find_child<Gtk::DrawingArea>(shown, "draw_icon");
    ASSERT_NE(draw_icon, nullptr);
    // The 32×32 icon is expected at twice its size, so a 64×64 surface holds the whole drawing.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 64, 64);
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(draw_icon->gobj()), context->cobj());
    surface->flush();
    const lximage::Image drawn = cairo_surface_to_image(surface);
    const lximage::Image icon = project->get_icon_banner().icon.to_image().to_rgba();
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const auto expected = icon.get_rgba(x, y);
            // Transparent icon pixels are skipped; only opaque ones are compared.
            if (expected.a == 0) continue;
            ++opaque;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Each icon pixel must fill a 2×2 block with exactly its colour, which fails
                    // if scaling smooths; e.g. pixel (5, 3) covers (10, 6) through (11, 7).
                    ASSERT_EQ(drawn.get_rgba(2 * x + dx, 2 * y + dy), expected) << x << "," << y;
                }
            }
        }
    }
    // More than 100 opaque pixels makes sure the check covered a real icon and not a mostly empty
    // one.
    EXPECT_GT(opaque, 100);
}

TEST_F(RomMainPageTest, RefusedHeaderTextRevertsAndShowsWhy) {
    LxRomMainPage& shown = show_page();
    auto* name = find_child<Gtk::Entry>(shown, "name");
    auto* id_code = find_child<Gtk::Entry>(shown, "id_code");
    const std::string stored = project->get_rom_name();

    // é is refused, so the entry is put back to the stored name and gets an error icon with a
    // tooltip.
    name->set_text("é");
    EXPECT_EQ(name->get_text(), stored);
    EXPECT_EQ(project->get_rom_name(), stored);
    EXPECT_EQ(name->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "dialog-error-symbolic");
    EXPECT_FALSE(name->get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY).empty());
    // Putting the value back is itself an edit.
    EXPECT_TRUE(project->has_modifications());
    EXPECT_EQ(root_label(), "*demo.nds");

    // A valid name is stored at once and clears the error icon.
    name->set_text("LANTERN");
    EXPECT_EQ(project->get_rom_name(), "LANTERN");
    EXPECT_TRUE(name->get_icon_name(Gtk::ENTRY_ICON_SECONDARY).empty());

    // The game code refuses é as well and keeps its stored value.
    id_code->set_text("ABé");
    EXPECT_EQ(id_code->get_text(), "LNXE");
    EXPECT_EQ(project->get_id_code(), "LNXE");
}

// A game code picks the static data when the ROM is opened: one of another length, or one no
// edition has, would leave a saved ROM that does not open again.
TEST_F(RomMainPageTest, GameCodesThatWouldNotOpenAgainAreRefusedOrAskedAbout) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;  // the entry's text after each keystroke
        std::optional<int> answer;       // to the question; none: no question may come
        std::string shown;               // in the entry afterwards
        std::string stored;
        bool error_shown;
        bool modified;
    };
    const Case cases[] = {
        {"empty", {"LNX", "LN", "L", ""}, std::nullopt, "", "LNXE", true, false},
        {"three characters", {"ABC"}, std::nullopt, "ABC", "LNXE", true, false},
        {"five characters", {"ABCDE"}, std::nullopt, "ABCDE", "LNXE", true, false},
        {"unknown, kept", {"ZZZZ"}, Gtk::RESPONSE_YES, "ZZZZ", "ZZZZ", false, true},
        {"unknown, declined", {"ZZZZ"}, Gtk::RESPONSE_NO, "LNXE", "LNXE", false, false},
        {"unknown, question closed", {"ZZZZ"}, Gtk::RESPONSE_DELETE_EVENT, "LNXE", "LNXE", false, false},
        {"known, typed letter by letter", {"L", "LN", "LNX", "LNXP"}, std::nullopt, "LNXP", "LNXP", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is dropped before its project is replaced; each case then starts from the ROM
        // on disk, which no case saves.
        page.reset();
        project = open(rom_path);
        rom_module = rom::rom_module_of(*project);
        auto* id_code = find_child<Gtk::Entry>(show_page(), "id_code");
        ASSERT_NE(id_code, nullptr);
        // The template limits the entry to four characters; the page must not rely on that.
        id_code->set_max_length(0);

        std::string question;
        // The driver answers any question with the case's answer, or YES when none is expected;
        // saw_dialog then tells whether a question came at all.
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { question = dialog.property_text().get_value(); },
                                  c.answer.value_or(Gtk::RESPONSE_YES));
        // The text is set once per keystroke, so a valid code reached through shorter lengths (L,
        // LN, LNX) must still end stored, with no question and no error icon left.
        for (const auto& text : c.typed) id_code->set_text(text);

        EXPECT_EQ(driver.saw_dialog(), c.answer.has_value());
        if (c.answer) {
            // The question quotes the typed code.
            EXPECT_NE(question.find("\"ZZZZ\""), std::string::npos) << question;
        }
        EXPECT_EQ(id_code->get_text(), c.shown);
        EXPECT_EQ(project->get_id_code(), c.stored);
        // An error icon stays only for a refused length; an unknown code of the right length is
        // asked about instead.
        EXPECT_EQ(id_code->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), c.error_shown ? "dialog-error-symbolic" : "");
        if (c.error_shown) {
            EXPECT_FALSE(id_code->get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY).empty());
        }
        // Refused lengths leave the project unmarked, and a declined or closed question puts the
        // stored code back without marking it.
        EXPECT_EQ(project->has_modifications(), c.modified);
    }
}

TEST_F(RomMainPageTest, IconExportThenImportGivesTheSameIcon) {
    LxRomMainPage& shown = show_page();
    auto& icon = project->get_icon_banner().icon;
    const auto bitmap = icon.bitmap();
    const auto palette = icon.palette();

    // The export adds .png to a name without an extension, keeps one given with it, and does not
    // mark the project.
    shown.export_icon_to((dir / "icon").string());
    EXPECT_TRUE(fs::exists(dir / "icon.png"));
    shown.export_icon_to((dir / "second.png").string());
    EXPECT_TRUE(fs::exists(dir / "second.png"));
    EXPECT_FALSE(fs::exists(dir / "second.png.png"));
    EXPECT_FALSE(project->has_modifications());

    // Change the icon first, so the import has something to restore.
    lximage::Image other = icon.to_image();
    // Stepping one pixel's palette index by one, so that 15 wraps to 0, always changes the bitmap
    // while staying within 16 entries.
    other.set_index(0, 0, static_cast<uint8_t>((other.get_index(0, 0) + 1) % 16));
    icon.from_image(other);
    ASSERT_NE(icon.bitmap(), bitmap);

    // Importing the exported PNG must restore both bitmap and palette and count as an edit.
    shown.import_icon_from(dir / "icon.png");
    EXPECT_EQ(icon.bitmap(), bitmap);
    EXPECT_EQ(icon.palette(), palette);
    EXPECT_TRUE(project->has_modifications());
    EXPECT_EQ(root_label(), "*demo.nds");
}

TEST_F(RomMainPageTest, FailedIconImportsAndExportsShowWhyAndChangeNothing) {
    LxRomMainPage& shown = show_page();
    const auto icon = project->get_icon_banner().icon;
    const fs::path not_png = dir / "not.png";
    std::ofstream(not_png) << "no picture";
    const fs::path too_big = dir / "big.png";
    // A 40×32 picture is wider than the 32×32 icon, so it cannot fit.
    lximage::Image::new_rgba(40, 32).save_png(too_big);

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* message;
    };
    const Case cases[] = {
        {"import of no PNG", [&] { shown.import_icon_from(not_png); }, "Failed importing game icon"},
        {"import of a picture that does not fit", [&] { shown.import_icon_from(too_big); },
         "Failed importing game icon"},
        {"import of a missing file", [&] { shown.import_icon_from(dir / "missing.png"); },
         "Failed importing game icon"},
        {"export into a missing folder", [&] { shown.export_icon_to((dir / "missing" / "icon.png").string()); },
         "Failed exporting game icon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { text = dialog.property_text().get_value(); });
        // Each failure is shown in a dialog by the page; none may escape as an exception.
        EXPECT_NO_THROW(c.act());
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // The icon, the modification state and the root label must be exactly as before each
        // failure.
        EXPECT_EQ(project->get_icon_banner().icon, icon);
        EXPECT_FALSE(project->has_modifications());
        EXPECT_EQ(root_label(), "demo.nds");
    }
    // The failed export must not create the folder it was aimed at.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(RomMainPageTest, IconImportAndExportFailuresOfTheUsersFilesAreNeverOfferedForAReport) {
    LxRomMainPage& shown = show_page();
    // Error reporting is allowed and a crash client is installed, so any report attempt would show
    // up in client->captures.
    settings->set_allow_sentry(true);
    test::InstalledCrashClient client;
    const fs::path not_png = dir / "not.png";
    std::ofstream(not_png) << "no picture";
    const fs::path too_big = dir / "big.png";
    lximage::Image::new_rgba(40, 32).save_png(too_big);

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* message;
    };
    // A file the user chose that is no PNG, a picture of the wrong size, a missing file and a
    // write the system refuses are the user's to mend: shown with their reason, never reported.
    const Case cases[] = {
        {"no PNG", [&] { shown.import_icon_from(not_png); }, "Failed importing game icon:\n"},
        {"a picture that does not fit", [&] { shown.import_icon_from(too_big); }, "Failed importing game icon:\n"},
        {"a missing file", [&] { shown.import_icon_from(dir / "missing.png"); }, "Failed importing game icon:\n"},
        {"an export into a missing folder",
         [&] { shown.export_icon_to((dir / "missing" / "icon.png").string()); }, "Failed exporting game icon:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> buttons;
        std::string title, text;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            buttons = test::button_labels(dialog);
            title = dialog.get_title();
            text = dialog.property_text().get_value();
        });
        c.act();
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_NE(title, "Lanternox - Uncaught error!");
        // rfind at position 0 checks that the text starts with the message, with the reason
        // following after the newline.
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        // No Report Error button may be offered for these failures.
        EXPECT_EQ(std::find(buttons.begin(), buttons.end(), "Report Error"), buttons.end());
    }
    EXPECT_TRUE(client->captures.empty());
}

TEST_F(RomMainPageTest, TitlesSurviveSaveAndReopen) {
    LxRomMainPage& shown = show_page();
    auto* english = find_child<Gtk::TextView>(shown, "title_english");
    auto* spanish = find_child<Gtk::TextView>(shown, "title_spanish");
    // A two-line English title and a Spanish one with an accented letter check that line breaks
    // and non-ASCII text survive the round trip.
    english->get_buffer()->set_text("Lantern Quest\nDemo Edition");
    spanish->get_buffer()->set_text("Búsqueda");
    EXPECT_EQ(project->get_icon_banner().title_english, "Lantern Quest\nDemo Edition");
    // Typing into a title view writes to the banner at once and marks the project.
    EXPECT_EQ(root_label(), "*demo.nds");

    // What the save does for the banner, then the file.
    project->get_icon_banner().save_to_rom();
    project->save_as_is();

    auto reopened = open(rom_path);
    EXPECT_EQ(reopened->get_icon_banner().title_english, "Lantern Quest\nDemo Edition");
    EXPECT_EQ(reopened->get_icon_banner().title_spanish, "Búsqueda");
    // An untouched title must come back unchanged as well.
    EXPECT_EQ(reopened->get_icon_banner().title_japanese, project->get_icon_banner().title_japanese);
}

}  // namespace
}  // namespace lanternox
