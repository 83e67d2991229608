/*
 * Drives the dungeon background page through its own handlers and through a BgMenuController whose
 * user prompts go to a stub. The stub forwards every question to a shared DungeonBgAsked. Each
 * test sets in advance what dialogs return, which file name is chosen and what the palette editor
 * yields, and afterwards reads the collected errors. The tests cover zoom limits, painting by
 * mouse, the state kept over a menu edit, map export and import with failing inputs, and the
 * format info buttons with the animation timer.
 */
#include "lanternox/module/dungeon_graphics/widget/dungeon_bg_page.h"

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/iconview.h>
#include <gtkmm/toggletoolbutton.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dungeon_bg_fixture.h"
#include "image/image.h"
#include "lanternox/module/dungeon_graphics/bg_drawer.h"
#include "lanternox/module/dungeon_graphics/controller/bg_menu.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using dungeon_graphics::BgMenuController;
using dungeon_graphics::BgMenuInteraction;
using dungeon_graphics::LxDungeonGraphicsDungeonBgPage;

// What the menu asked of the user, and what the test answers.
struct DungeonBgAsked {
    // By default every dialog is accepted.
    std::function<int(Gtk::Dialog&)> run = [](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_OK); };
    // Returned as the chosen save file by both choosers; when empty, no file is chosen.
    std::optional<std::string> save_name;
    std::vector<std::pair<std::string, std::string>> errors;  // title, text
    // Without an editor, edit_palettes returns nullopt.
    std::function<std::optional<std::vector<lanternox_files::Palette>>(const BgMenuInteraction::NamedPalettes&)>
        palette_editor;
};

class DungeonBgStubInteraction : public BgMenuInteraction {
public:
    explicit DungeonBgStubInteraction(std::shared_ptr<DungeonBgAsked> asked_) : asked(std::move(asked_)) {}
    int run(Gtk::Dialog& dialog) override { return asked->run(dialog); }
    // The filter argument is ignored; both choosers give the same name.
    std::optional<std::string> choose_save_file(const std::string&) override { return asked->save_name; }
    std::optional<std::string> choose_save_file_without_filter(const std::string&) override {
        return asked->save_name;
    }
    void show_box(Box, const std::string& text, const std::optional<std::string>& title) override {
        // A box without a title is recorded with an empty title.
        asked->errors.emplace_back(title.value_or(""), text);
    }
    void show_error(std::exception_ptr, const std::string& text, const std::string& title) override {
        asked->errors.emplace_back(title, text);
    }
    std::optional<std::vector<lanternox_files::Palette>> edit_palettes(const NamedPalettes& palettes, bool, bool,
                                                                      bool) override {
        return asked->palette_editor ? asked->palette_editor(palettes) : std::nullopt;
    }

private:
    std::shared_ptr<DungeonBgAsked> asked;
};

constexpr size_t BG_ENTRY = dungeon_graphics::NUMBER_OF_TILESETS;  // background 0 (shown as 170)

class DungeonBgPageTest : public test::DungeonBgFixture {
protected:
    void TearDown() override {
        // The controller refers to the page, so it is dropped before the fixture closes the page.
        menu.reset();
        DungeonBgFixture::TearDown();
    }
    LxDungeonGraphicsDungeonBgPage& show_bg(size_t background) {
        // The old controller goes before open_entry destroys the page it refers to.
        menu.reset();
        auto& page = open_entry<LxDungeonGraphicsDungeonBgPage>(BG_ENTRY + background);
        menu = std::make_unique<BgMenuController>(page, std::make_unique<DungeonBgStubInteraction>(asked));
        return page;
    }
    static int selected_chunk(LxDungeonGraphicsDungeonBgPage& page) {
        const auto selected = page.chunks_view().get_selected_items();
        // -1 when nothing or more than one chunk is selected, otherwise the first index of the
        // selected path.
        return selected.size() == 1 ? selected.front()[0] : -1;
    }
    static void pick(LxDungeonGraphicsDungeonBgPage& page, int chunk) {
        page.chunks_view().select_path(Gtk::TreePath(std::to_string(chunk)));
    }
    std::shared_ptr<DungeonBgAsked> asked = std::make_shared<DungeonBgAsked>();
    std::unique_ptr<BgMenuController> menu;
};

TEST_F(DungeonBgPageTest, ZoomStopsAtOneSixtyFourthAndAtOneHundredTwentyEight) {
    auto& page = show_bg(0);
    auto side = [&page] {
        int w = 0;
        int h = 0;
        page.draw_area().get_size_request(w, h);
        EXPECT_EQ(w, h);
        return w;
    };
    // 768 at scale 1 is the whole 32-chunk map.
    EXPECT_EQ(side(), 768);
    struct Step {
        bool in;
        double scale;
        int side;
    };
    // 768 / 64 = 12; 768 / 2^k is whole on every step.
    const std::vector<Step> steps = {{false, 0.5, 384},   {false, 0.25, 192},    {false, 0.125, 96},
                                     {false, 0.0625, 48}, {false, 0.03125, 24},  {false, 0.015625, 12},
                                     {false, 0.015625, 12}, {true, 0.03125, 24}, {true, 0.0625, 48},
                                     {true, 0.125, 96},   {true, 0.25, 192},     {true, 0.5, 384},
                                     {true, 1, 768}};
    for (const Step& step : steps) {
        step.in ? page.on_zoom_in() : page.on_zoom_out();
        EXPECT_DOUBLE_EQ(page.get_scale_factor(), step.scale);
        EXPECT_EQ(side(), step.side) << step.scale;
        EXPECT_DOUBLE_EQ(page.drawer().get_scale(), step.scale);
        EXPECT_EQ(page.chunk_renderer()->cell_size(), static_cast<int>(24 * step.scale));
    }
    for (int i = 1; i <= 8; ++i) {
        page.on_zoom_in();
        // From scale 1 each zoom-in doubles, reaching 128 on the seventh; the eighth is held at
        // 128.
        EXPECT_DOUBLE_EQ(page.get_scale_factor(), std::min(128.0, std::pow(2.0, i))) << i << " zoom-ins";
    }
    // 768 * 128 = 98304 pixels on each side.
    EXPECT_EQ(side(), 768 * 128);
}

TEST_F(DungeonBgPageTest, PaintingSnapsToChunksAndStaysInsideTheMap) {
    auto& page = show_bg(1);
    // The model the page paints into.
    auto dbg = module->get_bg_dbg(1);
    const auto before = dbg->mappings;
    EXPECT_EQ(selected_chunk(page), 0) << "the first chunk is the brush at first";
    EXPECT_EQ(page.drawer().get_selected_chunk_id(), 0);

    pick(page, 3);
    EXPECT_EQ(page.drawer().get_selected_chunk_id(), 3);
    // Just right of and just below the map: nothing changes and nothing is marked.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{768, 5}, {5, 768}, {800, 900}, {-1, 5}}) {
        page.on_bg_draw_press(x, y, 1);
        page.on_bg_draw_release(1);
    }
    EXPECT_EQ(dbg->mappings, before);
    EXPECT_FALSE(container_marked());
    EXPECT_FALSE(entry_marked(BG_ENTRY + 1));

    // Other buttons do not paint.
    page.on_bg_draw_press(24 * 2 + 3, 24 * 4 + 23, 3);
    EXPECT_EQ(dbg->mappings, before);

    // (51, 119) lies in column 51 / 24 = 2 and row 119 / 24 = 4, so cell 4 * 32 + 2 = 130 gets
    // chunk 3.
    page.on_bg_draw_press(24 * 2 + 3, 24 * 4 + 23, 1);
    EXPECT_EQ(dbg->mappings[4 * 32 + 2], 3);
    // The drawer's own mappings follow the model.
    EXPECT_EQ(page.drawer().mappings, dbg->mappings);
    EXPECT_TRUE(container_marked());
    EXPECT_TRUE(entry_marked(BG_ENTRY + 1));
    // Dragging paints and moves the brush to the chunk's corner; releasing stops.
    page.on_bg_draw_motion(24 * 7 + 20, 24 * 4 + 1);
    EXPECT_EQ(dbg->mappings[4 * 32 + 7], 3);
    EXPECT_DOUBLE_EQ(page.drawer().get_mouse_x(), 24 * 7);
    EXPECT_DOUBLE_EQ(page.drawer().get_mouse_y(), 24 * 4);
    page.on_bg_draw_release(1);
    const auto painted = dbg->mappings;
    // After release, motion no longer paints.
    page.on_bg_draw_motion(24 * 9, 24 * 9);
    EXPECT_EQ(dbg->mappings, painted);

    // Zoomed in twice, a pointer position is four times the map's pixels.
    page.on_zoom_in();
    page.on_zoom_in();
    pick(page, 0);
    // Divided by scale 4 this is map pixel (191, 96), again column 7, row 4.
    page.on_bg_draw_press(4 * (24 * 7 + 23), 4 * (24 * 4), 1);
    page.on_bg_draw_release(1);
    EXPECT_EQ(dbg->mappings[4 * 32 + 7], 0) << "chunk 0 empties the cell";
    EXPECT_EQ(dbg->mappings[4 * 32 + 2], 3);
    // Map x 768 is past the right edge, so cell 31, the last in row 0, is not painted.
    page.on_bg_draw_press(4 * 768, 10, 1);
    EXPECT_EQ(dbg->mappings[31], before[31]);
}

TEST_F(DungeonBgPageTest, AfterAMenuChangeTheBrushIsChunkZeroAgainAndZoomAndSwitchesStay) {
    auto& page = show_bg(0);
    // Brush, zoom and both switches are changed before the palette edit.
    pick(page, 4);
    page.on_zoom_in();
    page.chunk_grid_toggle().set_active(false);
    page.backdrop_toggle().set_active(true);
    EXPECT_FALSE(page.drawer().get_draw_chunk_grid());
    EXPECT_TRUE(page.drawer().get_pink_bg());
    EXPECT_TRUE(page.chunk_renderer()->get_pink_bg());
    EXPECT_EQ(page.drawer().get_selected_chunk_id(), 4);

    // The editor returns the palettes it was shown, with byte 3 of palette 1 set to 200.
    asked->palette_editor = [](const BgMenuInteraction::NamedPalettes& tabs) {
        std::vector<lanternox_files::Palette> palettes;
        for (const auto& [name, palette] : tabs) palettes.push_back(palette);
        palettes[1][3] = 200;
        return std::optional(palettes);
    };
    menu->on_men_palettes_edit_activate();
    EXPECT_EQ(module->get_bg_dpl(0)->palettes[1][3], 200);
    // After the edit the brush is back to chunk 0, while scale 2, cell size 48 and the switches
    // are kept.
    EXPECT_EQ(selected_chunk(page), 0);
    EXPECT_EQ(page.drawer().get_selected_chunk_id(), 0);
    EXPECT_DOUBLE_EQ(page.drawer().get_scale(), 2);
    EXPECT_EQ(page.chunk_renderer()->cell_size(), 48);
    EXPECT_FALSE(page.drawer().get_draw_chunk_grid());
    EXPECT_TRUE(page.chunk_renderer()->get_pink_bg()) << "the new chunk renderer takes the backdrop";
    EXPECT_TRUE(entry_marked(BG_ENTRY));
}

TEST_F(DungeonBgPageTest, AnExportedMapImportsToTheSamePictureAndARefusedOneChangesNothing) {
    auto& page = show_bg(0);
    auto dbg = module->get_bg_dbg(0);
    auto dpc = module->get_bg_dpc(0);
    auto dpci = module->get_bg_dpci(0);
    auto dpl = module->get_bg_dpl(0);
    // A reference picture composed from the models before any change.
    const auto picture = dbg->to_image(*dpc, *dpci, dpl->palettes);

    // No extension is given; the export adds .png.
    asked->save_name = (scratch() / "map").string();
    menu->on_men_map_export_activate();
    const auto written = scratch() / "map.png";
    ASSERT_TRUE(std::filesystem::exists(written)) << "the extension is added";
    EXPECT_FALSE(container_marked()) << "an export changes nothing";

    // The import dialog is answered by putting the exported file into its layer 1 chooser before
    // accepting.
    asked->run = [&](Gtk::Dialog&) {
        page.menu_widgets().map_import_layer1_file->set_filename(written.string());
        return static_cast<int>(Gtk::RESPONSE_OK);
    };
    menu->on_men_map_import_activate();
    EXPECT_TRUE(asked->errors.empty());
    EXPECT_EQ(dbg->to_image(*dpc, *dpci, dpl->palettes), picture);
    EXPECT_TRUE(entry_marked(BG_ENTRY));
    EXPECT_EQ(page.drawer().mappings, dbg->mappings);
    // One chunk image list for each chunk of the model.
    EXPECT_EQ(page.chunk_images().surfaces.size(), dpc->chunks.size());

    // 17 colours in one tile: the error is shown, the four models stay.
    auto spoiled = picture;
    // Pixels (i % 8, i / 8) for i = 0 to 16 all fall in the top-left 8 by 8 tile and get 17
    // different indices.
    for (int i = 0; i < 17; ++i) spoiled.set_index(i % 8, i / 8, static_cast<uint8_t>(i));
    const auto seventeen = scratch() / "seventeen.png";
    spoiled.save_png(seventeen);
    asked->run = [&](Gtk::Dialog&) {
        page.menu_widgets().map_import_layer1_file->set_filename(seventeen.string());
        return static_cast<int>(Gtk::RESPONSE_OK);
    };
    // Copies of the four models to compare with after the refused import.
    const auto dbg_before = *dbg;
    const auto dpc_before = *dpc;
    const auto dpci_before = *dpci;
    const auto dpl_before = *dpl;
    menu->on_men_map_import_activate();
    ASSERT_EQ(asked->errors.size(), 1u);
    // show_box was called without a title.
    EXPECT_EQ(asked->errors[0].first, "") << "the error box's own title";
    EXPECT_NE(asked->errors[0].second.find("17 colours"), std::string::npos) << asked->errors[0].second;
    EXPECT_TRUE(*dbg == dbg_before);
    EXPECT_TRUE(*dpc == dpc_before);
    EXPECT_TRUE(*dpci == dpci_before);
    EXPECT_TRUE(*dpl == dpl_before);

    // A cancelled dialog changes and marks nothing.
    asked->run = [](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_CANCEL); };
    // The dialog is cancelled, so nothing is written even though a name is set.
    asked->save_name = (scratch() / "never").string();
    menu->on_men_map_export_activate();
    EXPECT_FALSE(std::filesystem::exists(scratch() / "never.png"));
}

TEST_F(DungeonBgPageTest, AMapThatCannotBeWrittenOrReadIsShownAndMarksNothing) {
    auto& page = show_bg(0);
    // A file that cannot be written (a missing folder) is the user's to mend, shown in a normal box.
    asked->save_name = (scratch() / "no-such-folder" / "map").string();
    menu->on_men_map_export_activate();
    ASSERT_EQ(asked->errors.size(), 1u);
    // A failed write goes through a box with this title.
    EXPECT_EQ(asked->errors[0].first, "Error exporting the map.");
    EXPECT_NE(asked->errors[0].second.find("no-such-folder"), std::string::npos) << asked->errors[0].second;

    // A file that is no PNG: the error, and nothing changed or marked.
    const auto junk = scratch() / "junk.png";
    // A file with a .png name but plain text inside.
    std::ofstream(junk) << "not a picture";
    asked->run = [&](Gtk::Dialog&) {
        page.menu_widgets().map_import_layer1_file->set_filename(junk.string());
        return static_cast<int>(Gtk::RESPONSE_OK);
    };
    const auto dbg_before = *module->get_bg_dbg(0);
    menu->on_men_map_import_activate();
    // The export error is still in the list, so the import adds the second.
    ASSERT_EQ(asked->errors.size(), 2u);
    EXPECT_TRUE(*module->get_bg_dbg(0) == dbg_before);
    EXPECT_FALSE(entry_marked(BG_ENTRY));
    EXPECT_FALSE(container_marked());
}

TEST_F(DungeonBgPageTest, FormatButtonsShowTheirTextsAndTheAnimationTicks) {
    auto& page = show_bg(0);
    std::vector<std::string> shown_texts;
    // Info texts are collected here instead of being shown in a box.
    page.set_info_box([&](const std::string& text) { shown_texts.push_back(text); });
    const std::vector<std::pair<Gtk::Dialog*, const char*>> buttons = {
        {page.menu_widgets().dialog_map_export, "map_export_format_info"},
        {page.menu_widgets().dialog_chunks_import, "chunks_import_format_info"},
        {page.menu_widgets().dialog_tiles_export, "tiles_export_format_info"}};
    for (const auto& [dialog, id] : buttons) {
        // Each button is found by its id inside its dialog.
        auto* button = test::find_child<Gtk::Button>(*dialog, id);
        ASSERT_NE(button, nullptr) << id;
        button->clicked();
    }
    ASSERT_EQ(shown_texts.size(), 3u);
    EXPECT_TRUE(shown_texts[0].starts_with("- The images is a 256-color indexed PNG.\n"));
    EXPECT_TRUE(shown_texts[1].starts_with("- The image is a 256-color indexed PNG.\n"));
    // The map export and chunk import texts differ only in their first line.
    EXPECT_EQ(shown_texts[0].substr(shown_texts[0].find('\n')), shown_texts[1].substr(shown_texts[1].find('\n')));
    EXPECT_TRUE(shown_texts[2].starts_with("- The image consists of 8x8 tiles.\n"));

    // Background 0 has an animated palette: its duration is short and the ticks advance it.
    EXPECT_LT(page.pal_ani_durations(), dungeon_graphics::DISABLED_PALETTE_DURATION);
    EXPECT_TRUE(page.drawer().has_timer());
    const int before = page.drawer().get_animation_context().get_pal_frame_counter();
    // Ticking one more time than the duration must reach another palette frame.
    for (int i = 0; i < page.pal_ani_durations() + 1; ++i) page.drawer().tick();
    EXPECT_NE(page.drawer().get_animation_context().get_pal_frame_counter(), before);
}

}  // namespace
}  // namespace lanternox
