/*
 * Tests the backgrounds module and its page: the tree lists each bgp file, the page paints the
 * model's picture, and export and import through the menus and dialogs bring the picture out and
 * back. It also checks that refused imports leave the picture alone, and that presence and
 * debugging info name the shown file. BgpPageTest builds the demo project with a BgpModule, shows
 * the page of a tree row and renders its drawing area offscreen so pixels can be compared with the
 * model. ModalSteps scripts the dialogs a menu item runs, and DialogDriver catches message boxes.
 * Every test writes its PNGs into the temporary config directory held in `dir`.
 */
#include "lanternox/module/bgp/widget/bgp_page.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "image/image.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/discord/presence_texts.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/bgp/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/bgp/bgp.h"
#include "lanternox/support/modal_steps.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using bgp::BgpModule;
using bgp::LxBgpBgpPage;
using lanternox_files::Bgp;

namespace fs = std::filesystem;

using test::answer;
using test::find_child;
using test::ModalSteps;
using test::save_as;

// Fixture giving each test a fresh demo project, a row lookup for the Backgrounds folder and its
// files, and an offscreen render of the shown page.
class BgpPageTest : public test::DemoProjectTest<BgpModule> {
protected:
    BgpPageTest() : DemoProjectTest("bgp") {}
    // Before the fixture's tree store is made.
    static void SetUpTestSuite() {
        // The file chooser keeps its state in GSettings: in memory here, not in the user's database.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        DemoProjectTest::SetUpTestSuite();
    }
    // The base SetUp comes first because `module` and `temp_config` are only ready after it; the
    // demo ROM must hold at least one bgp for any page test to run.
    void SetUp() override {
        DemoProjectTest::SetUp();
        dir = temp_config->path();
        ASSERT_FALSE(module->list_of_bgps().empty());
    }
    // The tessellar opener hook set by a test is cleared before the base teardown, so a recording
    // lambda that captures a dead local cannot reach a later test.
    void TearDown() override {
        set_tessellar_dialog_opener(nullptr);
        DemoProjectTest::TearDown();
    }

    // The page of a tree entry, built through its view class as the main window builds it.
    LxBgpBgpPage& show_page(size_t index) {
        return DemoProjectTest::show_page<LxBgpBgpPage>(file_row(index), 420, 320);
    }

    ItemTreeEntryRef backgrounds_row() const { return top_row("Backgrounds"); }
    // children().at() throws std::out_of_range for an index past the folder's files instead of
    // returning a bad row.
    ItemTreeEntryRef file_row(size_t index) const { return backgrounds_row().children().at(index); }

    // What the page's drawing area paints.
    lximage::Image drawn() const {
        // Paints the area into a 256x192 ARGB surface through the GTK draw path; flush() finishes
        // Cairo's pending drawing before the pixels are turned into an image.
        auto* area = find_child<Gtk::DrawingArea>(*page, "draw_area");
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 256, 192);
        auto context = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(area->gobj()), context->cobj());
        surface->flush();
        return cairo_surface_to_image(surface);
    }

    // Temporary config directory from the base fixture; exported, changed and broken PNGs are
    // written here.
    fs::path dir;
};

// The same picture with the colour of one pixel moved within its palette row, so every tile
// still keeps to one palette.
lximage::Image changed_picture(const lximage::Image& picture) {
    lximage::Image changed = picture;
    const uint8_t index = changed.get_index(3, 3);
    // The high nibble (palette row) is kept, and the low nibble maps through (n % 15) + 1, which
    // always gives a different value from 1 to 15. For example, 0x2f becomes 0x21 and 0x20 becomes
    // 0x21, so the picture always changes.
    changed.set_index(3, 3, static_cast<uint8_t>((index & 0xf0) | (((index & 0x0f) % 15) + 1)));
    return changed;
}

// Checks the folder row and its status page, then that each file row matches the module's list by
// name, label, icon, view class and index.
TEST_F(BgpPageTest, BackgroundsListsEveryBgpByRomPath) {
    const ItemTreeEntry folder = backgrounds_row().entry();
    EXPECT_EQ(folder.icon, "lanternox-e-bgp-symbolic");
    EXPECT_EQ(folder.module, module.get());
    ASSERT_NE(folder.view_class, nullptr);
    EXPECT_EQ(folder.view_class->name(), "LxStatusPage");
    auto status = folder.item_data.record<LxStatusPageData>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->icon_name, "lanternox-illust-background");
    EXPECT_EQ(status->title, "Backgrounds");
    EXPECT_EQ(status->description, "This section lets you edit static backgrounds used in various places of the game.");

    // Every file of that extension, wherever it lies, in the ROM's order.
    const std::vector<std::string> expected = project->get_files_with_ext("bgp");
    EXPECT_EQ(module->list_of_bgps(), expected);
    bool back = false, top = false;
    for (const auto& path : expected) {
        back |= path.starts_with("BACK/");
        top |= path.starts_with("TOP/");
    }
    EXPECT_TRUE(back && top) << "the demo ROM keeps pictures in two folders";

    ASSERT_EQ(backgrounds_row().children().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ItemTreeEntry entry = file_row(i).entry();
        EXPECT_EQ(entry.name, expected[i]);
        EXPECT_EQ(label(file_row(i)), expected[i]);
        EXPECT_EQ(entry.icon, "lanternox-e-bgp-symbolic");
        ASSERT_NE(entry.view_class, nullptr);
        EXPECT_EQ(entry.view_class->name(), "LxBgpBgpPage");
        // The row's item data is its position in list_of_bgps, which is how the page later finds
        // its model through get_bgp.
        EXPECT_EQ(entry.item_data, ItemData(i));
    }
    // The project's cache hands out one model per file.
    EXPECT_EQ(module->get_bgp(1), module->get_bgp(1));
    EXPECT_NE(module->get_bgp(0), module->get_bgp(1));
    EXPECT_THROW(module->get_bgp(static_cast<int64_t>(expected.size())), std::out_of_range);
    // Listing files and fetching models must not mark the project as modified.
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(BgpPageTest, ShowsThePictureAndExportsAndImportsItThroughTheMenus) {
    LxBgpBgpPage& shown = show_page(1);
    auto bgp = module->get_bgp(1);
    const Bgp original = *bgp;
    EXPECT_EQ(drawn(), original.to_image().to_rgba());
    test::screenshot(*window, "bgp_page");

    // Export: the page's dialog, then the save chooser; ".png" is added.
    {
        // The page's export dialog is answered OK and the save chooser is given a name without an
        // extension; steps run in the order listed.
        ModalSteps steps({answer(shown.export_dialog(), Gtk::RESPONSE_OK), save_as(dir, "picture")});
        find_child<Gtk::MenuItem>(shown, "men_bg_export")->activate();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    ASSERT_TRUE(fs::exists(dir / "picture.png"));
    // The PNG holds the indexed image, so it is compared with to_image() and not with the RGBA
    // rendering.
    EXPECT_EQ(lximage::Image::read_png_file(dir / "picture.png"), original.to_image());
    EXPECT_FALSE(shown.export_dialog().get_visible());
    EXPECT_FALSE(project->has_modifications());

    // A changed picture is taken in, drawn and marked, up to the root.
    const lximage::Image changed = changed_picture(original.to_image());
    changed.save_png(dir / "changed.png");
    auto* chooser = find_child<Gtk::FileChooserButton>(shown.import_dialog(), "bg_import_file");
    ASSERT_NE(chooser, nullptr);
    // The OK answer first sets the chooser's file, so the page reads the import path from the
    // chooser when the response arrives.
    auto import_through_menu = [&](const fs::path& file) {
        ModalSteps steps({answer(shown.import_dialog(), Gtk::RESPONSE_OK,
                                 [&] { ASSERT_TRUE(chooser->set_filename(file.string())); })});
        find_child<Gtk::MenuItem>(shown, "men_bg_import")->activate();
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_FALSE(shown.import_dialog().get_visible());
    };
    import_through_menu(dir / "changed.png");
    EXPECT_EQ(bgp->to_image(), changed);
    EXPECT_EQ(drawn(), changed.to_rgba());
    EXPECT_TRUE(project->has_modifications());
    // A leading "*" marks a modified row; it spreads to the Backgrounds folder but not to sibling
    // files.
    EXPECT_EQ(label(file_row(1)), "*" + module->list_of_bgps()[1]);
    EXPECT_EQ(label(backgrounds_row()), "*Backgrounds");
    EXPECT_EQ(label(file_row(0)), module->list_of_bgps()[0]);

    // The exported file brings the picture and palettes back. (The tile list is rebuilt from the
    // picture: tiles nothing shows, and the order of the file's own, are not in a PNG.)
    import_through_menu(dir / "picture.png");
    // Only the picture and palettes are compared, because the tile list after import comes from
    // the picture and can differ from the original file's.
    EXPECT_EQ(bgp->to_image(), original.to_image());
    EXPECT_EQ(bgp->palettes, original.palettes);
    EXPECT_EQ(drawn(), original.to_image().to_rgba());
    // From then on, export and import change nothing at all.
    const Bgp imported = *bgp;
    shown.export_to((dir / "again").string());
    import_through_menu(dir / "again.png");
    EXPECT_EQ(*bgp, imported);
}

TEST_F(BgpPageTest, RefusedImportsShowWhyAndKeepThePicture) {
    LxBgpBgpPage& shown = show_page(0);
    auto bgp = module->get_bgp(0);
    const Bgp original = *bgp;

    // Tile (0, 0) uses 17 colours, which no palette of 16 holds.
    lximage::Image seventeen = original.to_image();
    // Indices 0 to 16 go to pixels (0,0)...(7,0), (0,1)...(7,1) and then i = 16 at (0,2), all
    // inside the 8x8 tile at the origin.
    for (int i = 0; i < 17; ++i) seventeen.set_index(i % 8, i / 8, static_cast<uint8_t>(i));
    seventeen.save_png(dir / "seventeen.png");
    std::ofstream(dir / "not.png") << "no picture";
    // A 64x64 indexed image with 256 palette entries is valid PNG data but of the wrong size.
    lximage::Image::new_indexed(64, 64, std::vector<lximage::Rgba>(256)).save_png(dir / "small.png");

    struct Case {
        const char* name;
        fs::path file;
    };
    const Case cases[] = {
        {"a tile of 17 colours", dir / "seventeen.png"},
        {"no PNG", dir / "not.png"},
        {"another size", dir / "small.png"},
        {"a missing file", dir / "missing.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title;
        // The driver records the message box's title; each case expects exactly one error box and
        // an untouched model and drawing.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { title = box.get_title(); });
        shown.import_from(c.file);
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_EQ(title, "Error importing the image.");
        EXPECT_EQ(*bgp, original);
        EXPECT_EQ(drawn(), original.to_image().to_rgba());
    }
    // A refused import marks nothing.
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(label(file_row(0)), module->list_of_bgps()[0]);
}

// Close leaves the project unmarked; OK with no file chosen keeps the picture but still marks the
// project as modified.
TEST_F(BgpPageTest, ImportDialogWithoutAFileOrClosedChangesNothingButOkStillMarks) {
    LxBgpBgpPage& shown = show_page(0);
    const Bgp original = *module->get_bgp(0);
    auto run_import = [&](int response) {
        ModalSteps steps({answer(shown.import_dialog(), response)});
        find_child<Gtk::MenuItem>(shown, "men_bg_import")->activate();
        EXPECT_EQ(steps.steps_done(), 1u);
    };
    run_import(Gtk::RESPONSE_CLOSE);
    EXPECT_FALSE(project->has_modifications());
    run_import(Gtk::RESPONSE_OK);
    EXPECT_EQ(*module->get_bgp(0), original);
    EXPECT_TRUE(project->has_modifications());
}

TEST_F(BgpPageTest, FormatDetailsAndTheQuantizerAreOffered) {
    LxBgpBgpPage& shown = show_page(0);
    std::vector<std::pair<int, int>> opened;
    // The hook records the palette and colour counts instead of opening the quantizer; the tools
    // menu and the import dialog's button must both ask for 16 palettes of 16 colours.
    set_tessellar_dialog_opener([&](int pals, int colors) { opened.emplace_back(pals, colors); });
    find_child<Gtk::MenuItem>(shown, "men_tools_tessellar")->activate();
    find_child<Gtk::Button>(shown.import_dialog(), "converter_tool")->clicked();
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{16, 16}, {16, 16}}));

    std::string text;
    test::DialogDriver driver([&](Gtk::MessageDialog& box) { text = box.property_text().get_value(); });
    find_child<Gtk::Button>(shown.export_dialog(), "format_details_export")->clicked();
    EXPECT_TRUE(driver.saw_dialog());
    // The expected line includes the blank before the newline, so the format text must match
    // exactly.
    EXPECT_NE(text.find("- Each import must result in a maximum of 1024 unique 8x8 tiles \n"), std::string::npos)
        << text;
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(BgpPageTest, PresenceAndCrashReportsNameTheShownFile) {
    show_page(1);
    const std::string path = module->list_of_bgps()[1];
    const OpenView view = static_cast<Gtk::Widget*>(page.get());
    const std::vector<std::string> breadcrumbs{path, "Backgrounds", "demo.nds"};
    const std::string rom_text = "Version dev";
    // The presence text is built from the module and the shown page widget; the breadcrumbs list
    // the file, then the folder, then the ROM.
    EXPECT_EQ(describe_view({.module = *module, .view = view, .breadcrumbs = breadcrumbs, .rom_text = rom_text}),
              (PresenceTexts{"Editing background images", path}));
    // Only the "list_of_bgps" key with a valid index maps to a path; a negative index or another
    // list name gives no entry.
    EXPECT_EQ(module->presence_list_entry("list_of_bgps", 1), path);
    EXPECT_EQ(module->presence_list_entry("list_of_bgps", -1), std::nullopt);
    EXPECT_EQ(module->presence_list_entry("list_of_w16s", 1), std::nullopt);

    // For this page, the debugging info holds exactly one model, keyed by the file's ROM path, and
    // it is the cached model; a widget that is not a bgp page gets nothing.
    auto info = module->collect_debugging_info(view);
    ASSERT_TRUE(info && info->models);
    ASSERT_EQ(info->models->size(), 1u);
    EXPECT_EQ(info->models->begin()->first, path);
    EXPECT_EQ(info->models->begin()->second, module->get_bgp(1));
    Gtk::Label other;
    EXPECT_FALSE(module->collect_debugging_info(static_cast<Gtk::Widget*>(&other)));
}

}  // namespace
}  // namespace lanternox
