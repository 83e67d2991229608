// The texture page (a WTE with its rectangle table) and the minimap pattern page.
#include <cairomm/context.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox/module/misc_graphics/widget/wte_wtu_page.h"
#include "lanternox/module/misc_graphics/widget/zmappat_page.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"
#include "lanternox_files/wte/zmappat.h"
#include "misc_graphics_fixture.h"
#include "support/main_loop_marks.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::WteImageType;
using lanternox_files::WtuEntry;
using misc_graphics::LxMiscGraphicsWteWtuPage;
using misc_graphics::LxMiscGraphicsZMappaTPage;
namespace fs = std::filesystem;

// Fixture for the texture page and the minimap pattern page. Open, show, module, project, window,
// page, dir, box_of, label and row_named are not declared here and come from MiscGraphicsFixture.
// Every test below calls open before showing a page.
class MiscGraphicsTextureTest : public misc_graphics_test::MiscGraphicsFixture {
protected:
    // Runs what the main loop has ready after an edit (the range box comes from there); the text
    // of the box shown, or "" when none came.
    static std::string range_box_after(const std::function<void()>& edit) {
        // Stays empty unless the driver's callback runs, so a caller can test the result against
        // "" to learn that no message box appeared.
        std::string seen;
        // The driver is built before the edit and lives until return, through the drain, because
        // the box is raised from the main loop and not inside the edit itself.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { seen = box.property_text().get_value(); });
        edit();
        lxtest::drain_main_loop();
        return seen;
    }
    static void select_rows(Gtk::TreeView& list, const std::vector<int>& rows) {
        auto selection = list.get_selection();
        // Clearing first makes the selection exactly the listed rows. An empty vector leaves
        // nothing selected, and {3, 1} selects paths "3" and "1" whatever the order given.
        selection->unselect_all();
        for (int row : rows) selection->select(Gtk::TreePath(std::to_string(row)));
    }
    // What the page's drawing area shows, drawn alone.
    lximage::Image drawn(const std::string& area_name) {
        // Forces a size allocation, so the width and height read below for the surface match the
        // window's current layout.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        auto* area = test::find_child<Gtk::DrawingArea>(*page, area_name);
        EXPECT_NE(area, nullptr);
        // Returning an empty image after the failed expectation lets the test go on and fail at
        // its comparisons instead of dereferencing null.
        if (area == nullptr) return {};
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, area->get_allocated_width(),
                                                   area->get_allocated_height());
        // Renders only this widget into an off-screen surface of its allocated size, so pixel
        // coordinates in the result are the area's own coordinates.
        gtk_widget_draw(GTK_WIDGET(area->gobj()), Cairo::Context::create(surface)->cobj());
        return cairo_surface_to_image(surface);
    }
    std::shared_ptr<lanternox_files::Wte> sky() { return module->get_wte("SYSTEM/sky.wte"); }
    std::shared_ptr<lanternox_files::Wtu> sky_table() { return module->get_wtu("SYSTEM/sky.wtu"); }
    std::shared_ptr<lanternox_files::ZMappaT> pattern(const std::string& name) {
        // The container lookup returns a general file, and the cast yields null when the named
        // entry is not a zmappat.
        return std::dynamic_pointer_cast<lanternox_files::ZMappaT>(module->get_dungeon_bin_file(name));
    }
};

TEST_F(MiscGraphicsTextureTest, TexturePageStatesItsSizesAndHoldsTheVariantToThePalettes) {
    open();
    auto& shown = show<LxMiscGraphicsWteWtuPage>("SYSTEM/sky.wte");
    const auto wte = sky();
    // The label gives the canvas size first and the image size in brackets, here a 200x180 image
    // on a 256x256 canvas.
    EXPECT_EQ(shown.canvas_size_label().get_text(), "256x256 [200x180]");
    EXPECT_EQ(shown.image_type_label().get_text(), WteImageType::of_value(2).explanation);
    EXPECT_FALSE(gtk_info_bar_get_revealed(shown.palette_only_bar().gobj()));
    EXPECT_FALSE(gtk_info_bar_get_revealed(shown.image_only_bar().gobj()));
    EXPECT_EQ(shown.table_stack().get_visible_child_name(), "wtu_editor");
    EXPECT_EQ(shown.table_list().get_model()->children().size(), 5u);
    EXPECT_EQ(cairo_surface_to_image(shown.shown_surface()), wte->to_image_canvas(0).to_rgba());

    struct Case {
        const char* typed;
        int held;
    };
    // A number past either end of the field's range holds at that end, so "-3" after "1" gives 0.
    // "abc" cannot be parsed, so the field keeps the 0 left by the previous case, which makes the
    // case order matter.
    for (const Case& c : {Case{"1", 1}, Case{"9", 1}, Case{"-3", 0}, Case{"abc", 0}}) {
        SCOPED_TRACE(c.typed);
        shown.variant_field().set_text(c.typed);
        // update commits the typed text to the value now, as pressing Enter would, instead of
        // waiting for focus to leave the field.
        shown.variant_field().update();
        EXPECT_EQ(shown.variant_field().get_value_as_int(), c.held);
        // The shown surface is redrawn for the held variant, so each case is compared with that
        // variant's canvas.
        EXPECT_EQ(cairo_surface_to_image(shown.shown_surface()),
                  wte->to_image_canvas(static_cast<size_t>(c.held)).to_rgba());
    }
    // Switching the variant only changes the view, so the project stays unmodified.
    EXPECT_FALSE(project->has_modifications());

    // Without a table the page says so; without image data or palette it warns.
    show<LxMiscGraphicsWteWtuPage>("SYSTEM/plain.wte");
    // The reference returned by show was dropped, so the fixture's current page is cast back to
    // the texture page. A reference dynamic_cast throws if the page has another type.
    EXPECT_EQ(dynamic_cast<LxMiscGraphicsWteWtuPage&>(*page).table_stack().get_visible_child_name(), "no_wtu_label");
    auto& stencil = show<LxMiscGraphicsWteWtuPage>("SYSTEM/stencil.wte");
    EXPECT_TRUE(gtk_info_bar_get_revealed(stencil.image_only_bar().gobj()));
    EXPECT_FALSE(gtk_info_bar_get_revealed(stencil.palette_only_bar().gobj()));
    // The stencil texture has image data but no palette. Its image fills its whole 64x32 canvas.
    EXPECT_EQ(stencil.canvas_size_label().get_text(), "64x32 [64x32]");
}

// The rows are selected as {3, 1}, but the outlines come back in row order, 1 then 3, which is
// what the index mapping in the loop checks.
TEST_F(MiscGraphicsTextureTest, SelectedRectanglesAreOutlinedWhiteThenBlack) {
    open();
    auto& shown = show<LxMiscGraphicsWteWtuPage>("SYSTEM/sky.wte");
    const auto table = sky_table();
    select_rows(shown.table_list(), {3, 1});
    const auto outlines = shown.outline_rectangles();
    ASSERT_EQ(outlines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const WtuEntry& entry = table->entries[i == 0 ? 1 : 3];
        EXPECT_EQ(outlines[i], (std::array<int, 4>{entry.x, entry.y, entry.width, entry.height}));
    }
    // The black line sits on the edge, the white one shows a pixel on either side of it.
    const lximage::Image image = drawn("draw");
    const WtuEntry& entry = table->entries[1];
    // Probes a horizontal line through the middle of entry 1's left edge. For an entry at y 10
    // with height 20, the line is at y 20.
    const int y = entry.y + entry.height / 2;
    const lximage::Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
    // Black covers the columns x-1 and x, and white covers x-2 and x+1. The two-pixel black line
    // therefore lies inside a four-pixel white band.
    EXPECT_EQ(image.get_rgba(entry.x - 1, y), black);
    EXPECT_EQ(image.get_rgba(entry.x, y), black);
    EXPECT_EQ(image.get_rgba(entry.x - 2, y), white);
    EXPECT_EQ(image.get_rgba(entry.x + 1, y), white);
    // Inside, the canvas shows through.
    EXPECT_EQ(image.get_rgba(entry.x + 5, y), sky()->to_image_canvas(0).get_rgba(entry.x + 5, y));
    // The resize only serves the screenshot. The pixel probes above were taken at the earlier
    // size.
    window->resize(900, 600);
    test::screenshot(*window, "texture_page");
    select_rows(shown.table_list(), {});
    // Once the selection is cleared, the edge pixel shows the canvas again, so the outlines follow
    // selection changes.
    EXPECT_EQ(drawn("draw").get_rgba(entry.x, y), sky()->to_image_canvas(0).get_rgba(entry.x, y));
}

TEST_F(MiscGraphicsTextureTest, TableEditsKeepTheRowsInStepWithTheTable) {
    open();
    auto& shown = show<LxMiscGraphicsWteWtuPage>("SYSTEM/sky.wte");
    const auto table = sky_table();
    const std::vector<WtuEntry> original = table->entries;

    // Numbers the field cannot hold show the range box; other text is dropped without one.
    struct Case {
        const char* typed;
        bool box;
    };
    // 70000 and -1 are numbers outside [0,65535], the range quoted in the box. "x" and "" are not
    // numbers and are dropped silently. No case changes the table or the cell.
    for (const Case& c : {Case{"70000", true}, Case{"-1", true}, Case{"x", false}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        // Edits column 1 of row path "2". That column holds y, as the comparison with
        // original[2].y below shows.
        const std::string box = range_box_after([&] { shown.edit_cell("2", 1, c.typed); });
        EXPECT_EQ(box.find("[0,65535]") != std::string::npos, c.box) << box;
        EXPECT_EQ(table->entries, original);
        Glib::ustring cell;
        // After a refused edit, the cell reverts to the stored y, so the list text never drifts
        // from the table.
        shown.table_list().get_model()->children()[2].get_value(1, cell);
        EXPECT_EQ(cell, std::to_string(original[2].y));
    }
    EXPECT_FALSE(project->has_modifications());

    // Column 3 is the height. The leading space is accepted, and 65535, the top of the range, is
    // stored as given.
    shown.edit_cell("2", 3, " 65535");
    EXPECT_EQ(table->entries[2].height, 65535);
    // A table edit marks both the texture and its table, and the texture's row label gains a
    // leading "*".
    EXPECT_TRUE(project->is_modified("SYSTEM/sky.wte"));
    EXPECT_TRUE(project->is_modified("SYSTEM/sky.wtu"));
    EXPECT_EQ(label(row_named("SYSTEM/sky.wte")), "*SYSTEM/sky.wte");

    // Removing rows 1 and 3 of five keeps rows 0, 2 and 4 in order.
    std::vector<WtuEntry> expected = {table->entries[0], table->entries[2], table->entries[4]};
    select_rows(shown.table_list(), {3, 1});
    shown.remove_selected();
    EXPECT_EQ(table->entries, expected);
    ASSERT_EQ(shown.table_list().get_model()->children().size(), 3u);
    Glib::ustring x;
    // Column 0 holds x. Row 2 of the rebuilt list now shows what was row 4.
    shown.table_list().get_model()->children()[2].get_value(0, x);
    EXPECT_EQ(x, std::to_string(expected[2].x));
    // After removal nothing is selected, so no outlines remain.
    EXPECT_TRUE(shown.outline_rectangles().empty());

    // The new entry is a value-initialised WtuEntry appended at the end.
    shown.add_entry();
    expected.push_back({});
    EXPECT_EQ(table->entries, expected);
    // Nothing selected: nothing removed.
    shown.remove_selected();
    EXPECT_EQ(table->entries, expected);
}

TEST_F(MiscGraphicsTextureTest, ImportsKeepTheTextureOnRefusalAndCarryTheModeToTheTable) {
    open();
    auto& shown = show<LxMiscGraphicsWteWtuPage>("SYSTEM/sky.wte");
    const auto wte = sky();
    const auto table = sky_table();
    // A whole copy of the texture, compared after each refusal to show that nothing in it changed.
    const lanternox_files::Wte before = *wte;

    // An RGBA image has no palette, so it is refused as not indexed.
    lximage::Image::new_rgba(16, 16).save_png(dir / "rgb.png");
    // Indexed, but 2048 pixels wide, which the page refuses as too big.
    lximage::Image::new_indexed(2048, 8, {{0, 0, 0, 255}, {1, 1, 1, 255}}).save_png(dir / "huge.png");
    auto many = lximage::Image::new_indexed(8, 8, std::vector<lximage::Rgba>(32, {7, 7, 7, 255}));
    // The pixel at (3,3) uses index 20, which the expected title shows image type 2 cannot take.
    many.set_index(3, 3, 20);
    many.save_png(dir / "many.png");
    // A text file under a PNG name fails to load and is reported like the missing file.
    std::ofstream(dir / "junk.png") << "not a picture";
    struct Case {
        const char* file;
        const char* title;
    };
    const Case cases[] = {
        {"junk.png", "Filename not specified."},
        {"missing.png", "Filename not specified."},
        {"rgb.png", "Not an indexed image."},
        {"huge.png", "Imported image size too big."},
        {"many.png", "Too many colours for the image type."},
    };
    // A refused file changes and marks nothing, and is never offered for a report.
    const std::vector<WtuEntry> table_before = table->entries;
    const uint32_t mode_before = table->image_mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto box = box_of([&] { shown.import_from(dir / c.file, WteImageType::of_value(2), false); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->first, c.title);
        EXPECT_EQ(*wte, before);
        EXPECT_EQ(table->entries, table_before);
        EXPECT_EQ(table->image_mode, mode_before);
        EXPECT_FALSE(project->has_modifications());
        EXPECT_EQ(label(row_named("SYSTEM/sky.wte")), "SYSTEM/sky.wte");
        EXPECT_TRUE(crash_client->captures.empty());
    }

    // A four-colour image taken as a four-colour texture: the type label and the table's mode follow.
    auto image = lximage::Image::new_indexed(20, 12, {{0, 0, 0, 255}, {90, 0, 0, 255}, {0, 90, 0, 255}, {0, 0, 90, 255}});
    for (int y = 0; y < 12; ++y) {
        // The index (x+y)%4 cycles through all four colours. Pixel (3,2), for example, takes index
        // 1.
        for (int x = 0; x < 20; ++x) image.set_index(x, y, static_cast<uint8_t>((x + y) % 4));
    }
    image.save_png(dir / "four.png");
    // The variant is set to 1 first, so that its reset to 0 by the import can be seen.
    shown.variant_field().set_value(1);
    EXPECT_FALSE(box_of([&] { shown.import_from(dir / "four.png", WteImageType::of_value(1), false); }));
    EXPECT_EQ(wte->image_type_value, 1);
    EXPECT_EQ(shown.image_type_label().get_text(), WteImageType::of_value(1).explanation);
    // In these tests each canvas side is the image side rounded up to a power of two: 20 to 32 and
    // 12 to 16, as 200x180 gave 256x256 and 64x32 stayed 64x32.
    EXPECT_EQ(shown.canvas_size_label().get_text(), "32x16 [20x12]");
    EXPECT_EQ(shown.variant_field().get_value_as_int(), 0);
    // The import writes the texture's new mode into the table as well, here type 1.
    EXPECT_EQ(table->image_mode, wte->get_mode());
    EXPECT_EQ(table->image_mode, 1u);

    // The export is the canvas, which imports back as the same image data.
    shown.export_to((dir / "canvas").string());
    const auto exported = lximage::Image::read_png_file(dir / "canvas.png");
    EXPECT_EQ(exported.to_rgba(), wte->to_image_canvas(0).to_rgba());
}

TEST_F(MiscGraphicsTextureTest, PaletteOnlyTextureWarnsAndExportsItsPalette) {
    open();
    auto& shown = show<LxMiscGraphicsWteWtuPage>("SYSTEM/glow.wte");
    const auto wte = module->get_wte("SYSTEM/glow.wte");
    ASSERT_FALSE(wte->has_image());
    EXPECT_TRUE(gtk_info_bar_get_revealed(shown.palette_only_bar().gobj()));
    EXPECT_FALSE(gtk_info_bar_get_revealed(shown.image_only_bar().gobj()));
    // With no image, the label keeps the texture's width and height and shows "[No image data]" in
    // place of the image size.
    EXPECT_EQ(shown.canvas_size_label().get_text(), std::to_string(wte->width) + "x" + std::to_string(wte->height) +
                                                        " [No image data]");
    shown.export_to((dir / "palette.png").string());
    // A texture without image data exports its palette image instead of a canvas.
    EXPECT_EQ(lximage::Image::read_png_file(dir / "palette.png").to_rgba(), wte->to_image_palette().to_rgba());
}

TEST_F(MiscGraphicsTextureTest, ImportDialogOffersTheCurrentTypeAndDiscardsAMissingPalette) {
    open();
    struct Case {
        const char* row;
        int type;
        bool discard;
    };
    for (const Case& c : {Case{"SYSTEM/stencil.wte", 1, true}, Case{"SYSTEM/sky.wte", 2, false}}) {
        SCOPED_TRACE(c.row);
        auto& shown = show<LxMiscGraphicsWteWtuPage>(c.row);
        int offered = -1;
        // Starts as the opposite of the expected answer, like offered at -1, so a callback that
        // never ran fails the checks.
        bool ticked = !c.discard;
        size_t types = 0;
        // The callback reads the fields while the dialog is open, and the dialog is then answered
        // Cancel. That is why the project stays unmodified afterwards.
        test::ModalSteps steps({test::answer(shown.import_dialog(), Gtk::RESPONSE_CANCEL, [&] {
            shown.import_type_field().get_active()->get_value(0, offered);
            ticked = shown.discard_palette_field().get_active();
            types = shown.import_type_field().get_model()->children().size();
        })});
        auto* import_button = test::find_child<Gtk::ToolButton>(*page, "import");
        ASSERT_NE(import_button, nullptr);
        // Emitting "clicked" runs the button's handler as a user click would, which opens the
        // import dialog.
        g_signal_emit_by_name(import_button->gobj(), "clicked");
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_EQ(offered, c.type);
        // The stencil texture has no palette, so discarding one is pre-ticked. Sky has a palette,
        // so the box is left clear. The offered type is each texture's current type.
        EXPECT_EQ(ticked, c.discard);
        EXPECT_EQ(types, WteImageType::members().size());
        EXPECT_FALSE(project->has_modifications());
    }
}

TEST_F(MiscGraphicsTextureTest, ContainerTextureIsStoredIntoTheContainer) {
    open();
    auto& shown = show<LxMiscGraphicsWteWtuPage>("dungeon.bin:water.wte");
    // A container texture's table is looked up in the same container under the matching .wtu name.
    const auto table = std::dynamic_pointer_cast<lanternox_files::Wtu>(module->get_dungeon_bin_file("water.wtu"));
    ASSERT_TRUE(table);
    EXPECT_EQ(shown.table_list().get_model()->children().size(), table->entries.size());
    shown.add_entry();
    // The table is fetched again from the module to show that the new entry landed in the
    // container's file.
    EXPECT_EQ(std::dynamic_pointer_cast<lanternox_files::Wtu>(module->get_dungeon_bin_file("water.wtu"))->entries.back(),
              WtuEntry{});
    // The container DUNGEON/dungeon.bin is what gets marked, while the "*" goes on the texture's
    // own row.
    EXPECT_TRUE(project->is_modified("DUNGEON/dungeon.bin"));
    EXPECT_EQ(label(row_named("dungeon.bin:water.wte")), "*dungeon.bin:water.wte");
}

TEST_F(MiscGraphicsTextureTest, PatternPageShowsTheChosenSheetsFourTimesEnlarged) {
    open();
    auto& shown = show<LxMiscGraphicsZMappaTPage>("dungeon.bin:minimap.zmappat");
    const auto model = pattern("minimap.zmappat");
    auto zoomed = [](const lximage::Image& image) { return misc_graphics::zoomed_rgba(image, 4); };
    // The page opens on the first variation with the minimized switch off.
    EXPECT_EQ(shown.variation_field().get_active_row_number(), 0);
    EXPECT_EQ(cairo_surface_to_image(shown.tiles_surface()), zoomed(model->to_image_tiles(0)));
    EXPECT_EQ(cairo_surface_to_image(shown.masks_surface()), zoomed(model->to_image_masks(0)));
    shown.minimized_switch().set_active(true);
    EXPECT_EQ(cairo_surface_to_image(shown.tiles_surface()), zoomed(model->to_image_tiles_minimized(0)));
    test::screenshot(*window, "minimap_pattern_page");
    shown.variation_field().set_active(2);
    EXPECT_EQ(cairo_surface_to_image(shown.tiles_surface()), zoomed(model->to_image_tiles_minimized(2)));
    EXPECT_EQ(cairo_surface_to_image(shown.masks_surface()), zoomed(model->to_image_masks_minimized(2)));
    // Variation 2 must differ from variation 0, so that these checks catch a page that did not
    // redraw after the change.
    EXPECT_NE(model->to_image_tiles_minimized(2), model->to_image_tiles_minimized(0));
    shown.minimized_switch().set_active(false);
    EXPECT_EQ(cairo_surface_to_image(shown.tiles_surface()), zoomed(model->to_image_tiles(2)));
    // Equality with the drawn area means the area is sized to the zoomed sheet and paints it
    // unscaled.
    EXPECT_EQ(drawn("draw_tiles"), zoomed(model->to_image_tiles(2)));
}

TEST_F(MiscGraphicsTextureTest, PatternFoldersImportWholeOrNotAtAll) {
    open();
    auto& shown = show<LxMiscGraphicsZMappaTPage>("dungeon.bin:minimap.zmappat");
    const auto model = pattern("minimap.zmappat");
    const lanternox_files::ZMappaT original = *model;

    for (const bool minimized : {false, true}) {
        SCOPED_TRACE(minimized);
        const fs::path folder = dir / (minimized ? "min" : "full");
        fs::create_directories(folder);
        shown.export_to(folder, minimized);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Each export writes exactly two files per variation, a tiles sheet and a masks sheet.
        EXPECT_EQ(names.size(), 2 * lanternox_files::ZMAPPAT_NB_VARIATIONS);
        for (const auto& variation : lanternox_files::ZMappaTVariation::members()) {
            for (const bool masks : {false, true}) {
                const std::string name = misc_graphics::zmappat_file_name(variation, masks, minimized);
                EXPECT_TRUE(fs::exists(folder / name)) << name;
            }
        }
    }
    // The name is "zmappat-", then the variation's filename, then "-masks" for masks, ".min" when
    // minimized, and ".png".
    EXPECT_EQ(misc_graphics::zmappat_file_name(lanternox_files::ZMappaTVariation::members()[1], true, true),
              std::string("zmappat-") + lanternox_files::ZMappaTVariation::members()[1].filename + "-masks.min.png");

    // A folder lacking one mask sheet changes nothing.
    const fs::path lacking = dir / "lacking";
    fs::create_directories(lacking);
    // Both sizes' sheets are copied, and variation 2's mask sheet is then removed for each size,
    // so both imports below find a folder one sheet short.
    for (const auto& entry : fs::directory_iterator(dir / "full")) fs::copy_file(entry.path(), lacking / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(dir / "min")) fs::copy_file(entry.path(), lacking / entry.path().filename());
    for (const bool minimized : {false, true}) {
        fs::remove(lacking / misc_graphics::zmappat_file_name(lanternox_files::ZMappaTVariation::members()[2], true, minimized));
    }
    const auto box = box_of([&] { shown.import_from(lacking, false); });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, "Error importing full zmappat.");
    // The refused full import leaves the model equal to the saved copy and the container unmarked.
    EXPECT_EQ(*model, original);
    EXPECT_FALSE(project->is_modified("DUNGEON/dungeon.bin"));
    const auto min_box = box_of([&] { shown.import_from(lacking, true); });
    ASSERT_TRUE(min_box);
    EXPECT_EQ(min_box->first, "Error importing minimized zmappat.");

    // A minimized sheet drawn on: every mini-tile comes back the same in all four quarters.
    const auto& first = lanternox_files::ZMappaTVariation::members()[0];
    auto sheet = lximage::Image::read_png_file(dir / "min" / misc_graphics::zmappat_file_name(first, false, true));
    // Two pixels of the minimized tiles sheet for the first variation are changed, so the import
    // has a difference to carry.
    sheet.set_index(1, 1, 7);
    sheet.set_index(6, 2, 3);
    sheet.save_png(dir / "min" / misc_graphics::zmappat_file_name(first, false, true));
    EXPECT_FALSE(box_of([&] { shown.import_from(dir / "min", true); }));
    // The minimized sheet reads back exactly as drawn.
    EXPECT_EQ(model->to_image_tiles_minimized(0), sheet);
    const lximage::Image full = model->to_image_tiles(0);
    ASSERT_EQ(full.width() % 8, 0);
    // Each 8x8 tile of the full sheet is split into four 4x4 quarters, which must match. The full
    // sheet is therefore rebuilt by repeating each minimized tile.
    for (int ty = 0; ty < full.height(); ty += 8) {
        for (int tx = 0; tx < full.width(); tx += 8) {
            const lximage::Image quarter = full.crop(tx, ty, 4, 4);
            EXPECT_EQ(full.crop(tx + 4, ty, 4, 4), quarter);
            EXPECT_EQ(full.crop(tx, ty + 4, 4, 4), quarter);
            EXPECT_EQ(full.crop(tx + 4, ty + 4, 4, 4), quarter);
        }
    }
    EXPECT_TRUE(project->is_modified("DUNGEON/dungeon.bin"));
    EXPECT_EQ(label(row_named("dungeon.bin:minimap.zmappat")), "*dungeon.bin:minimap.zmappat");
    // The page redraws from the imported model, still at four times zoom.
    EXPECT_EQ(cairo_surface_to_image(shown.tiles_surface()), misc_graphics::zoomed_rgba(model->to_image_tiles(0), 4));

    // The full export of that imports back unchanged.
    const lanternox_files::ZMappaT now = *model;
    fs::create_directories(dir / "again");
    shown.export_to(dir / "again", false);
    EXPECT_FALSE(box_of([&] { shown.import_from(dir / "again", false); }));
    EXPECT_EQ(*model, now);
}

}  // namespace
}  // namespace lanternox
