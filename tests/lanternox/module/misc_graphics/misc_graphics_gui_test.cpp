/*
 * Drives the miscellaneous graphics module through its tree rows and pages on the demo ROM: which
 * rows exist and what item data they carry, and how the CHR, W16, cart-removed, font, graphic font
 * and texture pages export, import, edit and mark files. Every test first calls open(), which
 * writes the ROM and opens the project. show<P> then builds a row's page in a window, box_of runs
 * an action and catches the message box it shows, and crash_client shows whether a failure was
 * offered for a report. Refused user input is expected to show a box, leave the models and the
 * project unmodified, and report nothing.
 */
#include "lanternox/module/misc_graphics/module.h"

#include <glib.h>
#include <cairomm/context.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "misc_graphics_fixture.h"
#include "image/image.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/misc_graphics/widget/cart_removed_page.h"
#include "lanternox/module/misc_graphics/widget/chr_page.h"
#include "lanternox/module/misc_graphics/widget/font_page.h"
#include "lanternox/module/misc_graphics/widget/graphic_font_page.h"
#include "lanternox/module/misc_graphics/widget/w16_page.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/font/font.h"
#include "lanternox_files/font/graphic_font.h"
#include "lanternox_files/misc_graphics/chr.h"
#include "lanternox_files/misc_graphics/w16.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"
#include "lanternox_files/wte/zmappat.h"
#include "support/main_loop_marks.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using misc_graphics::FontOpenDescription;
using misc_graphics::LxMiscGraphicsCartRemovedPage;
using misc_graphics::LxMiscGraphicsChrPage;
using misc_graphics::LxMiscGraphicsFontPage;
using misc_graphics::LxMiscGraphicsGraphicFontPage;
using misc_graphics::LxMiscGraphicsW16Page;
using misc_graphics::MiscGraphicsModule;
using misc_graphics::WteOpenDescription;
namespace fs = std::filesystem;

using MiscGraphicsTest = misc_graphics_test::MiscGraphicsFixture;

// open(true) builds a ROM without any of the module's files. Both lists are empty, yet the branch
// still exists as a status page with exactly one child, the cart-removed row, whose item data is
// its own name.
TEST_F(MiscGraphicsTest, WithoutAnyOfItsFilesTheBranchStillShowsTheCartridgeRemovedRow) {
    open(true);
    EXPECT_TRUE(module->list_of_chrs.empty());
    EXPECT_TRUE(module->list_of_w16s.empty());
    EXPECT_EQ(root_row().entry().view_class->name(), "LxStatusPage");
    const auto rows = root_row().children();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entry().name, "cart_removed.at");
    EXPECT_EQ(rows[0].entry().item_data, ItemData("cart_removed.at"));
    EXPECT_EQ(rows[0].entry().view_class->name(), "LxMiscGraphicsCartRemovedPage");
}

// Rows come in this order: CHR files, then W16 and WTE paths merged and sorted together, then the
// fixed font, banner and dungeon.bin rows, and the cart-removed row last. A W16 row carries its
// index into list_of_w16s rather than its path.
TEST_F(MiscGraphicsTest, RowsFollowTheFileListsAndW16RowsCarryTheirListIndex) {
    open();
    std::vector<std::string> expected = module->list_of_chrs;
    ASSERT_EQ(expected.size(), 2u);
    std::vector<std::string> w16s = module->list_of_w16s;
    ASSERT_EQ(w16s.size(), 2u);
    // W16 and texture rows sort together by path.
    w16s.insert(w16s.end(), module->list_of_wtes.begin(), module->list_of_wtes.end());
    // Sorting the merged paths is what puts a texture right after the W16 of the same base name,
    // for example SYSTEM/icons.wte after SYSTEM/icons.w16.
    std::sort(w16s.begin(), w16s.end());
    expected.insert(expected.end(), w16s.begin(), w16s.end());
    expected.insert(expected.end(), {"FONT/kanji_rd.dat", "FONT/unkno_rd.dat", "FONT/kanji.dat", "FONT/kanji_b.dat",
                                     "FONT/unknown.dat", "FONT/banner.bin:FONT/b_pal.bin",
                                     "FONT/banner.bin:FONT/b_pal2.bin", "FONT/banner_c.bin:FONT/b_pal_r.bin",
                                     "FONT/banner_c.bin:FONT/b_pal_p.bin", "FONT/banner_s.bin", "FONT/markfont.dat",
                                     "FONT/staffont.dat", "dungeon.bin:water.wte", "dungeon.bin:lava.wte",
                                     "dungeon.bin:minimap.zmappat", "dungeon.bin:minimap_dark.zmappat"});
    expected.push_back("cart_removed.at");
    std::vector<std::string> names;
    for (const auto& row : root_row().children()) names.push_back(row.entry().name);
    EXPECT_EQ(names, expected);
    for (const auto& path : module->list_of_w16s) {
        const ItemTreeEntry entry = row_named(path).entry();
        EXPECT_EQ(entry.view_class->name(), "LxMiscGraphicsW16Page");
        ASSERT_TRUE(entry.item_data.is_int());
        EXPECT_EQ(module->list_of_w16s.at(static_cast<size_t>(entry.item_data.as_int())), path);
        // presence_list_entry reads the same list by its name and gives the path at that index.
        EXPECT_EQ(module->presence_list_entry("list_of_w16s", entry.item_data.as_int()), path);
    }
    // The demo ROM has two W16 files, so index 2 is past the end and gives nothing instead of
    // throwing.
    EXPECT_EQ(module->presence_list_entry("list_of_w16s", 2), std::nullopt);
    EXPECT_EQ(row_named("SYSTEM/title.chr").entry().item_data, ItemData("SYSTEM/title.chr"));
}

// The variant spin button runs from 0 to 2, one step per palette. Export writes the default
// rendering even while variant 2 is selected. The last check shows that variant 2 really renders
// differently, so the export check means something.
TEST_F(MiscGraphicsTest, ChrPageOffersEachPaletteAndExportsTheDefaultRendering) {
    open();
    auto& shown = show<LxMiscGraphicsChrPage>("SYSTEM/title.chr");
    double low = 0, high = 0;
    shown.variant_field().get_range(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    shown.variant_field().set_value(2);
    // Given without an extension; the file is written as out.png.
    shown.export_to((dir / "out").string());
    const auto chr = module->get_chr("SYSTEM/title.chr");
    EXPECT_EQ(lximage::Image::read_png_file(dir / "out.png").to_rgba(), chr->to_image().to_rgba());
    EXPECT_NE(chr->to_image(2).to_rgba(), chr->to_image().to_rgba());

    // A direct-colour PNG, or a file that is no PNG, is refused as the user's error and leaves the
    // image, its palette file and its row as they were.
    const lanternox_files::Chr before = *chr;
    lximage::Image::new_rgba(64, 48).save_png(dir / "rgb.png");
    // A text file with a .png name, so the PNG reader fails on it.
    std::ofstream(dir / "junk.png") << "not a picture";
    for (const char* file : {"rgb.png", "junk.png"}) {
        SCOPED_TRACE(file);
        const auto box = box_of([&] { shown.import_from(dir / file); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->first, "Error importing chr image.");
        // Refusing a wrong file counts as the user's error, so nothing reaches the report client.
        EXPECT_TRUE(crash_client->captures.empty());
        EXPECT_EQ(*chr, before);
        EXPECT_FALSE(project->is_modified("SYSTEM/title.chr"));
        EXPECT_FALSE(project->is_modified("SYSTEM/title.pal"));
        EXPECT_EQ(label(row_named("SYSTEM/title.chr")), "SYSTEM/title.chr");
    }

    // What was exported imports back, and marks the image and its palette file.
    EXPECT_FALSE(box_of([&] { shown.import_from(dir / "out.png"); }));
    EXPECT_EQ(*chr, before);
    EXPECT_TRUE(project->is_modified("SYSTEM/title.chr"));
    EXPECT_TRUE(project->is_modified("SYSTEM/title.pal"));
    EXPECT_EQ(label(row_named("SYSTEM/title.chr")), "*SYSTEM/title.chr");
}

// The icons W16 holds six images laid out four to a row: images 0 to 3 fill the first row and
// images 4 and 5 sit at columns 0 and 1 of the second, so column 2 of that row stays empty.
TEST_F(MiscGraphicsTest, W16PageShowsFourCellsARowAndImportsNumberedFiles) {
    open();
    // Position of the icons file in list_of_w16s, the same index its row carries.
    const size_t icons = static_cast<size_t>(std::find(module->list_of_w16s.begin(), module->list_of_w16s.end(),
                                                       "SYSTEM/icons.w16") - module->list_of_w16s.begin());
    {
        auto& shown = show<LxMiscGraphicsW16Page>("SYSTEM/icons.w16");
        ASSERT_EQ(shown.image_grid().get_children().size(), 6u);
        EXPECT_NE(shown.image_grid().get_child_at(3, 0), nullptr);
        EXPECT_NE(shown.image_grid().get_child_at(1, 1), nullptr);
        EXPECT_EQ(shown.image_grid().get_child_at(2, 1), nullptr);
        EXPECT_EQ(module->get_w16(static_cast<int64_t>(icons))->size(), 6u);
    }

    auto& shown = show<LxMiscGraphicsW16Page>("TOP/badges.w16");
    auto w16 = module->get_w16(shown.get_item_id());
    ASSERT_EQ(w16->size(), 10u);
    // An opaque square whose red channel is the given value, 8 pixels by default. A side of 12
    // makes an image of another size, which the import refuses.
    auto picture = [](uint8_t colour, int side = 8) {
        return lximage::Image::new_rgba(side, side, {colour, 0, 0, 255});
    };
    // Writes each named image as a PNG into dir/name and returns that folder; it is created if it
    // does not exist.
    auto folder_with = [&](const std::string& name, const std::vector<std::pair<std::string, lximage::Image>>& files) {
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        for (const auto& [file, image] : files) image.save_png(folder / file);
        return folder;
    };

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, lximage::Image>> files;
        std::optional<std::string> title;  // of the box shown, if any
        size_t size_after;
        const char* junk = nullptr;  // a file of this name that is no PNG at all
    };
    const lanternox_files::W16 original = *w16;
    std::vector<std::pair<std::string, lximage::Image>> twelve;
    for (int i = 0; i < 12; ++i) twelve.emplace_back(std::to_string(i) + ".png", picture(static_cast<uint8_t>(i)));
    auto twelve_with_bad_10 = twelve;
    twelve_with_bad_10[10].second = picture(10, 12);
    // Each case must show a box titled as given and leave the W16 unchanged at ten images. A gap
    // at 2 names 2. A number too large for any integer must not turn into a valid index, so the
    // gap at 1 is what is reported. A folder with no numbered PNG finds nothing. A wrong-sized
    // image at 1, or at 10 (past the current end), refuses the whole folder. A non-PNG 1.png is
    // refused too.
    const Case gap_cases[] = {
        {"gap", {{"0.png", picture(1)}, {"1.png", picture(2)}, {"3.png", picture(3)}}, "Image for number 2 missing.", 10},
        {"too long", {{"0.png", picture(1)}, {"99999999999999999999999.png", picture(2)}},
         "Image for number 1 missing.", 10},
        {"empty", {{"notes.txt.png.x", picture(1)}}, "No images found.", 10},
        // One refused image refuses the folder: no image lands at another's index.
        {"refused", {{"0.png", picture(90)}, {"1.png", picture(91, 12)}, {"2.png", picture(92)}}, "Error for '1'.", 10},
        {"refused past the end", twelve_with_bad_10, "Error for '10'.", 10},
        {"no png", {{"0.png", picture(1)}}, "Error for '1'.", 10, "1.png"},
    };
    for (const auto& c : gap_cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_with(c.name, c.files);
        // The junk file sits next to the valid images, so the reader meets a numbered name whose
        // contents are not a PNG.
        if (c.junk) std::ofstream(folder / c.junk) << "not a picture";
        const auto box = box_of([&] { shown.import_from(folder); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->first, *c.title);
        EXPECT_EQ(*w16, original);
        // The grid still shows the ten images it showed before the refused import.
        EXPECT_EQ(shown.image_grid().get_children().size(), c.size_after);
        EXPECT_TRUE(crash_client->captures.empty()) << "a wrong folder is the user's, never reported";
    }
    EXPECT_FALSE(project->is_modified("TOP/badges.w16"));
    EXPECT_EQ(label(row_named("TOP/badges.w16")), "TOP/badges.w16");
    const auto refused_box = box_of([&] { shown.import_from(dir / "refused past the end"); });
    ASSERT_TRUE(refused_box);
    // The body starts with the failing image's number in quotes, followed by a newline and the
    // reason.
    EXPECT_EQ(refused_box->second.rfind("Failed importing image \"10\":\n", 0), 0u) << refused_box->second;
    const auto gap_box = box_of([&] { shown.import_from(dir / "gap"); });
    ASSERT_TRUE(gap_box);
    EXPECT_NE(gap_box->second.find("Failed importing image \"2\":\nImage for number 2 missing."), std::string::npos)
        << gap_box->second;

    // Five files replace the first five and keep the rest; names are read leniently.
    EXPECT_FALSE(box_of([&] {
        shown.import_from(folder_with("five", {{"0.png", picture(50)},
                                               {"1.PNG", picture(51)},
                                               {"002.png", picture(52)},
                                               {"3.png.bak", picture(53)},
                                               {"04.png", picture(54)}}));
    }));
    ASSERT_EQ(w16->size(), 10u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ((*w16)[i].get().to_rgba(), picture(static_cast<uint8_t>(50 + i)));
    for (size_t i = 5; i < 10; ++i) EXPECT_EQ((*w16)[i], original[i]);
    EXPECT_TRUE(project->is_modified("TOP/badges.w16"));
    EXPECT_EQ(label(row_named("TOP/badges.w16")), "*TOP/badges.w16");

    // Twelve files grow the collection to twelve; the new ones get four zeros.
    shown.import_from(folder_with("twelve", twelve));
    ASSERT_EQ(w16->size(), 12u);
    EXPECT_EQ((*w16)[11].get().to_rgba(), picture(11));
    EXPECT_EQ((*w16)[11].entry, lanternox_files::W16TocEntry{});
    EXPECT_EQ(shown.image_grid().get_children().size(), 12u);

    // Exported files import back unchanged.
    const lanternox_files::W16 now = *w16;
    fs::create_directories(dir / "export");
    shown.export_to(dir / "export");
    EXPECT_TRUE(fs::exists(dir / "export" / "11.png"));
    shown.import_from(dir / "export");
    EXPECT_EQ(*w16, now);
}

// The page shows the cart-removed image as stored. Both the noise image and the 128 by 96 image
// are refused with the same title, and each refusal leaves the ARM9 binary, the shown surface and
// the project unchanged.
TEST_F(MiscGraphicsTest, CartRemovedImportsThatDoNotFitChangeNothing) {
    open();
    auto& shown = show<LxMiscGraphicsCartRemovedPage>("cart_removed.at");
    const auto arm9 = project->get_binary(BinaryName::ARM9);
    const lximage::Image before = cairo_surface_to_image(shown.shown_surface());
    EXPECT_EQ(before, module->get_cart_removed_data().to_rgba());

    auto noise = lximage::Image::new_indexed(256, 192, std::vector<lximage::Rgba>(16, {9, 9, 9, 255}));
    // A fixed seed, so every run writes the same pixels. Each step keeps the bits above the low 16
    // and reduces them mod 16, which keeps every index inside the 16-colour palette.
    uint32_t seed = 7;
    for (auto& px : noise.data()) {
        seed = seed * 1103515245u + 12345u;
        px = static_cast<uint8_t>((seed >> 16) % 16);
    }
    noise.save_png(dir / "noise.png");
    lximage::Image::new_rgba(128, 96).save_png(dir / "small.png");
    for (const char* file : {"noise.png", "small.png"}) {
        SCOPED_TRACE(file);
        const auto box = box_of([&] { shown.import_from(dir / file); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->first, "Error importing cart removed image.");
        EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
        EXPECT_EQ(cairo_surface_to_image(shown.shown_surface()), before);
    }
    EXPECT_FALSE(project->has_modifications());

    // An image that fits is written and its row marked.
    auto changed = module->get_cart_removed_data();
    changed.set_index(100, 100, 15);
    changed.save_png(dir / "changed.png");
    EXPECT_FALSE(box_of([&] { shown.import_from(dir / "changed.png"); }));
    EXPECT_EQ(module->get_cart_removed_data().to_rgba(), changed.to_rgba());
    EXPECT_EQ(cairo_surface_to_image(shown.shown_surface()), changed.to_rgba());
    EXPECT_EQ(label(row_named("cart_removed.at")), "*cart_removed.at");
}


// The codes of a font's entries of one table, in the font's order.
std::vector<int64_t> codes_of(const lanternox_files::AbstractFont& font, uint8_t table) {
    // Collects the "char" property of each entry of the given table in the font's own order. at()
    // throws if an entry lacks that key.
    std::vector<int64_t> codes;
    for (const auto& entry : font.get_entries_from_table(table)) codes.push_back(entry->get_properties().at("char"));
    return codes;
}

// The font page is handed a graphic font's row, and the W16 page an index of 999 when only two W16
// files exist. Each create must throw its own exception type instead of returning a half-built
// page.
TEST_F(MiscGraphicsTest, APageThatCannotOpenItsFileFailsOnlyOnceItIsWhole) {
    open();
    // A graphic font's row handed to the character-table font page: the page finishes building,
    // then its failure reaches the caller (a half-built page would upset GTK, failing the test).
    const ItemTreeEntry entry = row_named("FONT/staffont.dat").entry();
    EXPECT_THROW(LxMiscGraphicsFontPage::create(*module, entry.item_data), std::invalid_argument);
    EXPECT_THROW(LxMiscGraphicsW16Page::create(*module, ItemData(int64_t{999})), std::out_of_range);
}

// Banner fonts get one row per palette file that exists, named font path and palette joined by
// ':'. banner_s has no palette and gets a plain row. Graphic fonts keep the palette only in their
// description, and markfont has none. Each getter returns only its own kind of font, so a banner
// description gives no graphic font and the staff description no font.
TEST_F(MiscGraphicsTest, BannerRowsFollowThePalettesThatExistAndMarkTheirSiblings) {
    open();
    std::vector<std::string> banner_rows;
    for (const auto& row : root_row().children()) {
        if (row.entry().name.starts_with("FONT/banner")) banner_rows.push_back(row.entry().name);
    }
    EXPECT_EQ(banner_rows, (std::vector<std::string>{"FONT/banner.bin:FONT/b_pal.bin", "FONT/banner.bin:FONT/b_pal2.bin",
                                                     "FONT/banner_c.bin:FONT/b_pal_r.bin",
                                                     "FONT/banner_c.bin:FONT/b_pal_p.bin", "FONT/banner_s.bin"}));
    const auto description =
        row_named("FONT/banner.bin:FONT/b_pal.bin").entry().item_data.record<FontOpenDescription>();
    ASSERT_TRUE(description);
    EXPECT_EQ(description->pal_filename, "FONT/b_pal.bin");
    EXPECT_EQ(description->font_type, lanternox_files::FontType::BANNER_FONT);
    // A graphic font is labelled with its path alone, its palette carried in its FontOpenDescription.
    const auto staff = row_named("FONT/staffont.dat").entry().item_data.record<FontOpenDescription>();
    ASSERT_TRUE(staff);
    EXPECT_EQ(staff->pal_filename, "FONT/staffont.pal");
    EXPECT_EQ(row_named("FONT/markfont.dat").entry().item_data.record<FontOpenDescription>()->pal_filename,
              std::nullopt);
    EXPECT_EQ(module->get_graphic_font(*description), nullptr);
    EXPECT_EQ(module->get_font(*staff), nullptr);

    // The page has the files open when it marks them.
    ASSERT_TRUE(module->get_font(*description));
    module->mark_font_as_modified(*description);
    EXPECT_TRUE(project->is_modified("FONT/banner.bin"));
    EXPECT_TRUE(project->is_modified("FONT/b_pal.bin"));
    EXPECT_FALSE(project->is_modified("FONT/b_pal2.bin"));
    EXPECT_EQ(label(row_named("FONT/banner.bin:FONT/b_pal.bin")), "*FONT/banner.bin:FONT/b_pal.bin");
    EXPECT_EQ(label(row_named("FONT/banner.bin:FONT/b_pal2.bin")), "*FONT/banner.bin:FONT/b_pal2.bin");
    EXPECT_EQ(label(row_named("FONT/banner_c.bin:FONT/b_pal_r.bin")), "FONT/banner_c.bin:FONT/b_pal_r.bin");

    // Each row hands its own palette to the one shared font model.
    const auto with_pal2 = row_named("FONT/banner.bin:FONT/b_pal2.bin").entry().item_data.record<FontOpenDescription>();
    auto first = std::dynamic_pointer_cast<lanternox_files::BannerFont>(module->get_font(*description));
    const auto first_palette = first->palette();
    auto second = std::dynamic_pointer_cast<lanternox_files::BannerFont>(module->get_font(*with_pal2));
    EXPECT_EQ(first, second);
    EXPECT_NE(second->palette(), first_palette);

    // Without b_pal2.bin, banner.bin keeps the row of b_pal.bin and gets one without a palette.
    module->list_of_bins.erase(std::find(module->list_of_bins.begin(), module->list_of_bins.end(), "FONT/b_pal2.bin"));
    ItemTree other;
    rom_module->load_tree_items(other);
    module->load_tree_items(other);
    std::vector<std::string> names;
    for (const auto& row : other.root()->children()) {
        if (row.entry().name != "Misc. Graphics") continue;
        for (const auto& child : row.children()) {
            if (child.entry().name.starts_with("FONT/banner.bin")) names.push_back(child.entry().name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FONT/banner.bin:FONT/b_pal.bin", "FONT/banner.bin"}));
}

// The table combo lists the text "Table n" in column 1 for each table. The entry list has four
// columns and one row per entry of table 0, and entries lacking a padding value show an empty text
// in column 3.
TEST_F(MiscGraphicsTest, FontPageListsTheTableAndAddsAndRemovesCharacters) {
    open();
    auto& shown = show<LxMiscGraphicsFontPage>("FONT/kanji.dat");
    const auto font =
        module->get_font(FontOpenDescription("FONT/kanji.dat", std::nullopt, lanternox_files::FontType::FONT_SIR0));
    std::vector<std::string> tables;
    for (const auto& row : Glib::RefPtr<Gtk::ListStore>::cast_dynamic(shown.table_select().get_model())->children()) {
        Glib::ustring text;
        row.get_value(1, text);
        tables.push_back(text.raw());
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"Table 0", "Table 1", "Table 2"}));
    std::vector<std::string> titles;
    for (const auto* column : shown.entry_list().get_columns()) titles.push_back(column->get_title().raw());
    EXPECT_EQ(titles, (std::vector<std::string>{"Char ID", "Width", "Category", "Padding"}));
    const auto before = codes_of(*font, 0);
    ASSERT_EQ(shown.entry_list().get_model()->children().size(), before.size());
    // Entries lacking the optional key show an empty cell.
    bool empty_cell = false;
    for (const auto& row : shown.entry_list().get_model()->children()) {
        Glib::ustring padding;
        row.get_value(3, padding);
        empty_cell = empty_cell || padding.empty();
    }
    EXPECT_TRUE(empty_cell);

    // A code the table holds is refused with its number, and nothing changes.
    const auto box = box_of([&] { shown.add_character(65); });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, "Error adding character.");
    EXPECT_NE(box->second.find("Character 65 already exists in the table!"), std::string::npos);
    EXPECT_EQ(codes_of(*font, 0), before);
    EXPECT_FALSE(project->is_modified("FONT/kanji.dat"));

    // A new code becomes the last row.
    EXPECT_FALSE(box_of([&] { shown.add_character(7); }));
    EXPECT_EQ(codes_of(*font, 0).back(), 7);
    ASSERT_EQ(shown.entry_list().get_model()->children().size(), before.size() + 1);
    Glib::ustring last;
    shown.entry_list().get_model()->children()[before.size()].get_value(0, last);
    EXPECT_EQ(last, "7");
    EXPECT_TRUE(project->is_modified("FONT/kanji.dat"));
    EXPECT_EQ(label(row_named("FONT/kanji.dat")), "*FONT/kanji.dat");

    // Cells: a whole number within the property's range is set; one outside it shows the range
    // box with the property's limits; anything else is dropped.
    const auto first_entry = font->get_entries_from_table(0).front();
    const int64_t width = first_entry->get_properties().at("width");
    ASSERT_NE(width, 3);
    struct Typed {
        const char* text;
        const char* box;  // the range the box shows, or "" for none
        int64_t width_after;
    };
    for (const Typed& c : {Typed{"abc", "", width}, Typed{"300", "[0,16]", width}, Typed{"-1", "[0,16]", width},
                           Typed{"99999999999999999999", "[0,16]", width}, Typed{" 3", "", 3}}) {
        SCOPED_TRACE(c.text);
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& range_box) { seen = range_box.property_text().get_value(); });
        shown.edit_cell("0", 1, c.text);
        // The range box is shown from the main loop, so the loop is drained before the box is
        // checked.
        lxtest::drain_main_loop();
        EXPECT_EQ(seen.empty(), std::string(c.box).empty()) << seen;
        // When no box is expected c.box is empty and find always succeeds, so only the check above
        // tests that case.
        EXPECT_NE(seen.find(c.box), std::string::npos) << seen;
        EXPECT_EQ(first_entry->get_properties().at("width"), c.width_after);
        Glib::ustring cell;
        shown.entry_list().get_model()->children()[0].get_value(1, cell);
        EXPECT_EQ(cell, std::to_string(c.width_after));
    }
    EXPECT_TRUE(crash_client->captures.empty());

    // Three selected rows, selected in any order, are the three removed; the markers follow them.
    const std::vector<int> picked[] = {{5, 1, 3}, {2, 0, 4}};
    for (const auto& rows : picked) {
        const auto now = codes_of(*font, 0);
        auto selection = shown.entry_list().get_selection();
        selection->unselect_all();
        for (int row : rows) selection->select(Gtk::TreePath(std::to_string(row)));
        const auto markers = shown.marker_rectangles();
        ASSERT_EQ(markers.size(), 3u);
        std::vector<int64_t> expected;
        for (size_t i = 0; i < now.size(); ++i) {
            if (std::find(rows.begin(), rows.end(), static_cast<int>(i)) == rows.end()) expected.push_back(now[i]);
        }
        shown.remove_selected();
        EXPECT_EQ(codes_of(*font, 0), expected);
        EXPECT_EQ(shown.entry_list().get_model()->children().size(), expected.size());
    }
}

// Glyphs sit in a grid of 16 cells per row, 12 pixels each, shown at zoom 2. The marker of a glyph
// with code c starts at (c % 16 * 24, c / 16 * 24), is twice the glyph width wide and 24 high:
// code 35 gives (72, 48). The whole surface is table 0's image doubled pixel by pixel, 12 * 16 * 2
// = 384 wide.
TEST_F(MiscGraphicsTest, FontPageMarkersSitOnTheSelectedGlyphs) {
    open();
    auto& shown = show<LxMiscGraphicsFontPage>("FONT/kanji_rd.dat");
    const auto font =
        module->get_font(FontOpenDescription("FONT/kanji_rd.dat", std::nullopt, lanternox_files::FontType::FONT_DAT));
    const auto entry = font->get_entries_from_table(0).at(2);
    const auto properties = entry->get_properties();
    shown.entry_list().get_selection()->select(Gtk::TreePath("2"));
    const auto markers = shown.marker_rectangles();
    ASSERT_EQ(markers.size(), 1u);
    const int64_t code = properties.at("char");
    EXPECT_EQ(markers[0], (std::array<double, 4>{static_cast<double>(code % 16 * 24), static_cast<double>(code / 16 * 24),
                                                 static_cast<double>(properties.at("width") * 2), 24.0}));
    ASSERT_TRUE(shown.shown_surface());
    EXPECT_EQ(shown.shown_surface()->get_width(), 12 * 16 * 2);
    EXPECT_EQ(cairo_surface_to_image(shown.shown_surface()), [&] {
        const auto table = font->to_image().at(0).to_rgba();
        auto zoomed = lximage::Image::new_rgba(table.width() * 2, table.height() * 2);
        for (int y = 0; y < zoomed.height(); ++y) {
            for (int x = 0; x < zoomed.width(); ++x) zoomed.set_rgba(x, y, table.get_rgba(x / 2, y / 2));
        }
        return zoomed;
    }());
}

// Export writes char_tables.xml and one PNG per table. A copy of that folder with table 1 in
// direct colour, and a folder that does not exist, are each refused with a box, and the font stays
// equal to the clone and unmarked.
TEST_F(MiscGraphicsTest, FontFoldersImportBackAndRefusedFoldersChangeNothing) {
    open();
    auto& shown = show<LxMiscGraphicsFontPage>("FONT/kanji.dat");
    const auto font = std::dynamic_pointer_cast<lanternox_files::CharTableFont>(
        module->get_font(FontOpenDescription("FONT/kanji.dat", std::nullopt, lanternox_files::FontType::FONT_SIR0)));
    // Cloned before any import, so the comparisons below use a copy that imports cannot change.
    const auto original = std::shared_ptr<lanternox_files::Model>(font->clone());
    const auto& kept = dynamic_cast<const lanternox_files::CharTableFont&>(*original);
    const fs::path folder = dir / "font";
    fs::create_directories(folder);
    shown.export_to(folder);
    for (const char* name : {"char_tables.xml", "table-0.png", "table-1.png", "table-2.png"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }

    // A direct-colour table image is refused; the font stays whole and unmarked.
    const fs::path rgb = dir / "rgb";
    fs::create_directories(rgb);
    fs::copy(folder, rgb, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    lximage::Image::read_png_file(folder / "table-1.png").to_rgba().save_png(rgb / "table-1.png");
    for (const fs::path& bad : {rgb, dir / "nothing-here"}) {
        SCOPED_TRACE(bad.string());
        const auto box = box_of([&] { shown.import_from(bad); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->first, "Error importing font.");
        EXPECT_TRUE(*font == kept);
        EXPECT_FALSE(project->is_modified("FONT/kanji.dat"));
    }

    // A folder holding the images of tables 0 and 2 only hands over those two.
    const fs::path two = dir / "two";
    fs::create_directories(two);
    for (const char* name : {"char_tables.xml", "table-0.png", "table-2.png"}) fs::copy(folder / name, two / name);
    // Only tables whose image is in the folder are handed over: 0 and 2, in that order.
    const auto read = misc_graphics::read_font_folder(two);
    std::vector<int> ids;
    for (const auto& [id, image] : read.tables) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{0, 2}));

    // The exported folder imports back to the same font.
    font->delete_entry(font->get_entries_from_table(1).front());
    EXPECT_FALSE(box_of([&] { shown.import_from(folder); }));
    EXPECT_TRUE(*font == kept);
    EXPECT_TRUE(project->is_modified("FONT/kanji.dat"));
    EXPECT_EQ(shown.table_select().get_active_row_number(), 0);
}

// The staff font has twelve entries and entry 5 is empty, so that index shows the "no_entry_label"
// child. Typing 99 is clamped to 11, the last index, and that entry is shown at four times its
// width.
TEST_F(MiscGraphicsTest, GraphicFontPageShowsEmptyEntriesAndImportsTheChosenCount) {
    open();
    auto& shown = show<LxMiscGraphicsGraphicFontPage>("FONT/staffont.dat");
    const auto font = module->get_graphic_font(
        FontOpenDescription("FONT/staffont.dat", "FONT/staffont.pal", lanternox_files::FontType::GRAPHIC_FONT));
    ASSERT_EQ(font->get_nb_entries(), 12u);
    EXPECT_EQ(shown.stack().get_visible_child_name(), "entry_viewer");
    shown.entry_field().set_value(5);
    EXPECT_EQ(shown.stack().get_visible_child_name(), "no_entry_label");
    shown.entry_field().set_text("99");
    shown.entry_field().update();
    EXPECT_EQ(shown.entry_field().get_value_as_int(), 11);
    EXPECT_EQ(shown.stack().get_visible_child_name(), "entry_viewer");
    EXPECT_EQ(shown.shown_surface()->get_width(), font->get_entry(11)->width() * 4);

    // The count field holds typed text to 1..9999.
    shown.count_field().set_range(1, 9999);
    for (const auto& [typed, held] : std::vector<std::pair<std::string, int>>{{"0", 1}, {"abc", 1}, {"12000", 9999}, {"40", 40}}) {
        SCOPED_TRACE(typed);
        shown.count_field().set_text(typed);
        shown.count_field().update();
        EXPECT_EQ(shown.count_field().get_value_as_int(), held);
    }

    // Export writes no file for the empty entry; the preset count imports it back the same.
    const lanternox_files::GraphicFont original = *font;
    const fs::path folder = dir / "glyphs";
    fs::create_directories(folder);
    shown.export_to(folder);
    EXPECT_TRUE(fs::exists(folder / "0004.png"));
    EXPECT_FALSE(fs::exists(folder / "0005.png"));
    EXPECT_TRUE(fs::exists(folder / "0011.png"));
    EXPECT_FALSE(box_of([&] { shown.import_from(folder, font->get_nb_entries()); }));
    EXPECT_EQ(*font, original);
    EXPECT_TRUE(project->is_modified("FONT/staffont.dat"));
    EXPECT_TRUE(project->is_modified("FONT/staffont.pal"));

    // Forty files: a count of 50 leaves the last ten empty, a count of 3 keeps three.
    const fs::path forty = dir / "forty";
    fs::create_directories(forty);
    // An 8 by 8 image with a two-colour palette, every pixel set to index 1.
    const auto picture = lximage::Image::new_indexed(8, 8, {{0, 0, 0, 255}, {9, 9, 9, 255}}, 1);
    for (size_t i = 0; i < 40; ++i) picture.save_png(forty / misc_graphics::graphic_font_file_name(i));
    // Forty files with a count of 50 make entries 40 to 49 empty. Importing with 40 and then 3
    // cuts the font to three entries.
    shown.import_from(forty, 50);
    ASSERT_EQ(font->get_nb_entries(), 50u);
    EXPECT_TRUE(font->get_entry(39));
    for (size_t i = 40; i < 50; ++i) EXPECT_FALSE(font->get_entry(i));
    shown.import_from(forty, 40);
    shown.import_from(forty, 3);
    EXPECT_EQ(font->get_nb_entries(), 3u);

    // A direct-colour file is refused and changes nothing.
    const lanternox_files::GraphicFont three = *font;
    // 0001.png is replaced by a direct-colour image, so the next import is refused and the font
    // keeps its three entries.
    lximage::Image::new_rgba(8, 8).save_png(forty / "0001.png");
    const auto box = box_of([&] { shown.import_from(forty, 40); });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, "Error importing font.");
    EXPECT_EQ(*font, three);
    // A folder without any of the font's files would empty the whole font: refused.
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    const auto none = box_of([&] { shown.import_from(empty, 3); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->first, "Error importing font.");
    // The box names the expected files from 0000.png up to the count minus one, here 0002.png for
    // a count of 3.
    EXPECT_NE(none->second.find("0000.png to 0002.png"), std::string::npos) << none->second;
    EXPECT_EQ(*font, three);
    // The index is zero-padded to four digits.
    EXPECT_EQ(misc_graphics::graphic_font_file_name(7), "0007.png");
    EXPECT_EQ(misc_graphics::graphic_font_file_name(123), "0123.png");
}

// A WTE row comes right after the W16 of the same base name, and a WTU with no WTE gets no row.
// Each case checks the row's description: the WTE name, the optional WTU name and whether both are
// members of dungeon.bin. Every row builds a page.
TEST_F(MiscGraphicsTest, TextureRowsPairTheirTablesAndMarkTheirFilesOrTheContainer) {
    open();
    std::vector<std::string> names;
    for (const auto& row : root_row().children()) names.push_back(row.entry().name);
    const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(at("SYSTEM/icons.wte"), at("SYSTEM/icons.w16") + 1);
    EXPECT_EQ(std::find(names.begin(), names.end(), "SYSTEM/orphan.wtu"), names.end());

    struct Case {
        const char* row;
        const char* wte;
        std::optional<std::string> wtu;
        bool in_dungeon_bin;
    };
    const Case cases[] = {
        {"SYSTEM/sky.wte", "SYSTEM/sky.wte", "SYSTEM/sky.wtu", false},
        {"SYSTEM/plain.wte", "SYSTEM/plain.wte", std::nullopt, false},
        {"dungeon.bin:water.wte", "water.wte", "water.wtu", true},
        {"dungeon.bin:lava.wte", "lava.wte", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const ItemTreeEntry entry = row_named(c.row).entry();
        EXPECT_EQ(entry.view_class->name(), "LxMiscGraphicsWteWtuPage");
        const auto description = entry.item_data.record<WteOpenDescription>();
        ASSERT_TRUE(description);
        EXPECT_EQ(description->wte_filename, c.wte);
        EXPECT_EQ(description->wtu_filename, c.wtu);
        EXPECT_EQ(description->in_dungeon_bin, c.in_dungeon_bin);
        // The presence line names the texture.
        EXPECT_EQ(description->presence_text("wte_filename"), c.wte);
        EXPECT_TRUE(entry.view_class->create_widget(*module, entry.item_data));
    }
    // zmappat rows carry their member name within dungeon.bin as the item data.
    EXPECT_EQ(row_named("dungeon.bin:minimap.zmappat").entry().item_data, ItemData("minimap.zmappat"));

    // A texture of the ROM marks its two files and its row.
    const auto sky_description = row_named("SYSTEM/sky.wte").entry().item_data.record<WteOpenDescription>();
    auto sky = module->get_wte("SYSTEM/sky.wte");
    auto sky_table = module->get_wtu("SYSTEM/sky.wtu");
    EXPECT_EQ(sky->actual_dimensions(), (std::pair<int, int>{200, 180}));
    module->mark_wte_as_modified(*sky_description, sky, sky_table);
    EXPECT_TRUE(project->is_modified("SYSTEM/sky.wte"));
    EXPECT_TRUE(project->is_modified("SYSTEM/sky.wtu"));
    EXPECT_EQ(label(row_named("SYSTEM/sky.wte")), "*SYSTEM/sky.wte");
    EXPECT_FALSE(project->is_modified("DUNGEON/dungeon.bin"));

    // Members are stored into the container, which is marked with the member's row.
    const auto water_description = row_named("dungeon.bin:water.wte").entry().item_data.record<WteOpenDescription>();
    auto water = std::dynamic_pointer_cast<lanternox_files::Wte>(module->get_dungeon_bin_file("water.wte"));
    auto water_table = std::dynamic_pointer_cast<lanternox_files::Wtu>(module->get_dungeon_bin_file("water.wtu"));
    ASSERT_TRUE(water && water_table);
    // A changed copy is handed to mark_wte_as_modified. It replaces the member object inside
    // dungeon.bin, so the getter then returns that very copy, and only the water row gets the '*'
    // label.
    auto copy = std::make_shared<lanternox_files::Wte>(*water);
    copy->palette[0] = {1, 2, 3, 255};
    module->mark_wte_as_modified(*water_description, copy, water_table);
    EXPECT_EQ(module->get_dungeon_bin_file("water.wte"), copy);
    EXPECT_TRUE(project->is_modified("DUNGEON/dungeon.bin"));
    EXPECT_EQ(label(row_named("dungeon.bin:water.wte")), "*dungeon.bin:water.wte");
    EXPECT_EQ(label(row_named("dungeon.bin:minimap.zmappat")), "dungeon.bin:minimap.zmappat");
    // zmappat members work the same way: the passed object becomes the member and its row is
    // marked.
    auto pattern = std::make_shared<lanternox_files::ZMappaT>(
        *std::dynamic_pointer_cast<lanternox_files::ZMappaT>(module->get_dungeon_bin_file("minimap_dark.zmappat")));
    module->mark_zmappat_as_modified(pattern, "minimap_dark.zmappat");
    EXPECT_EQ(module->get_dungeon_bin_file("minimap_dark.zmappat"), pattern);
    EXPECT_EQ(label(row_named("dungeon.bin:minimap_dark.zmappat")), "*dungeon.bin:minimap_dark.zmappat");
}

// Pages draw their whole widget tree: the drawing area's part of the rendered page is what the
// drawing area renders alone (a page that took over the draw of its own widget painted its image
// over everything instead).
TEST_F(MiscGraphicsTest, PagesDrawTheirControlsAroundTheirImage) {
    // For each page the area's offset inside the page is found, the whole page is drawn to one
    // surface and the drawing area alone to another. The crop of the first at that offset must
    // equal the second, and y > 0 shows that controls sit above the area.
    open();
    for (const char* row : {"SYSTEM/title.chr", "cart_removed.at", "FONT/kanji.dat", "FONT/staffont.dat"}) {
        SCOPED_TRACE(row);
        const ItemTreeEntry entry = row_named(row).entry();
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        // page and window belong to the fixture, so each pass replaces the previous pass's page
        // and window.
        page.reset(view.release());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        window->add(*page);
        window->show_all();
        test::process_pending();
        // Forces size allocation now, so the allocated sizes and coordinates read below are the
        // laid-out ones rather than zero.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        auto* area = test::find_child<Gtk::DrawingArea>(*page, "draw");
        ASSERT_NE(area, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(area->translate_coordinates(*page, 0, 0, x, y));
        EXPECT_GT(y, 0);
        const int width = area->get_allocated_width(), height = area->get_allocated_height();
        auto whole = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, page->get_allocated_width(),
                                                 page->get_allocated_height());
        // Draws through the page's whole widget tree onto the surface, without showing anything on
        // screen.
        gtk_widget_draw(GTK_WIDGET(page->gobj()), Cairo::Context::create(whole)->cobj());
        auto alone = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        gtk_widget_draw(GTK_WIDGET(area->gobj()), Cairo::Context::create(alone)->cobj());
        EXPECT_EQ(cairo_surface_to_image(whole).crop(x, y, width, height), cairo_surface_to_image(alone));
    }
}

}  // namespace
}  // namespace lanternox
