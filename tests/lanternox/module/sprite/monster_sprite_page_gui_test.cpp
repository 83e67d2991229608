/*
 * GUI tests for the monster sprite page and the sprite module's storage of monster sprites on the
 * small demo ROM. The fixture keeps GSettings in memory, loads settings and modules, and opens the
 * project through open_project. That helper also points the gfxcrunch environment at the temp dir
 * with an empty search path. The fixture reports main-window focus in SetUp and withdraws it in
 * TearDown. show() builds the editor with four callbacks that record modifications, assigned ids
 * and shadow-size writes, and places it in a window. Tests drive handlers and answer file choosers
 * and message boxes with ModalSteps or DialogDriver. They then check pack sizes, modified paths,
 * the recorded callbacks and rendered frames.
 */
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "image/image.h"
#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox/module/sprite/widget/monster_sprite_page.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/sprconf/sprconf.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_sheets.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/modal_steps.h"
#include "support/main_loop_marks.h"
#include "support/temp_config_dir.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lanternox_files::FileType::WAN_CHARA;
using lanternox_files::WanFile;
using sprite::LxSpriteMonsterSpritePage;
using sprite::SpriteModule;

// The eight import and export buttons that need a stored sprite. They are all sensitive for demo
// sprite 3 and all insensitive for an id one past the last sprite.
constexpr const char* EIGHT_BUTTONS[] = {"button_import", "export",        "import_ground",  "export_ground",
                                         "import_attack", "export_attack", "import_dungeon", "export_dungeon"};

// A whole sprite whose preview (group 0, animation 2) shows frame A (red, 1 tick) and B (blue,
// 3 ticks).
WanFile two_frame_sprite() {
    WanFile wan;
    // One opaque black 16-colour palette, where index 1 is red and index 2 is blue. Image 0 is all
    // index 1 and image 1 all index 2, each 4×4.
    wan.bpp = 4;
    std::vector<lximage::Rgba> colours(16, {0, 0, 0, 255});
    colours[1] = {255, 0, 0, 255};
    colours[2] = {0, 0, 255, 255};
    wan.palettes = {colours};
    wan.images = {{4, 4, std::vector<uint8_t>(16, 1)}, {4, 4, std::vector<uint8_t>(16, 2)}};
    // Meta frames 0 and 1 place images 0 and 1 at the same offset, and frames 0 and 1 hold one
    // meta frame each.
    wan.meta_frames = {{0, 0, -2, -4, false, false}, {1, 0, -2, -4, false, false}};
    wan.frames = {{{0}}, {{1}}};
    wan.anim_groups.resize(1);
    // All eight entries get the same two steps, {1, 0, ...} for A and {3, 1, ...} for B, so the
    // preview's animation 2 exists.
    for (int direction = 0; direction < 8; ++direction) {
        wan.anim_groups[0].animations.push_back({{{1, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}}});
    }
    return wan;
}

// The visible pixels of a rendered frame, placed relative to the sprite's origin.
std::map<std::pair<int, int>, std::tuple<uint8_t, uint8_t, uint8_t>> visible(const lanternox_files::WanRenderedFrame& frame) {
    // Transparent pixels are dropped and positions are taken relative to the origin. Two renders
    // therefore compare equal when their visible pixels match, even if their images differ in size
    // or padding.
    std::map<std::pair<int, int>, std::tuple<uint8_t, uint8_t, uint8_t>> out;
    for (int y = 0; y < frame.image.height(); ++y) {
        for (int x = 0; x < frame.image.width(); ++x) {
            const lximage::Rgba c = frame.image.get_rgba(x, y);
            if (c.a != 0) out[{x - frame.origin_x, y - frame.origin_y}] = {c.r, c.g, c.b};
        }
    }
    return out;
}

// A message box seen during a test: its text and title.
struct MessageSeen {
    std::string text, title;
};

// Matches any message dialog, records its text and title, and answers with `response`. `seen` is
// held by reference and must outlive the ModalSteps that use this step.
test::ModalSteps::Step answer_message(std::vector<MessageSeen>& seen, int response = Gtk::RESPONSE_OK) {
    return {[](Gtk::Window& window) { return dynamic_cast<Gtk::MessageDialog*>(&window) != nullptr; },
            [&seen, response](Gtk::Window& window) {
                auto& box = dynamic_cast<Gtk::MessageDialog&>(window);
                seen.push_back({box.property_text().get_value(), box.get_title()});
                box.response(response);
                return true;
            }};
}

class MonsterSpritePageTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        // Keeps GSettings writes in memory for the suite. FALSE leaves a value already in the
        // environment in place.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        open_project();
        // The page's ticks ask for redraws only while the main window has focus, as the preview
        // test shows.
        EventManager::instance().main_window_has_focus();
    }
    void TearDown() override {
        // Focus is withdrawn and the page closed before the module and project it was built from
        // are released.
        EventManager::instance().main_window_lost_focus();
        close_page();
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Also used to reopen the saved ROM; callers release the old module and project first.
    void open_project() {
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        module = std::dynamic_pointer_cast<SpriteModule>(project->get_module("sprite"));
        ASSERT_TRUE(module);
        // No converter: the parts travel as WAN files.
        module->get_gfxcrunch().set_environment(
            {.data_dir = temp_config->path(), .search_path = "", .temp_root = temp_config->path()});
    }

    // Closes any earlier page first. Every page gets the same four callbacks, which append to the
    // fixture's records, and a shadow getter that returns shadow_size.
    LxSpriteMonsterSpritePage& show(int64_t sprite_id) {
        close_page();
        auto widget = module->get_monster_sprite_editor(
            sprite_id, [this] { ++modified_calls; }, [this](int64_t id) { assigned.push_back(id); },
            [this] { return shadow_size; }, [this](int size) { shadow_set.push_back(size); });
        // Takes ownership from the returned widget. When the widget is not the page type, the
        // pointer is null and the EXPECT below fails.
        page.reset(dynamic_cast<LxSpriteMonsterSpritePage*>(widget.release()));
        EXPECT_TRUE(page);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 700);
        window->add(*page);
        window->show_all();
        // Lets pending main-loop work run before the test uses the shown page.
        lxtest::drain_main_loop();
        return *page;
    }
    void close_page() {
        // The window is hidden before the page is destroyed, and the page before the window.
        if (window) window->hide();
        page.reset();
        window.reset();
    }

    template <typename W>
    W& child(const char* id) {
        // Throws instead of returning null, so a wrong id fails at the lookup rather than at a
        // later use.
        auto* found = test::find_child<W>(*page, id);
        if (!found) throw std::logic_error(std::string("no child ") + id);
        return *found;
    }

    std::vector<size_t> pack_sizes() {
        // Sizes of the monster (dungeon), ground and attack packs, in that order.
        return {module->get_monster_bin_ctx()->enter()->size(), module->get_ground_bin_ctx()->enter()->size(),
                module->get_attack_bin_ctx()->enter()->size()};
    }

    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path rom_path;
    ProjectComponents saved_components;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<SpriteModule> module;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxSpriteMonsterSpritePage> page;
    // Counts calls of the page's modified callback.
    int modified_calls = 0;
    // Each sprite id the page assigned to the monster, in order.
    std::vector<int64_t> assigned;
    // Returned by the shadow-size getter; exports are expected to carry it.
    int shadow_size = 1;
    // Each shadow size the page wrote back.
    std::vector<int> shadow_set;
};

TEST_F(MonsterSpritePageTest, SavingAWholeSpriteAppendsAtTheCountAndRefusesPastIt) {
    const int64_t count = module->get_monster_sprite_count();
    const WanFile sprite = two_frame_sprite();
    // Saving at an id equal to the count appends to all three packs. For count 10 each pack then
    // holds 11 items, and all three files are marked modified.
    module->save_monster_sprite(count, sprite);
    EXPECT_EQ(pack_sizes(), std::vector<size_t>(3, size_t(count + 1)));
    for (const char* path : {lanternox_files::MONSTER_BIN, sprite::GROUND_BIN, sprite::ATTACK_BIN}) {
        EXPECT_TRUE(project->is_modified(path)) << path;
    }
    // The three stored parts, merged back into one sprite, render step 1 of group 0's animation 2
    // exactly as the original does.
    const auto merged = WAN_CHARA.merge_wan(*module->get_monster_monster_sprite_chara(count),
                                            *module->get_monster_ground_sprite_chara(count),
                                            *module->get_monster_attack_sprite_chara(count));
    EXPECT_EQ(merged->render_animation_frame(0, 2, 1).image, sprite.render_animation_frame(0, 2, 1).image);

    const std::vector<uint8_t> stored = module->get_monster_ground_sprite_chara(count, sprite::RAW);
    try {
        // count + 2 lies beyond the new end, at count + 1. The refusal must leave the pack sizes
        // and the stored ground item as they were.
        module->save_monster_sprite(count + 2, sprite);
        FAIL() << "stored past the end";
    } catch (const lanternox_files::UserValueError& error) {
        EXPECT_STREQ(error.what(),
                     "The sprite ID currently configured for this Pokémon is invalid. Choose the option to add a new "
                     "sprite instead or correct the Pokémon's sprite ID.");
    }
    EXPECT_EQ(pack_sizes(), std::vector<size_t>(3, size_t(count + 1)));
    EXPECT_EQ(module->get_monster_ground_sprite_chara(count, sprite::RAW), stored);
}

TEST_F(MonsterSpritePageTest, NegativeIdsGetALabel) {
    // A negative id gives a plain label instead of a page, and none of the callbacks are needed.
    auto widget = module->get_monster_sprite_editor(-1, {}, {}, {}, {});
    auto* label = dynamic_cast<Gtk::Label*>(widget.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "Invalid Sprite ID.");
}

// The colour the preview paints at the middle of its first frame.
lximage::Rgba drawn_colour(LxSpriteMonsterSpritePage& page) {
    // Draws one preview frame into a 64×64 ARGB32 surface and reads the pixel at (8, 8), which
    // lies 8 rows and 8 four-byte pixels into the data. ARGB32 is native-endian, so on a
    // little-endian host the bytes run B, G, R, A, hence the order 2, 1, 0, 3.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 64, 64);
    auto context = Cairo::Context::create(surface);
    page.on_draw_sprite_draw(context);
    surface->flush();
    const unsigned char* pixel = surface->get_data() + 8 * surface->get_stride() + 8 * 4;
    return {pixel[2], pixel[1], pixel[0], pixel[3]};
}

TEST_F(MonsterSpritePageTest, ThePreviewShowsEachFrameUntilTheCounterPassesItsDuration) {
    // Sprite 0 is replaced with the two-frame sprite, so the preview's colours are known.
    module->save_monster_sprite(0, two_frame_sprite());
    {
        // A page outside any window: only these draws and ticks move its counters.
        std::unique_ptr<Gtk::Widget> widget = module->get_monster_sprite_editor(0, {}, {}, {}, {});
        auto& unshown = dynamic_cast<LxSpriteMonsterSpritePage&>(*widget);
        ASSERT_EQ(unshown.preview_frames().size(), 2u);
        const lximage::Rgba A{255, 0, 0, 255}, B{0, 0, 255, 255};
        // One draw after each tick (the first one before any).
        std::vector<lximage::Rgba> drawn;
        for (int i = 0; i < 7; ++i) {
            if (i > 0) {
                // Each tick reports true while drawing goes on.
                EXPECT_TRUE(unshown.tick());
            }
            drawn.push_back(drawn_colour(unshown));
        }
        EXPECT_EQ(drawn, (std::vector<lximage::Rgba>{A, A, B, B, A, B, B}));
        // Once drawing stops, the sampled pixel is transparent and tick() returns false.
        unshown.stop_sprite_drawing();
        EXPECT_EQ(drawn_colour(unshown).a, 0) << "nothing is drawn once drawing stopped";
        EXPECT_FALSE(unshown.tick());
    }
    LxSpriteMonsterSpritePage& shown = show(0);
    auto& area = child<Gtk::DrawingArea>("draw_sprite");
    // Whether a redraw of the preview is pending; takes it back, so it does not happen.
    auto redraw_asked = [&area] {
        // gdk_window_get_update_area hands the pending invalid region to the caller and clears it
        // from the window, so calling this consumes the redraw. The region is destroyed here.
        cairo_region_t* asked = gdk_window_get_update_area(area.get_window()->gobj());
        if (asked == nullptr) return false;
        cairo_region_destroy(asked);
        return true;
    };

    // Unfocused, ticks ask for no redraw while the counter grows. A redraw asked for before the
    // focus left (the window's first paint, or a tick's) may still be pending: it is done first.
    EventManager::instance().main_window_lost_focus();
    // Lets any paint asked for before the focus left finish first, so that only the ticks below
    // can leave a redraw pending.
    ASSERT_TRUE(test::wait_until_drawn(*window));
    const int before = shown.counter().frames();
    // Five unfocused ticks: the counter still grows by at least five, but no redraw is pending.
    for (int i = 0; i < 5; ++i) shown.tick();
    EXPECT_FALSE(redraw_asked());
    EXPECT_GE(shown.counter().frames(), before + 5);
    EventManager::instance().main_window_has_focus();
    // With focus back, one tick is enough to leave a redraw pending.
    shown.tick();
    EXPECT_TRUE(redraw_asked());

    // Once the drawing area has left its parent, the timer ends.
    area.reference();
    area.get_parent()->remove(area);
    EXPECT_FALSE(shown.tick());
    area.unreference();
}

TEST_F(MonsterSpritePageTest, TheDemoSpriteAnimatesInAWindow) {
    LxSpriteMonsterSpritePage& shown = show(3);
    // Sprite 3 is drawn at once, with a four-step preview, and all eight buttons are sensitive.
    EXPECT_TRUE(shown.is_drawing());
    ASSERT_EQ(shown.preview_frames().size(), 4u);  // the walk facing right
    for (const char* id : EIGHT_BUTTONS) EXPECT_TRUE(child<Gtk::Button>(id).get_sensitive()) << id;
    auto& area = child<Gtk::DrawingArea>("draw_sprite");
    ASSERT_TRUE(test::wait_until_drawn(*window));
    const test::Screenshot first = test::capture(area);
    ASSERT_FALSE(first.empty());
    // The page's own timer moves the preview on; the display shows it after the next paint.
    const bool changed = test::iterate_until([&] { return !test::capture(area).same_pixels(first); }, 10.0);
    EXPECT_TRUE(changed);
    // For looking at the page: the preview shows the sprite, not an empty area.
    EXPECT_GT(test::screenshot(*window, "monster_sprite_page").part(area).colours(), 1u);
}

TEST_F(MonsterSpritePageTest, AnIdPastTheLastSpriteDisablesTheEightButtons) {
    auto monsters = std::dynamic_pointer_cast<monster::MonsterModule>(project->get_module("monster"));
    ASSERT_TRUE(monsters);
    const int64_t count = module->get_monster_sprite_count();
    // The demo's monster that points one past the last sprite.
    std::optional<size_t> md_index;
    // Searches the monster data for an entry whose sprite index equals the count, one past the
    // last stored sprite.
    for (size_t i = 0; i < monsters->monster_md->size() && !md_index; ++i) {
        if (monsters->get_sprite_idx(i) == count) md_index = i;
    }
    ASSERT_TRUE(md_index);
    std::unique_ptr<Gtk::Widget> view = monsters->get_sprite_view(count, *md_index);
    auto* found = dynamic_cast<LxSpriteMonsterSpritePage*>(view.get());
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->is_drawing());  // no sprite to preview
    // Without a sprite, all eight buttons are insensitive and only adding a new sprite stays
    // possible.
    for (const char* id : EIGHT_BUTTONS) EXPECT_FALSE(test::find_child<Gtk::Button>(*found, id)->get_sensitive()) << id;
    EXPECT_TRUE(test::find_child<Gtk::Button>(*found, "import_new")->get_sensitive());
}

TEST_F(MonsterSpritePageTest, ZipSheetsExportedAndImportedAsANewSprite) {
    lxtest::TempDir dir;
    LxSpriteMonsterSpritePage& shown = show(3);
    // With the zip box checked, the export chooser suggests "spritesheet.zip".
    child<Gtk::CheckButton>("import_export_zip").set_active(true);
    EXPECT_EQ(shown.export_chooser_options().name, "spritesheet.zip");

    std::vector<MessageSeen> seen;
    std::string suggested;
    {
        // The first step only reads the name the file chooser suggests; save_as then picks the
        // file in `dir`.
        test::ModalSteps steps({{[](Gtk::Window& shown_window) { return GTK_IS_FILE_CHOOSER_DIALOG(shown_window.gobj()); },
                                 [&suggested](Gtk::Window& chooser) {
                                     gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser.gobj()));
                                     suggested = name ? name : "";
                                     g_free(name);
                                     return true;
                                 }},
                                test::save_as(dir.path(), "spritesheet.zip")});
        // The save step never counts as done, so the message after it is answered apart.
        test::DialogDriver success([&seen](Gtk::MessageDialog& box) {
            seen.push_back({box.property_text().get_value(), box.get_title()});
        });
        shown.on_export_clicked();
    }
    EXPECT_EQ(suggested, "spritesheet.zip");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "The spritesheet was successfully exported.");
    EXPECT_EQ(seen[0].title, "Success!");
    const fs::path zip = dir.path() / "spritesheet.zip";
    ASSERT_TRUE(fs::exists(zip));
    // The exported AnimData carries the shadow size the page's getter returned.
    EXPECT_EQ(lanternox_files::read_anim_data_of_zip(zip).shadow_size, shadow_size);

    const int64_t count = module->get_monster_sprite_count();
    seen.clear();
    {
        // Import-new shows an explanation box, then the file chooser, then a result box. Each of
        // the three is answered in turn.
        test::ModalSteps steps({answer_message(seen), test::open_file(zip), answer_message(seen)});
        shown.on_import_new_clicked();
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Lanternox");
    EXPECT_NE(seen[0].text.find("To import select the archive that contains the spritesheets."), std::string::npos);
    EXPECT_EQ(seen[1].text, "The spritesheet was successfully imported.");
    // The new sprite takes the old count as its id. It is reported once to the assign, shadow-size
    // and modified callbacks.
    EXPECT_EQ(module->get_monster_sprite_count(), count + 1);
    EXPECT_EQ(assigned, std::vector<int64_t>{count});
    EXPECT_EQ(shadow_set, std::vector<int>{shadow_size});
    EXPECT_EQ(modified_calls, 1);
    // The new sprite looks like the exported one.
    for (size_t step = 0; step < 4; ++step) {
        EXPECT_EQ(visible(module->get_monster_monster_sprite_chara(count)->render_animation_frame(0, 2, step)),
                  visible(module->get_monster_monster_sprite_chara(3)->render_animation_frame(0, 2, step)));
    }
}

TEST_F(MonsterSpritePageTest, AFailedImportChangesNothing) {
    lxtest::TempDir dir;
    LxSpriteMonsterSpritePage& shown = show(3);
    {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen)});
        ASSERT_TRUE(shown.export_sheets_to(dir.path()));
    }
    std::string xml = lxbase::read_text_file(dir.path() / "AnimData.xml");
    // Erases from the start of "<ShadowSize>" through the end of "</ShadowSize>", where 13 is that
    // closing tag's length. A start at s and a close at e remove e + 13 − s characters.
    xml.erase(xml.find("<ShadowSize>"), xml.find("</ShadowSize>") + 13 - xml.find("<ShadowSize>"));
    std::ofstream(dir.path() / "AnimData.xml", std::ios::trunc) << xml;

    const std::vector<size_t> sizes = pack_sizes();
    const std::vector<std::string> modified = project->get_modified_paths();
    // The broken folder is imported both into sprite 3 and as a new id at the count. Each attempt
    // shows one error box and never calls the callback.
    for (int64_t id : {int64_t{3}, module->get_monster_sprite_count()}) {
        std::vector<MessageSeen> seen;
        bool called = false;
        {
            test::ModalSteps steps({answer_message(seen)});
            EXPECT_FALSE(shown.import_sheets_from(dir.path(), id, [&called] { called = true; }));
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Error importing the spritesheet.");
        EXPECT_FALSE(called);
    }
    // Nothing moved: pack sizes, modified paths, callback records and the empty sprconf list are
    // as before.
    EXPECT_EQ(pack_sizes(), sizes);
    EXPECT_EQ(project->get_modified_paths(), modified);
    EXPECT_TRUE(shadow_set.empty());
    EXPECT_EQ(modified_calls, 0);
    EXPECT_TRUE(project->open_sprconf()->sprites.empty());
}

TEST_F(MonsterSpritePageTest, ImportedNamesSurviveSavingAndReopening) {
    lxtest::TempDir dir;
    {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen)});
        show(3).export_sheets_to(dir.path());
    }
    // Sprite 3 has no names of its own: the export used sprite 0's.
    const auto sprite0 = project->load_rom_data()->animation_names.at(0);
    EXPECT_EQ(lanternox_files::read_anim_data_of_folder(dir.path()).indices.at(0).names,
              sprite0.indices.at(0).names);
    std::string xml = lxbase::read_text_file(dir.path() / "AnimData.xml");
    const std::string old_name = sprite0.indices.at(0).names.at(0);
    // Replaces the name between ">" and "<" and searches again from the start, until no occurrence
    // is left.
    for (size_t at; (at = xml.find(">" + old_name + "<")) != std::string::npos;) xml.replace(at + 1, old_name.size(), "Stroll");
    std::ofstream(dir.path() / "AnimData.xml", std::ios::trunc) << xml;
    // The sheet file is renamed to match, so the folder stays consistent for the import.
    fs::rename(dir.path() / (old_name + "-Anim.png"), dir.path() / "Stroll-Anim.png");
    {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen)});
        ASSERT_TRUE(page->import_sheets_from(dir.path(), 3, {}));
    }
    // The page is closed before saving, so the next show() builds from the reopened project.
    close_page();
    for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
    project->save_as_is();
    // Module and project are released before open_project replaces them from the saved file.
    module.reset();
    project.reset();
    open_project();

    lxtest::TempDir again;
    {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen)});
        ASSERT_TRUE(show(3).export_sheets_to(again.path()));
    }
    const auto names = lanternox_files::read_anim_data_of_folder(again.path()).indices;
    // After saving and reopening, sprite 3 exports the imported name and its renamed sheet.
    EXPECT_EQ(names.at(0).names, std::vector<std::string>{"Stroll"});
    EXPECT_TRUE(fs::exists(again.path() / "Stroll-Anim.png"));
    // Another sprite still falls back to sprite 0's names.
    lxtest::TempDir other;
    {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen)});
        ASSERT_TRUE(show(4).export_sheets_to(other.path()));
    }
    EXPECT_EQ(lanternox_files::read_anim_data_of_folder(other.path()).indices.at(0).names,
              sprite0.indices.at(0).names);
}


// The packs' item `id`, as stored: dungeon, ground, attack.
std::vector<std::vector<uint8_t>> stored_items(SpriteModule& sprites, size_t id) {
    // Raw stored items at `id`, in pack order: dungeon (monster bin), ground, attack.
    return {sprites.get_monster_bin_ctx()->enter()->get(id), sprites.get_ground_bin_ctx()->enter()->get(id),
            sprites.get_attack_bin_ctx()->enter()->get(id)};
}

void write_bytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    // An empty vector leaves an empty file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(MonsterSpritePageTest, APartImportStoresOnlyACharacterSprite) {
    // A report client is installed and reports are allowed, so any report the failed imports
    // offered would show up in captures.
    test::InstalledCrashClient reports;
    settings->set_allow_sentry(true);
    int reloads = 0;
    set_view_reloader([&reloads] { ++reloads; });
    lxtest::TempDir dir;
    const std::vector<uint8_t> ground = module->get_monster_ground_sprite_chara(3, sprite::RAW);
    // Three files that are not sprites: a PNG, an empty file, and the first half of sprite 3's
    // ground item.
    lximage::Image::new_rgba(8, 8).save_png(dir.path() / "picture.png");
    write_bytes(dir.path() / "empty.wan", {});
    write_bytes(dir.path() / "cut.wan", {ground.begin(), ground.begin() + std::ptrdiff_t(ground.size() / 2)});
    show(3);
    const auto before = stored_items(*module, 3);
    const char* buttons[] = {"import_dungeon", "import_ground", "import_attack"};
    // Each button with each wrong file: the chooser picks the file, and exactly one error box
    // follows.
    for (const char* button : buttons) {
        for (const char* file : {"picture.png", "empty.wan", "cut.wan"}) {
            SCOPED_TRACE(std::string(button) + " " + file);
            std::vector<MessageSeen> seen;
            {
                test::ModalSteps steps({test::open_file(dir.path() / file), answer_message(seen)});
                child<Gtk::Button>(button).clicked();
            }
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].title, "Error importing the sprite.");
        }
    }
    // No pack item, modified path, callback or view reload comes from any wrong file.
    EXPECT_EQ(stored_items(*module, 3), before);
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_EQ(modified_calls, 0);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(reports->captures.empty()) << "a wrong file is the user's, never offered for a report";

    // A character sprite goes in through each button, into its own pack only.
    const std::vector<uint8_t> attack4 = module->get_monster_attack_sprite_chara(4, sprite::RAW);
    write_bytes(dir.path() / "good.wan", attack4);
    for (const char* button : buttons) {
        std::vector<MessageSeen> seen;
        {
            test::ModalSteps steps({test::open_file(dir.path() / "good.wan")});
            child<Gtk::Button>(button).clicked();
        }
        EXPECT_TRUE(seen.empty()) << button;
    }
    // After the three imports, each pack holds that file for sprite 3. The ground pack holds the
    // bytes unchanged, and every import calls the modified callback and the reloader once.
    EXPECT_EQ(module->get_monster_monster_sprite_chara(3, sprite::RAW), attack4);
    EXPECT_EQ(module->get_ground_bin_ctx()->enter()->get(3), attack4) << "ground sprites are stored plain";
    EXPECT_EQ(module->get_monster_attack_sprite_chara(3, sprite::RAW), attack4);
    EXPECT_EQ(modified_calls, 3);
    EXPECT_EQ(reloads, 3);
    // Cleared because the reloader refers to the local `reloads`.
    set_view_reloader(nullptr);
}

TEST_F(MonsterSpritePageTest, ANewSpriteIdStopsAtTheLargestASpriteIndexHolds) {
    lxtest::TempDir dir;
    LxSpriteMonsterSpritePage& shown = show(3);
    child<Gtk::CheckButton>("import_export_zip").set_active(true);
    const fs::path zip = dir.path() / "spritesheet.zip";
    {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen)});
        ASSERT_TRUE(shown.export_sheets_to(zip));
    }
    // Empty items stand in for the sprites of a ROM that has as many as a sprite index can name.
    for (const auto& ctx : {module->get_monster_bin_ctx(), module->get_ground_bin_ctx(), module->get_attack_bin_ctx()}) {
        // Pads each pack with empty items up to MAX_SPRITE_ID. The count then reads 32767, which
        // is the id the next import receives.
        auto pack = ctx->enter();
        while (pack->size() < size_t(sprite::MAX_SPRITE_ID)) pack->append({});
    }
    ASSERT_EQ(module->get_monster_sprite_count(), 32767);

    auto import_new = [&] {
        std::vector<MessageSeen> seen;
        test::ModalSteps steps({answer_message(seen), test::open_file(zip), answer_message(seen)});
        shown.on_import_new_clicked();
        return seen;
    };
    auto seen = import_new();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "The spritesheet was successfully imported.");
    // The first import takes id 32767 and each pack grows to 32768 items.
    EXPECT_EQ(assigned, std::vector<int64_t>{32767});
    EXPECT_EQ(pack_sizes(), std::vector<size_t>(3, 32768));

    // One more would get an id that no sprite index can hold.
    seen = import_new();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Error importing the spritesheet.");
    EXPECT_EQ(seen[1].text,
              "The sprite ID currently configured for this Pokémon is invalid. Choose the option to add a new sprite "
              "instead or correct the Pokémon's sprite ID.");
    EXPECT_EQ(assigned, std::vector<int64_t>{32767});
    EXPECT_EQ(pack_sizes(), std::vector<size_t>(3, 32768));
}

}  // namespace
}  // namespace lanternox
