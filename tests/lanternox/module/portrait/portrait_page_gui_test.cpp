/*
 * Drives the portrait page of one portrait index inside a real GTK window against a small demo
 * ROM. It checks the slot labels, what each drawing area paints, deleting a slot, and the
 * separate-PNG and sheet exports and imports. Each test builds a fresh project in SetUp, with the
 * module registry reloaded, and restores the project components in TearDown; it reaches the page
 * through the portrait module's editor. The page gets slot images from the module's portrait
 * provider, so tests wait until no slot still returns the loader surface before reading pixels.
 * Dialogs raised by imports are answered by a polling MessageBoxes helper that records their
 * titles.
 */
#include "lanternox/module/portrait/widget/portrait_page.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "image/image.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/portrait/portrait_provider.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/kao/spritebot_sheet.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::KAO_IMG_DIM;
using lanternox_files::Kao;
using portrait::LxPortraitPortraitPage;
using portrait::PortraitModule;

namespace fs = std::filesystem;

// Exported file names and monster entries use the number one higher, so files are named
// 25_<slot>.png and monster entry INDEX + 1 opens this index's page.
constexpr int64_t INDEX = 24;  // md index 25: every slot drawn in the demo ROM

// Answers every message box that shows while it lives, keeping their titles.
class MessageBoxes {
public:
    // Polls every 20 ms instead of waiting for a signal, so any message dialog that opens during a
    // call is answered with OK; the timeout only runs while something iterates the GLib main loop,
    // such as a dialog run modally.
    MessageBoxes() {
        poll = Glib::signal_timeout().connect(
            [this] {
                for (auto* dialog : test::visible_message_dialogs()) {
                    titles.push_back(dialog->get_title());
                    dialog->response(Gtk::RESPONSE_OK);
                }
                // Returning true keeps the timeout installed until the destructor disconnects it.
                return true;
            },
            20);
    }
    // Disconnecting here stops answering dialogs once the helper's scope ends, and the lambda
    // never runs with a dangling this.
    ~MessageBoxes() { poll.disconnect(); }
    std::vector<std::string> titles;

private:
    sigc::connection poll;
};

class PortraitPageTest : public test::GtkTest {
protected:
    // Gtkmm's wrapper registration runs once for the suite, so C-level widgets and dialogs found
    // during a test can be wrapped as their gtkmm types.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        // The temporary config directory also holds the demo ROM and every export and import
        // folder the tests write.
        temp_config.emplace("config");
        dir = temp_config->path();
        rom_path = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        // The project components are saved before the registry is reset and reloaded and are put
        // back in TearDown, so later tests in the same program start from the same components.
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        // Both modules come from the loaded project; kao is the portrait module's own object, so
        // slot edits made through the page show up in kao and the reverse.
        module = std::dynamic_pointer_cast<PortraitModule>(project->get_module("portrait"));
        monster = std::dynamic_pointer_cast<monster::MonsterModule>(project->get_module("monster"));
        ASSERT_TRUE(module && monster);
        kao = module->kao;
    }
    void TearDown() override {
        // Teardown runs in reverse of setup: the widgets go before the Kao, modules and project
        // they draw from, then the components are restored and the config directory is removed
        // last.
        if (window) window->hide();
        page.reset();
        window.reset();
        kao.reset();
        module.reset();
        monster.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // The page of INDEX in a window, with every slot loaded and drawn.
    LxPortraitPortraitPage& show_page() {
        // The callback counts how often the page reports a change; tests compare modified_calls
        // before and after an action to check that it fires once per edit.
        auto editor = module->get_editor(INDEX, [this] { ++modified_calls; });
        // get_editor hands back a base-class owner; releasing it into page keeps a typed pointer
        // so the tests can call the page's own accessors.
        page.reset(dynamic_cast<LxPortraitPortraitPage*>(editor.release()));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1300, 760);
        window->add(*page);
        window->show_all();
        // Pending events are processed first so the page is realised and drawn, which starts the
        // slot requests that wait_loaded then waits on.
        test::process_pending();
        wait_loaded();
        return *page;
    }
    // Until the provider holds every slot of INDEX (the page asks for each as it draws).
    void wait_loaded() {
        auto& provider = module->get_portrait_provider();
        EXPECT_TRUE(test::iterate_until([&] {
            for (int slot = 0; slot < Kao::SUBENTRIES; ++slot) {
                // An empty callback is passed because this only checks the state; the loop ends
                // once no slot answers with the loader surface.
                if (provider.get(INDEX, slot, {}, false) == provider.get_loader()) return false;
            }
            return true;
        }));
        // Events queued by the finished loads are handled before the caller reads any pixels.
        test::process_pending();
    }

    // What a slot's drawing area paints, at the portrait's own size (every second pixel).
    lximage::Image drawn(int slot) {
        Gtk::DrawingArea& area = page->drawing_area(slot);
        // The page paints each portrait at twice its size, so the area is drawn into a surface of
        // 2 × KAO_IMG_DIM per side.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 2 * KAO_IMG_DIM, 2 * KAO_IMG_DIM);
        auto context = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(area.gobj()), context->cobj());
        surface->flush();
        const auto full = cairo_surface_to_image(surface);
        auto half = lximage::Image::new_rgba(KAO_IMG_DIM, KAO_IMG_DIM);
        for (int y = 0; y < KAO_IMG_DIM; ++y) {
            // Each portrait pixel covers a 2×2 block; reading the block's lower-right pixel at
            // (2x+1, 2y+1) gives one sample per portrait pixel, e.g. portrait pixel (3, 4) is read
            // from (7, 9).
            for (int x = 0; x < KAO_IMG_DIM; ++x) half.set_rgba(x, y, full.get_rgba(2 * x + 1, 2 * y + 1));
        }
        return half;
    }
    // Gives the error surface as it appears in a drawn slot, so an empty slot can be compared with
    // it pixel for pixel.
    lximage::Image error_icon() {
        auto error = cairo_surface_to_image(module->get_portrait_provider().get_error());
        // Drawn over white.
        for (int y = 0; y < KAO_IMG_DIM; ++y) {
            for (int x = 0; x < KAO_IMG_DIM; ++x) {
                auto c = error.get_rgba(x, y);
                // Blends onto white with rounding: alpha 0 gives (255·255 + 127) / 255 = 255, pure
                // white; alpha 255 gives v back; alpha 128 with v = 0 gives (255·127 + 127) / 255
                // = 127.
                auto over = [&](uint8_t v) { return static_cast<uint8_t>((v * c.a + 255 * (255 - c.a) + 127) / 255); };
                error.set_rgba(x, y, {over(c.r), over(c.g), over(c.b), 255});
            }
        }
        return error;
    }
    std::vector<bool> filled() const {
        std::vector<bool> out;
        // One flag per slot, true where INDEX has an image; the whole vector is compared, so an
        // action that touches any other slot fails the test.
        for (int slot = 0; slot < Kao::SUBENTRIES; ++slot) out.push_back(kao->get(INDEX, slot) != nullptr);
        return out;
    }

    ProjectComponents saved_components;
    fs::path dir;
    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<PortraitModule> module;
    std::shared_ptr<monster::MonsterModule> monster;
    std::shared_ptr<Kao> kao;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxPortraitPortraitPage> page;
    int modified_calls = 0;
};

TEST_F(PortraitPageTest, MonsterEntriesGetThePageOfTheirPortraitIndexOrALabel) {
    // Entry 0 gets a plain label with this text instead of a page.
    auto none = monster->get_portrait_view(0);
    auto* label = dynamic_cast<Gtk::Label*>(none.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "This entry has no portraits.");
    // Entry INDEX + 1 opens the page of portrait index INDEX, one lower.
    auto view = monster->get_portrait_view(INDEX + 1);
    auto* shown = dynamic_cast<LxPortraitPortraitPage*>(view.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->get_item_data(), INDEX);
}

TEST_F(PortraitPageTest, ShowsEverySlotNamedAndDeletesOnlyTheChosenOne) {
    LxPortraitPortraitPage& shown = show_page();
    EXPECT_EQ(shown.label(0).get_text(), "0: Neutral");
    EXPECT_EQ(shown.label(13).get_text(), "13: Tearful (flip)");
    EXPECT_EQ(shown.label(17).get_text(), "17: Misty_Eyed (flip)");
    EXPECT_EQ(shown.label(39).get_text(), "39: Extra_D (flip)");
    // Every slot of INDEX is filled in the demo ROM, so each drawn slot must equal the stored
    // image converted to RGBA.
    for (int slot : {0, 13, 39}) EXPECT_EQ(drawn(slot), kao->get(INDEX, slot)->get().to_rgba()) << slot;

    // Delete buttons are numbered from 1, so slot 13's button is portrait_delete14.
    auto* delete13 = test::find_child<Gtk::Button>(shown, "portrait_delete14");
    ASSERT_NE(delete13, nullptr);
    delete13->clicked();
    // Every slot starts filled; only slot 13 may be empty afterwards, and the page must report one
    // change and mark the portrait file modified.
    std::vector<bool> expected(Kao::SUBENTRIES, true);
    expected[13] = false;
    EXPECT_EQ(filled(), expected);
    EXPECT_EQ(modified_calls, 1);
    EXPECT_TRUE(project->is_modified(portrait::PORTRAIT_FILE));

    // Redrawn after the provider was reset: the empty slot shows the error icon.
    wait_loaded();
    EXPECT_EQ(drawn(13), error_icon());
    EXPECT_EQ(drawn(12), kao->get(INDEX, 12)->get().to_rgba());

    test::screenshot(*window, "portrait_page");
}

TEST_F(PortraitPageTest, SeparatePngsGoOutByNameAndComeBackByPattern) {
    LxPortraitPortraitPage& shown = show_page();
    // Slot 5 is emptied first, so the export skips it; with every other slot filled, 39 files come
    // out, each named 25_<slot>.png.
    kao->delete_(INDEX, 5);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    shown.export_separate_to(out);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 39u);
    EXPECT_TRUE(fs::exists(out / "25_0.png"));
    EXPECT_FALSE(fs::exists(out / "25_5.png"));
    EXPECT_EQ(lximage::Image::read_png_file(out / "25_39.png").to_rgba(), kao->get(INDEX, 39)->get().to_rgba());

    const auto face = lximage::Image::read_png_file(out / "25_0.png");
    struct Case {
        const char* name;
        bool taken;
    };
    // The file name picks the slot. The names taken have leading zeros, an upper-case extension
    // and text after .png. The names refused have slot 40, another number before the underscore
    // (125) and a dash in place of the underscore.
    for (const Case& c : {Case{"25_3.png", true}, Case{"25_03.PNG", true}, Case{"25_3.png.bak", true},
                          Case{"25_40.png", false}, Case{"125_3.png", false}, Case{"25-3.png", false},
                          Case{"25_0000000000000000000003.png", true}}) {
        SCOPED_TRACE(c.name);
        // Slot 3 is emptied before each case, so an accepted import visibly fills it and a refused
        // one leaves it empty.
        kao->delete_(INDEX, 3);
        const auto before = filled();
        const fs::path in = dir / "in";
        // The input folder is rebuilt for each case so that it holds only that case's single file.
        fs::remove_all(in);
        fs::create_directories(in);
        face.save_png(in / c.name);
        const int calls = modified_calls;
        // The helper answers the refusal dialog; an accepted file must raise none.
        MessageBoxes boxes;
        shown.import_separate_from(in);
        // A folder without a file of this monster is refused, and nothing is marked.
        EXPECT_EQ(modified_calls, calls + (c.taken ? 1 : 0));
        EXPECT_EQ(boxes.titles, c.taken ? std::vector<std::string>{} : std::vector<std::string>{"Import Portraits"});
        auto after = before;
        // Only slot 3 may change, and only when the file name was accepted.
        after[3] = c.taken;
        EXPECT_EQ(filled(), after);
        if (c.taken) {
            EXPECT_EQ(kao->get(INDEX, 3)->get().to_rgba(), face.to_rgba());
        }
    }
}

TEST_F(PortraitPageTest, SheetsRoundTripAndRefusedImagesAreReportedOneByOne) {
    LxPortraitPortraitPage& shown = show_page();
    std::vector<lximage::Image> before;
    for (int slot = 0; slot < Kao::SUBENTRIES; ++slot) before.push_back(kao->get(INDEX, slot)->get().to_rgba());

    // A name without an extension gets .png appended, while one already ending in .png is used as
    // given.
    shown.export_sheet_to((dir / "sheet").string());
    ASSERT_TRUE(fs::exists(dir / "sheet.png"));
    shown.export_sheet_to((dir / "kept.png").string());
    EXPECT_TRUE(fs::exists(dir / "kept.png"));
    EXPECT_FALSE(fs::exists(dir / "kept.png.png"));

    // Slot 5 of the sheet gets a 17th colour; slot 7 is left empty.
    auto sheet = lximage::Image::read_png_file(dir / "sheet.png").to_rgba();
    // Slot n of the sheet starts at x = n × KAO_IMG_DIM on the first row, so this is where slot
    // 5's top pixel row begins.
    const int x5 = 5 * KAO_IMG_DIM;
    // Seventeen different reds (0, 9, …, 144) in one row give slot 5 one colour too many, so the
    // import refuses that slot.
    for (int i = 0; i < 17; ++i) sheet.set_rgba(x5 + i, 0, {static_cast<uint8_t>(i * 9), 1, 2, 255});
    for (int y = 0; y < KAO_IMG_DIM; ++y) {
        for (int x = 0; x < KAO_IMG_DIM; ++x) sheet.set_rgba(7 * KAO_IMG_DIM + x, y, {0, 0, 0, 0});
    }
    sheet.save_png(dir / "seventeen.png");
    {
        MessageBoxes boxes;
        // The import reports the refused slot by its label and returns false, yet slots 5 and 7
        // end up empty while all the others keep their images.
        EXPECT_FALSE(module->import_sheet(INDEX, dir / "seventeen.png"));
        EXPECT_EQ(boxes.titles, std::vector<std::string>{"Error for '5: Hurt (flip)'."});
    }
    for (int slot = 0; slot < Kao::SUBENTRIES; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == 5 || slot == 7) {
            EXPECT_EQ(kao->get(INDEX, slot), nullptr);  // cleared, and nothing stored
        } else {
            ASSERT_NE(kao->get(INDEX, slot), nullptr);
            EXPECT_EQ(kao->get(INDEX, slot)->get().to_rgba(), before[static_cast<size_t>(slot)]);
        }
    }

    // An unreadable sheet changes nothing.
    const Kao kept = *kao;
    std::ofstream(dir / "broken.png") << "no picture";
    // kept.png.png does not exist because the earlier export kept the .png name as given, so it is
    // a second missing file.
    for (const fs::path& file : {dir / "broken.png", dir / "missing.png", dir / "kept.png.png"}) {
        SCOPED_TRACE(file.string());
        MessageBoxes boxes;
        EXPECT_FALSE(module->import_sheet(INDEX, file));
        EXPECT_EQ(boxes.titles, std::vector<std::string>{"Could not import."});
        // Equality with the copy taken before shows that the failed import touched no slot.
        EXPECT_EQ(*kao, kept);
    }

    // Through the page: the whole sheet comes back.
    const int calls = modified_calls;
    // Importing the untouched sheet through the page fills slots 5 and 7 again and reports a
    // single change.
    shown.import_sheet_from(dir / "sheet.png");
    EXPECT_EQ(modified_calls, calls + 1);
    for (int slot = 0; slot < Kao::SUBENTRIES; ++slot) {
        EXPECT_EQ(kao->get(INDEX, slot)->get().to_rgba(), before[static_cast<size_t>(slot)]) << slot;
    }
    // Importing the same images again still succeeds.
    EXPECT_TRUE(module->import_sheet(INDEX, dir / "sheet.png"));
    EXPECT_TRUE(project->is_modified(portrait::PORTRAIT_FILE));
}

}  // namespace
}  // namespace lanternox
