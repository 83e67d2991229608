/*
 * Exercises the sprite module's object-sprite pages, its sprite packs and its WAN file routes
 * inside a GTK test harness. The fixture writes a small demo ROM into a temporary config
 * directory, loads the modules and the project, and fills an ItemTree from the ROM and sprite
 * modules. Tests then build pages from tree entries with show() and answer the modal dialogs those
 * pages open with DialogDriver, ModalSteps or timers that fire while the dialog runs.
 * SpriteModulePacksTest reuses the same fixture unchanged. SpriteObjectConverterTest adds a
 * converter environment so that the object page takes the converter route instead of the plain WAN
 * file route.
 */
#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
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

#include "base/read_file.h"
#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "image/image.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/gfxcrunch/widget/gfxcrunch_dialog.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox/module/sprite/widget/object_main_page.h"
#include "lanternox/module/sprite/widget/object_page.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/sprconf/sprconf.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_handler.h"
#include "support/temp_config_dir.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using sprite::LxSpriteObjectMainPage;
using sprite::LxSpriteObjectPage;
using sprite::SpriteModule;

// Holds one loaded project per test together with the pages and the window that shows them;
// TearDown releases these members in a fixed order instead of leaving it to member destruction.
class SpriteObjectPagesTest : public test::GtkTest {
protected:
    // FALSE keeps any backend already set in the environment; the variable is set before the base
    // suite setup and the gtkmm internals are initialised.
    static void SetUpTestSuite() {
        // The file chooser keeps its state in GSettings: in memory here, not in the user's database.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    // Order matters here: the ROM file must exist before RomProject is built, settings must exist
    // before load_modules, and the project components are saved before modules load so that
    // TearDown can put them back.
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
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        // Object pages draw through this provider, and the draw test waits for its surfaces, so
        // the loader is set up before any page is shown.
        project->get_sprite_provider()->init_loader(Gdk::Screen::get_default());
        // dynamic_pointer_cast yields null if the "sprite" module is missing or of another type,
        // and the assertion then stops SetUp.
        module = std::dynamic_pointer_cast<SpriteModule>(project->get_module("sprite"));
        ASSERT_TRUE(module);
        // No converter: every route is the WAN file route.
        module->get_gfxcrunch().set_environment(
            {.data_dir = temp_config->path(), .search_path = "", .temp_root = temp_config->path()});
        // ROM items go into the tree before the sprite items, and the tree is finalised only after
        // both have been added.
        auto rom_module = rom::rom_module_of(*project);
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
    }
    // Hides the window first, then frees the pages and the window, then the module and the project
    // while the components they were loaded with are still in place; the temporary config, which
    // holds the ROM, is removed last.
    void TearDown() override {
        if (window) window->hide();
        main_page.reset();
        object_page.reset();
        window.reset();
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Linear search of the top-level rows; throws logic_error when the entry is absent, which
    // fails the calling test.
    ItemTreeEntryRef objects_row() const {
        for (const auto& row : tree.root()->children()) {
            if (row.entry().name == "Object Sprites") return row;
        }
        throw std::logic_error("No Object Sprites entry.");
    }
    // Names come back in tree order, which the listing test compares with the project's file
    // order.
    std::vector<std::string> object_names() const {
        std::vector<std::string> names;
        for (const auto& row : objects_row().children()) names.push_back(row.entry().name);
        return names;
    }

    // Builds the widget that the entry's view class would build, takes it as Page and puts it
    // alone in a fresh 520×360 window; process_pending lets it realise and draw before the page is
    // returned.
    template <typename Page>
    Page& show(const ItemTreeEntryRef& row, std::unique_ptr<Page>& holder) {
        const ItemTreeEntry entry = row.entry();
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        // holder owns the page; the window only contains it, which is why TearDown frees the pages
        // before the window.
        holder.reset(dynamic_cast<Page*>(view.release()));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(520, 360);
        window->add(*holder);
        window->show_all();
        test::process_pending();
        return *holder;
    }

    // Asks for a new object sprite named `name` through the root page; the text of the message it
    // showed.
    std::string add_object_sprite(LxSpriteObjectMainPage& page, const std::string& name) {
        Gtk::Dialog& input = page.input_dialog();
        auto* entry = test::find_child<Gtk::Entry>(input, "generic_input_dialog_entry");
        // Answers from a 20 ms timer that runs while on_btn_add_clicked is inside the dialog: it
        // returns true to keep polling until the dialog is mapped, then types the name, activates
        // the entry and returns false so that it answers only once.
        sigc::connection answer = Glib::signal_timeout().connect(
            [&input, entry, name] {
                if (!input.get_mapped()) return true;
                entry->set_text(name);
                entry->activate();  // the OK button is the default
                return false;
            },
            20);
        std::string message;
        // Records the text of whichever message box the add shows, whether that is success or
        // refusal.
        test::DialogDriver driver([&message](Gtk::MessageDialog& box) { message = box.property_text().get_value(); });
        page.on_btn_add_clicked();
        // Disconnected in case the dialog never mapped, so the timer cannot outlive the references
        // to input and entry it captured.
        answer.disconnect();
        EXPECT_TRUE(driver.saw_dialog()) << name;
        return message;
    }

    // Optional so that SetUp creates it for each test and TearDown can delete it at a chosen
    // point.
    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path rom_path;
    // The project components as they were before this test's modules loaded; TearDown restores
    // them.
    ProjectComponents saved_components;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<SpriteModule> module;
    ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxSpriteObjectPage> object_page;
    std::unique_ptr<LxSpriteObjectMainPage> main_page;
};

// Every WAN in GROUND is listed under "Object Sprites" in the same order as get_files_with_ext,
// including the damaged broken.wan. The root row carries item data 0, and each child carries its
// own file name.
TEST_F(SpriteObjectPagesTest, ObjectSpritesListEveryWanOfGround) {
    const ItemTreeEntry root = objects_row().entry();
    EXPECT_EQ(root.icon, "lanternox-e-object-symbolic");
    ASSERT_NE(root.view_class, nullptr);
    EXPECT_EQ(root.view_class->name(), "LxSpriteObjectMainPage");
    EXPECT_EQ(root.item_data, ItemData(0));

    const std::vector<std::string> expected = project->get_files_with_ext("wan", "GROUND");
    EXPECT_EQ(object_names(), expected);
    EXPECT_EQ(module->list_of_obj_sprites(), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "broken.wan"), expected.end());
    for (const auto& row : objects_row().children()) {
        const ItemTreeEntry entry = row.entry();
        EXPECT_EQ(entry.icon, "lanternox-e-object-symbolic");
        EXPECT_EQ(entry.view_class->name(), "LxSpriteObjectPage");
        EXPECT_EQ(entry.item_data, ItemData(entry.name));
    }
}

// Compares the page's drawing with the sprite's own rendering of animation 0, frame 0.
TEST_F(SpriteObjectPagesTest, AnObjectPageDrawsItsSpriteAtTwiceItsSize) {
    auto provider = project->get_sprite_provider();
    auto row_of = [&](const std::string& name) {
        for (const auto& row : objects_row().children()) {
            if (row.entry().name == name) return row;
        }
        throw std::logic_error("no row " + name);
    };

    LxSpriteObjectPage& page = show(row_of("crate.wan"), object_page);
    EXPECT_EQ(test::find_child<Gtk::Label>(page, "file_name")->get_text(), "crate.wan");
    auto* area = test::find_child<Gtk::DrawingArea>(page, "draw_sprite");
    const auto rendered =
        lanternox_files::FileType::WAN.deserialize(module->get_object_sprite_raw("crate.wan"))->render_animation_frame(0, 0, 0);
    const int width = rendered.image.width();
    const int height = rendered.image.height();
    // The provider hands out its loader surface until the sprite has loaded; iterate_until spins
    // the main loop until another surface appears.
    ASSERT_TRUE(test::iterate_until(
        [&] { return provider->get_for_object("crate").surface != provider->get_loader().surface; }));
    const auto loaded = provider->get_for_object("crate");
    ASSERT_EQ(loaded.width, width);
    ASSERT_EQ(loaded.height, height);

    // The surface is twice the sprite's size because the page draws every sprite pixel as a 2×2
    // block.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * 2, height * 2);
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(area->gobj()), context->cobj());
    surface->flush();
    const lximage::Image drawn = cairo_surface_to_image(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const lximage::Rgba want = rendered.image.get_rgba(x, y);
            // Only the diagonal samples of each block are checked; for example, sprite pixel (3,4)
            // is compared at (6,8) and at (7,9).
            for (auto [dx, dy] : {std::pair{0, 0}, {1, 1}}) {
                const lximage::Rgba got = drawn.get_rgba(x * 2 + dx, y * 2 + dy);
                // A transparent source pixel is checked by alpha alone, because in Cairo's
                // premultiplied ARGB32 its colour channels do not carry over.
                if (want.a == 0) {
                    ASSERT_EQ(got.a, 0) << x << "," << y;
                } else {
                    ASSERT_EQ(got, want) << x << "," << y;
                }
            }
        }
    }
    test::screenshot(*window, "sprite_object_crate");

    // A damaged sprite shows the error sprite.
    show(row_of("broken.wan"), object_page);
    ASSERT_TRUE(test::iterate_until([&] {
        return provider->get_for_object("broken").surface != provider->get_loader().surface;
    }));
    EXPECT_EQ(provider->get_for_object("broken").surface, provider->get_error().surface);
}

// Adds "Stone" through the root page, then checks that each bad name is refused with its own
// message and leaves no file and no new row.
TEST_F(SpriteObjectPagesTest, TheRootPageAddsObjectSpritesWithValidNames) {
    LxSpriteObjectMainPage& page = show(objects_row(), main_page);
    // New object sprites are given the contents of empty.wan, so that file has to deserialize for
    // the checks below to mean anything.
    const std::vector<uint8_t> empty = lxbase::read_file(data_dir() / "empty.wan");
    ASSERT_NO_THROW(lanternox_files::FileType::WAN.deserialize(empty)) << "empty.wan is a valid sprite";

    // The typed name is stored in lower case with ".wan" appended, so "Stone" becomes
    // GROUND/stone.wan, added at the end of the list.
    EXPECT_EQ(add_object_sprite(page, "Stone"), "Object sprite added successfully");
    EXPECT_TRUE(project->file_exists("GROUND/stone.wan"));
    EXPECT_EQ(project->open_file_manually("GROUND/stone.wan"), empty);
    EXPECT_EQ(object_names().back(), "stone.wan");
    EXPECT_EQ(module->list_of_obj_sprites().back(), "stone.wan");
    EXPECT_TRUE(project->has_modifications());
    // The new sprite is an object sprite like the others at once.
    EXPECT_EQ(module->get_object_sprite_raw("stone.wan"), empty);

    const std::vector<std::string> before = object_names();
    struct Refused {
        std::string name;
        std::string message;
    };
    const std::string length = "The length of the sprite name must be between 1-10 characters.";
    const std::string characters = "The sprite name may only contain the letters a-z, digits and \"_\".";
    // "abcdefghijk" has 11 characters against a limit of 10; "a/b" and ".." break the character
    // rule; "Crate" matches the existing crate.wan once lower-cased.
    for (const auto& c : {Refused{"abcdefghijk", length}, Refused{"", length}, Refused{"a/b", characters},
                          Refused{"..", characters}, Refused{"Crate", "A sprite with this name already exists."}}) {
        EXPECT_EQ(add_object_sprite(page, c.name), c.message) << c.name;
    }
    EXPECT_EQ(object_names(), before);
    EXPECT_FALSE(project->file_exists("GROUND/abcdefghijk.wan"));
    EXPECT_FALSE(project->file_exists("GROUND/a/b.wan"));
}

// Sets the monster and attack packs to 5 one-byte items and the ground pack to 3; the first count
// call pads ground with two empty items and warns once, and the second call finds equal packs and
// stays silent.
TEST_F(SpriteObjectPagesTest, UnequalPacksAreRepairedOnceWithEmptySprites) {
    using lanternox_files::BinPack;
    auto items = [](size_t count) {
        std::vector<std::vector<uint8_t>> made;
        // Item i holds the single byte i+1, so the three ground items are {1}, {2} and {3}.
        for (size_t i = 0; i < count; ++i) made.push_back({uint8_t(i + 1)});
        return BinPack(made);
    };
    module->get_monster_bin_ctx()->enter().get() = items(5);
    module->get_attack_bin_ctx()->enter().get() = items(5);
    module->get_ground_bin_ctx()->enter().get() = items(3);
    // The pack replacement alone leaves the project unmodified; only the repair marks it modified.
    ASSERT_FALSE(project->has_modifications());

    std::vector<std::string> messages;
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { messages.push_back(box.property_text().get_value()); });
        EXPECT_EQ(module->get_monster_sprite_count(), 5);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Error with sprite files: They don't have the same length. This will be corrected by adding empty "
              "sprites. You should re-import the last imported sprite.");
    EXPECT_EQ(module->get_ground_bin_ctx()->enter()->items(),
              (std::vector<std::vector<uint8_t>>{{1}, {2}, {3}, {}, {}}));
    EXPECT_EQ(module->get_monster_bin_ctx()->enter()->size(), 5u);
    EXPECT_TRUE(project->has_modifications());

    // The dialog would have run inside the call: none did.
    test::DialogDriver silent([](Gtk::MessageDialog&) {});
    EXPECT_EQ(module->get_monster_sprite_count(), 5);
    EXPECT_FALSE(silent.saw_dialog());
}

// write_wan_file appends ".wan" only when the path lacks it and returns the path it wrote, while
// read_wan_file reads the path exactly as given.
TEST_F(SpriteObjectPagesTest, TheWanRoutesAddTheExtensionOnlyWhenSaving) {
    lxtest::TempDir dir;
    const std::vector<uint8_t> sprite{1, 2, 3};
    EXPECT_EQ(SpriteModule::write_wan_file(dir.path() / "walk", sprite), dir.path() / "walk.wan");
    EXPECT_EQ(lxbase::read_file(dir.path() / "walk.wan"), sprite);
    EXPECT_FALSE(fs::exists(dir.path() / "walk"));
    EXPECT_EQ(SpriteModule::write_wan_file(dir.path() / "run.wan", sprite), dir.path() / "run.wan");

    std::ofstream(dir.path() / "walk", std::ios::binary) << "chosen";
    const std::vector<uint8_t> chosen{'c', 'h', 'o', 's', 'e', 'n'};
    EXPECT_EQ(SpriteModule::read_wan_file(dir.path() / "walk"), chosen);
}

// Saving torch.wan writes the ROM file and sets the modified column on its row and on the "Object
// Sprites" root only; a name with no row throws logic_error.
TEST_F(SpriteObjectPagesTest, SavingAnObjectSpriteWritesTheRomAndMarksItsEntry) {
    const std::vector<uint8_t> replacement = lxbase::read_file(data_dir() / "empty.wan");
    module->save_object_sprite("torch.wan", replacement);
    EXPECT_EQ(project->open_file_manually("GROUND/torch.wan"), replacement);
    for (const auto& row : objects_row().children()) {
        const bool marked = (*row.iter())[ItemTree::columns().modified];
        EXPECT_EQ(marked, row.entry().name == "torch.wan") << row.entry().name;
    }
    const bool root_marked = (*objects_row().iter())[ItemTree::columns().modified];
    EXPECT_TRUE(root_marked);
    EXPECT_THROW(module->save_object_sprite("nothing.wan", replacement), std::logic_error);
}

// Three inputs that are not usable sprites each end in an "Error importing the sprite." dialog,
// with no change to the sprite, no reload and no crash report even though reporting is allowed. A
// PNG then goes through "Import image" and becomes a 16×8 static sprite.
TEST_F(SpriteObjectPagesTest, TheObjectImportsStoreOnlySprites) {
    test::InstalledCrashClient reports;
    settings->set_allow_sentry(true);
    int reloads = 0;
    set_view_reloader([&reloads] { ++reloads; });
    lxtest::TempDir dir;
    // Writes the bytes into the temporary directory and returns the full path.
    auto write = [&dir](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dir.path() / name;
    };
    const std::vector<uint8_t> crate = module->get_object_sprite_raw("crate.wan");
    lximage::Image picture = lximage::Image::new_rgba(16, 8, {200, 30, 30, 255});
    // A blue line across x 0–7 of row 2 on a red 16×8 picture, so (3,2) must come back blue and
    // (12,5) red.
    for (int x = 0; x < 8; ++x) picture.set_rgba(x, 2, {10, 10, 240, 255});
    picture.save_png(dir.path() / "picture.png");
    const fs::path wrong[] = {dir.path() / "picture.png", write("empty.wan", {}),
                              write("cut.wan", {crate.begin(), crate.begin() + std::ptrdiff_t(crate.size() / 2)})};
    auto row_of = [&](const std::string& name) {
        for (const auto& row : objects_row().children()) {
            if (row.entry().name == name) return row;
        }
        throw std::logic_error("no row " + name);
    };
    LxSpriteObjectPage& page = show(row_of("torch.wan"), object_page);
    const std::vector<uint8_t> torch = module->get_object_sprite_raw("torch.wan");
    for (const fs::path& file : wrong) {
        SCOPED_TRACE(file.filename().string());
        std::string title;
        {
            // The first step picks the file in the chooser; the second matches any message box,
            // records its title and answers OK.
            test::ModalSteps steps({test::open_file(file),
                                    {[](Gtk::Window& shown) { return dynamic_cast<Gtk::MessageDialog*>(&shown) != nullptr; },
                                     [&title](Gtk::Window& shown) {
                                         title = shown.get_title();
                                         dynamic_cast<Gtk::Dialog&>(shown).response(Gtk::RESPONSE_OK);
                                         return true;
                                     }}});
            page.on_button_import_clicked();
        }
        EXPECT_EQ(title, "Error importing the sprite.");
    }
    // Compares against the bytes read before the failed imports to show that none of them stored
    // anything.
    EXPECT_EQ(module->get_object_sprite_raw("torch.wan"), torch);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(reports->captures.empty());

    // "Import image" turns a picture into a static sprite of the object.
    {
        test::ModalSteps steps({test::open_file(dir.path() / "picture.png")});
        page.on_importimage_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    const auto stored = lanternox_files::FileType::WAN.deserialize(module->get_object_sprite_raw("torch.wan"));
    const auto frame = stored->render_animation_frame(0, 0, 0);
    ASSERT_EQ(frame.image.width(), 16);
    ASSERT_EQ(frame.image.height(), 8);
    EXPECT_EQ(frame.image.get_rgba(3, 2), (lximage::Rgba{10, 10, 240, 255}));
    EXPECT_EQ(frame.image.get_rgba(12, 5), (lximage::Rgba{200, 30, 30, 255}));
    EXPECT_EQ(reloads, 1);
    // Cleared before the test returns, because the reloader captures the local counter by
    // reference.
    set_view_reloader(nullptr);
}

}  // namespace
}  // namespace lanternox

namespace lanternox {
namespace {

using sprite::SpriteModule;

// Reuses the object-page fixture unchanged for tests on the monster sprite packs.
class SpriteModulePacksTest : public SpriteObjectPagesTest {};

// The count must be above 1 because ids 0 and 1 are both read and written below.
TEST_F(SpriteModulePacksTest, PreparedSavesReplaceOrAppendAndKeepTheirForm) {
    const int64_t count = module->get_monster_sprite_count();
    ASSERT_GT(count, 1);
    using sprite::RAW;
    // Ground sprite 1 as it was before the saves below overwrite it; it is appended to the packs
    // afterwards.
    const std::vector<uint8_t> wan = module->get_monster_ground_sprite_chara(1, RAW);
    // The model form of monster sprite 0 must equal the deserialised raw bytes of the same sprite.
    EXPECT_EQ(*module->get_monster_monster_sprite_chara(0),
              *lanternox_files::FileType::WAN_CHARA.deserialize(
                  module->get_monster_monster_sprite_chara(0, RAW)))
        << "the model form reads the unpacked bytes";

    const std::vector<uint8_t> other = module->get_monster_ground_sprite_chara(0, RAW);
    // Stores ground sprite 0's bytes into slot 1 of all three packs, so each pack can be compared
    // with the same input.
    module->save_monster_ground_sprite(1, other);
    module->save_monster_monster_sprite(1, other);
    module->save_monster_attack_sprite(1, other);
    EXPECT_EQ(module->get_ground_bin_ctx()->enter()->get(1), other) << "ground sprites are stored plain";
    EXPECT_NE(module->get_monster_bin_ctx()->enter()->get(1), other) << "dungeon sprites are stored compressed";
    EXPECT_EQ(module->get_monster_monster_sprite_chara(1, RAW), other);
    EXPECT_EQ(module->get_monster_attack_sprite_chara(1, RAW), other);
    EXPECT_TRUE(project->has_modifications());

    // An id equal to the count appends to each pack; one past it is refused.
    module->save_monster_ground_sprite(count, wan);
    module->save_monster_monster_sprite(count, wan);
    module->save_monster_attack_sprite(count, wan);
    EXPECT_EQ(module->get_monster_sprite_count(), count + 1);
    EXPECT_EQ(module->get_monster_monster_sprite_chara(count, RAW), wan);
    EXPECT_ANY_THROW(module->save_monster_ground_sprite(count + 2, wan));
    EXPECT_EQ(module->get_ground_bin_ctx()->enter()->size(), size_t(count + 1));
}

// Id 3 maps indices 5 and 7 to their animation names; the record must appear both in the sprconf
// file and in the loaded ROM data's animation names.
TEST_F(SpriteModulePacksTest, UpdateSprconfRecordsTheNamesForLaterExports) {
    lanternox_files::Pmd2Sprite sprite{.id = 3, .indices = {{5, {5, {"Walk"}}}, {7, {7, {"Hurt", "Pain"}}}}};
    module->update_sprconf(sprite);
    EXPECT_EQ(project->open_sprconf()->sprites.at(3), sprite);
    EXPECT_EQ(project->load_rom_data()->animation_names.at(3), sprite);
    EXPECT_TRUE(project->has_modifications());
}

}  // namespace
}  // namespace lanternox

namespace lanternox {
namespace {

using sprite::LxSpriteObjectPage;

// Chooses `folder` in the next file chooser that shows (once it shows that folder) and accepts.
sigc::connection choose_folder_when_asked(const fs::path& folder) {
    // Polls every 20 ms and always returns true, so it keeps running until the caller disconnects
    // it. For the first mapped file chooser, it moves the chooser to `folder` once, then waits
    // until the chooser reports that folder before clicking the accept button. Clearing `asked`
    // afterwards lets a later chooser be handled the same way.
    return Glib::signal_timeout().connect(
        [folder, asked = false]() mutable {
            for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                // Skips windows that are not shown and windows that are not file chooser dialogs.
                if (!window->get_mapped() || !GTK_IS_FILE_CHOOSER_DIALOG(window->gobj())) continue;
                auto* chooser = GTK_FILE_CHOOSER(window->gobj());
                // The returned string is newly allocated or null, so it is compared and then freed
                // with g_free.
                gchar* current = gtk_file_chooser_get_current_folder(chooser);
                const bool there = current != nullptr && fs::path(current) == folder;
                g_free(current);
                if (!there) {
                    if (!asked) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
                    asked = true;
                    return true;
                }
                GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(window->gobj()), GTK_RESPONSE_ACCEPT);
                if (accept) gtk_button_clicked(GTK_BUTTON(accept));
                asked = false;
                return true;
            }
            return true;
        },
        20);
}

// Gives the converter an environment it reports as available, in a temporary tree with data, bin
// and runs directories, so that object pages take the converter route.
class SpriteObjectConverterTest : public SpriteObjectPagesTest {
protected:
    void SetUp() override {
        SpriteObjectPagesTest::SetUp();
        fs::create_directories(dir.path() / "data");
        fs::create_directories(dir.path() / "bin");
        fs::create_directories(dir.path() / "runs");
        // An empty file under the converter's binary name in its data directory.
        std::ofstream(dir.path() / "data" / gfxcrunch::GfxcrunchModule::GFXCRUNCH_BIN).flush();
        // Places an executable named wine in the directory that becomes the converter's search
        // path.
        fs::create_symlink(LX_GFXCRUNCH_STANDIN, dir.path() / "bin" / "wine");
        auto& converter = module->get_gfxcrunch();
        converter.set_environment({.data_dir = dir.path() / "data",
                                   .search_path = (dir.path() / "bin").string(),
                                   .temp_root = dir.path() / "runs"});
        // Each converter dialog closes itself on the next idle after it signals that it ended;
        // track_obj drops that idle slot if the dialog is destroyed first.
        converter.set_dialog_observer([](gfxcrunch::LxGfxcrunchDialog& dialog) {
            dialog.signal_ended().connect([&dialog] {
                Glib::signal_idle().connect_once(
                    sigc::track_obj([&dialog] { dialog.response(Gtk::RESPONSE_CLOSE); }, dialog));
            });
        });
        set_view_reloader([this] { ++reloads; });
    }
    // Clears the reloader and the dialog observer before the base teardown, because the reloader
    // captures this fixture.
    void TearDown() override {
        set_view_reloader(nullptr);
        module->get_gfxcrunch().set_dialog_observer(nullptr);
        SpriteObjectPagesTest::TearDown();
    }

    lxtest::TempDir dir;
    int reloads = 0;
};

// A sprite created and registered while the test runs is exported through the converter into a
// folder, replaced there by crate's bytes and imported back, after which exactly one view reload
// follows and the runs directory is left empty.
TEST_F(SpriteObjectConverterTest, ANewObjectSpriteGoesOutAndBackThroughTheConverterAtOnce) {
    ASSERT_TRUE(module->get_gfxcrunch().is_available());
    const std::vector<uint8_t> empty = lxbase::read_file(data_dir() / "empty.wan");
    project->create_file_manually("GROUND/abc.wan", empty);
    module->add_wan("abc.wan");
    // add_wan places the new sprite last among the object rows.
    LxSpriteObjectPage& page = show(objects_row().children().back(), object_page);
    EXPECT_NE(test::find_child<Gtk::Label>(page, "explanation_text")->get_text().find("gfxcrunch format"),
              std::string::npos);

    const fs::path folder = dir.path() / "abc export";
    fs::create_directories(folder);
    {
        sigc::connection chooser = choose_folder_when_asked(folder);
        page.on_export_clicked();
        chooser.disconnect();
    }
    ASSERT_TRUE(fs::exists(folder / "sprite.wan"));
    EXPECT_EQ(lxbase::read_file(folder / "sprite.wan"), empty);

    // The folder now holds another sprite: importing it replaces abc.wan and reloads the view.
    const std::vector<uint8_t> crate = module->get_object_sprite_raw("crate.wan");
    // The folder's sprite.wan now holds crate's bytes, so the import should store exactly those
    // bytes.
    std::ofstream(folder / "sprite.wan", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(crate.data()), std::streamsize(crate.size()));
    {
        // The import shows a message box before it finishes, and this driver dismisses it.
        test::DialogDriver hint([](Gtk::MessageDialog&) {});
        sigc::connection chooser = choose_folder_when_asked(folder);
        page.on_button_import_clicked();
        chooser.disconnect();
        EXPECT_TRUE(hint.saw_dialog());
    }
    EXPECT_EQ(project->open_file_manually("GROUND/abc.wan"), crate);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(fs::is_empty(dir.path() / "runs"));
}

}  // namespace
}  // namespace lanternox
