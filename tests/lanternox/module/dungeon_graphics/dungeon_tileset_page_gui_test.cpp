/*
 * Drives a tileset page of the dungeon graphics module in a shown window and checks what its rules
 * grid, chunk renderers, menu actions and exchange tab do to the tileset's models and modified
 * marks. A fixture opens a tileset's page and gives its menu controller a stub interaction. The
 * stub records each box, error and editor call in a shared Asked record, and it answers from
 * fields the test fills in beforehand. A derived fixture does the same for the exchange tab with
 * ExchangeAsked. Tests call controller or page handlers directly, then compare the module's Dma,
 * Dpc, Dpci, Dpl and Dpla objects, the tree labels and the project's modified state with
 * snapshots. The page remembers its last tab for the whole class, so the fixture forces that tab
 * before building each page.
 */
#include "lanternox/module/dungeon_graphics/widget/tileset_page.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/iconview.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fstream>

#include <gtkmm/image.h>
#include <pugixml.hpp>

#include "grix/grix.h"
#include "lanternox/support/gtk_test.h"
#include "image/image.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/dungeon_graphics/chunk_drawer.h"
#include "lanternox/module/dungeon_graphics/controller/bg_menu.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/dungeon_data/tileset_properties.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using dungeon_graphics::BgMenuController;
using dungeon_graphics::BgMenuInteraction;
using dungeon_graphics::DungeonChunkCellDrawer;
using dungeon_graphics::DungeonGraphicsModule;
using dungeon_graphics::LxDungeonGraphicsTilesetPage;
using dungeon_graphics::TilesetExchangeInteraction;
using namespace lanternox_files;
namespace fs = std::filesystem;

// What the menu asked of the user, and what the test answers.
struct Asked {
    // By default this confirms without touching the dialog, so a test that needs the dialog's
    // current values leaves it alone. Tests that need input replace it with a lambda that fills
    // the dialog's widgets before it returns a response.
    std::function<int(Gtk::Dialog&)> run = [](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_OK); };
    // An empty value stands for a cancelled file chooser; choose_save_file hands it back unchanged
    // and ignores the suggested name.
    std::optional<std::string> save_name;
    // Each show_box call appends one pair in call order, so tests count warnings by the size of
    // this list.
    std::vector<std::pair<std::optional<std::string>, std::string>> boxes;  // title, text
    // show_error drops the exception pointer and keeps only the title and the text.
    std::vector<std::pair<std::string, std::string>> errors;              // title, text
    // When empty, edit_chunks answers nullopt, the same answer a cancelled editor gives. Its
    // argument is the flat mapping list the controller hands over.
    std::function<std::optional<std::vector<TilemapEntry>>(const std::vector<TilemapEntry>&)> chunk_editor;
    // Every edit_palettes call is recorded here before the editor is asked, so the tabs can be
    // inspected even when the editor answers nullopt.
    std::vector<BgMenuInteraction::NamedPalettes> palette_tabs;
    // Parallel to palette_tabs, it holds disable_color0, allow_adding_removing and
    // show_make_unique in that order, the order the tests compare them with make_tuple.
    std::vector<std::tuple<bool, bool, bool>> palette_options;
    // When empty, edit_palettes answers nullopt, so the models stay as they were.
    std::function<std::optional<std::vector<Palette>>(const BgMenuInteraction::NamedPalettes&)> palette_editor;
};

// Forwards each BgMenuInteraction call to the shared Asked record. The record is held by shared
// pointer, so the fixture keeps reading and changing the same record after the controller owns the
// stub.
class StubInteraction : public BgMenuInteraction {
public:
    explicit StubInteraction(std::shared_ptr<Asked> asked_) : asked(std::move(asked_)) {}
    int run(Gtk::Dialog& dialog) override { return asked->run(dialog); }
    std::optional<std::string> choose_save_file(const std::string&) override { return asked->save_name; }
    void show_box(Box, const std::string& text, const std::optional<std::string>& title) override {
        asked->boxes.emplace_back(title, text);
    }
    void show_error(std::exception_ptr, const std::string& text, const std::string& title) override {
        asked->errors.emplace_back(title, text);
    }
    // The graphics provider, the palettes provider and the trailing int are ignored; only the
    // mappings reach the test's editor.
    std::optional<std::vector<TilemapEntry>> edit_chunks(const std::vector<TilemapEntry>& mappings,
                                                         tiled_img::AbstractTileGraphicsProvider&,
                                                         tiled_img::AbstractTilePalettesProvider&, int) override {
        return asked->chunk_editor ? asked->chunk_editor(mappings) : std::nullopt;
    }
    // The call is recorded before the editor is consulted, so a nullopt answer still leaves its
    // tabs and options behind.
    std::optional<std::vector<Palette>> edit_palettes(const NamedPalettes& palettes, bool disable_color0,
                                                      bool allow_adding_removing, bool show_make_unique) override {
        asked->palette_tabs.push_back(palettes);
        asked->palette_options.emplace_back(disable_color0, allow_adding_removing, show_make_unique);
        return asked->palette_editor ? asked->palette_editor(palettes) : std::nullopt;
    }

private:
    std::shared_ptr<Asked> asked;
};

// Loads the demo project into the dungeon graphics module. The module, project, page, window and
// temp_config used below come from DemoProjectTest.
class DungeonTilesetPageTest : public test::DemoProjectTest<DungeonGraphicsModule> {
protected:
    DungeonTilesetPageTest() : DemoProjectTest("dungeon_graphics") {}
    // The controller is built on the shown page, so it is dropped first and only then does the
    // base tear the page down.
    void TearDown() override {
        menu.reset();
        DemoProjectTest::TearDown();
    }

    // Opens the page of tileset `i` on `tab`, shown in a window, with a menu controller that asks
    // the stub instead of the user.
    LxDungeonGraphicsTilesetPage& show_tileset(size_t i, int tab = LxDungeonGraphicsTilesetPage::RULES_TAB) {
        // The old controller goes before the old page, so a controller never outlives the page it
        // was built on. The remembered tab is forced before the new page exists, because a new
        // page opens on that tab.
        menu.reset();
        close_page();
        open_on_tab(tab);
        // The page is shown in a 1000 by 800 window.
        auto& shown = show_page<LxDungeonGraphicsTilesetPage>(tileset_row(i), 1000, 800);
        // Each page gets a fresh controller. All of them share `asked`, so answers set before or
        // after this call reach the controller alike.
        menu = std::make_unique<BgMenuController>(shown, std::make_unique<StubInteraction>(asked));
        return shown;
    }
    // The base fixture's current page, cast with dynamic_cast; if another widget type is shown,
    // std::bad_cast is thrown.
    LxDungeonGraphicsTilesetPage& tileset_page() { return dynamic_cast<LxDungeonGraphicsTilesetPage&>(*page); }

    // The class-wide last tab, set by showing a page on it and taking the page down.
    void open_on_tab(int tab) {
        // Returns early when the remembered tab already matches, which avoids building a throwaway
        // page.
        if (LxDungeonGraphicsTilesetPage::last_open_tab() == tab) return;
        const ItemTreeEntry entry = tileset_row(0).entry();
        // Builds a throwaway page from the first tileset row and switches its notebook, which sets
        // the remembered tab. The page is destroyed when `view` goes out of scope.
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        dynamic_cast<LxDungeonGraphicsTilesetPage&>(*view).notebook().set_current_page(tab);
    }

    ItemTreeEntryRef tileset_row(size_t i) const {
        // Tilesets are the children of the first child under the top-level "Dungeon Graphics" row.
        // `i` is not range-checked here.
        return top_row("Dungeon Graphics").children()[0].children()[i];
    }
    bool tileset_marked(size_t i) const {
        // A tileset counts as marked when its final label starts with an asterisk.
        return Glib::ustring((*tileset_row(i).iter())[ItemTree::columns().final_label]).raw().starts_with("*");
    }
    // Asks whether the shared dungeon bin container is modified, as distinct from one tileset's
    // mark.
    bool container_marked() const { return project->is_modified(DUNGEON_BIN_PATH); }

    // Reads column 1 of the row at `position` in the view's model, which must be a Gtk::ListStore.
    // Tests compare that column with the chunk index a selection wrote.
    static int chunk_at(Gtk::IconView& view, int position) {
        auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(view.get_model());
        int chunk = -1;
        store->children()[static_cast<size_t>(position)].get_value(1, chunk);
        return chunk;
    }
    // Clearing first leaves exactly one selected path, the one the page's selection handler then
    // acts on.
    static void select(Gtk::IconView& view, int position) {
        view.unselect_all();
        view.select_path(Gtk::TreePath(std::to_string(position)));
    }
    // Cells rules_cell0 to rules_cell8 run in row-major order, so cell i is row i/3 and column
    // i%3. This matches the grid literals in the tests. Every cell not listed is switched off.
    void set_grid(const std::vector<size_t>& solid_cells) {
        for (size_t i = 0; i < 9; ++i) {
            auto* cell = test::find_child<Gtk::CheckButton>(*page, "rules_cell" + std::to_string(i));
            cell->set_active(std::find(solid_cells.begin(), solid_cells.end(), i) != solid_cells.end());
        }
    }
    // Palette 11 picks the first list of frame-time entries and any other number picks palette
    // 12's. `colour` indexes that list directly.
    Gtk::Entry& frame_time(int palette, size_t colour) {
        auto& widgets = tileset_page().menu_widgets();
        return *(palette == 11 ? widgets.palette_animation11_frame_time : widgets.palette_animation12_frame_time)[colour];
    }
    // Scratch folder for exported and imported files, owned by the base fixture's temporary
    // config.
    fs::path scratch() const { return temp_config->path(); }

    std::shared_ptr<Asked> asked = std::make_shared<Asked>();
    std::unique_ptr<BgMenuController> menu;
};

// ---- Rules -------------------------------------------------------------------------------------

TEST_F(DungeonTilesetPageTest, ARuleCellSetsTheEntryItsViewShowsForThePickedChunk) {
    // Unless a test passes another tab, each page opens on the rules tab.
    auto& shown = show_tileset(0);
    // Only cell 1, the top middle cell, is solid; `grid` mirrors that as rows.
    set_grid({1});
    const std::vector<std::vector<bool>> grid = {{false, true, false}, {false, false, false}, {false, false, false}};
    auto dma = module->get_dma(0);

    // No chunk picked: nothing changes and nothing is marked.
    const auto before = *dma;
    // With no chunk picked, selecting a rule cell must change nothing and mark nothing.
    shown.chunk_picker().unselect_all();
    select(shown.variation_view(2), 3);
    EXPECT_EQ(*dma, before);
    EXPECT_FALSE(tileset_marked(0));
    EXPECT_FALSE(container_marked());

    // Cell 3 is floor: variation 1 of the floor entry for its neighbour key.
    select(shown.chunk_picker(), 7);
    select(shown.variation_view(2), 3);
    // Variation views are numbered from 1 while entry indices start at 0, so view 2 writes index
    // 1.
    EXPECT_EQ(dma->get(DmaType::FLOOR, get_tile_neighbors(grid, 0, 1, false))[1], 7);
    EXPECT_EQ(chunk_at(shown.variation_view(2), 3), 7);
    EXPECT_TRUE(tileset_marked(0));
    EXPECT_TRUE(container_marked());

    // Cell 1 is solid: the wall or the water entry, as the solid type says.
    auto* solid = test::find_child<Gtk::ComboBoxText>(shown, "solid_type");
    // Position 1 is row 0, column 1, the solid cell, so its key is taken with solid true.
    const unsigned key = get_tile_neighbors(grid, 1, 0, true);
    // Each pass switches the solid type, picks a chunk and selects position 1 of view 3. Only the
    // matching type's entry may get the chunk at index 2; the other type's entry must stay as it
    // was.
    for (const auto& [id, type, chunk] : {std::tuple{"wall", DmaType::WALL, 9}, std::tuple{"water", DmaType::WATER, 11}}) {
        solid->set_active_id(id);
        const auto other = type == DmaType::WALL ? DmaType::WATER : DmaType::WALL;
        const auto other_before = dma->get(other, key);
        select(shown.chunk_picker(), chunk);
        select(shown.variation_view(3), 1);
        EXPECT_EQ(dma->get(type, key)[2], chunk) << id;
        EXPECT_EQ(dma->get(other, key), other_before) << id;
        EXPECT_EQ(chunk_at(shown.variation_view(3), 1), chunk) << id;
    }
}

TEST_F(DungeonTilesetPageTest, ExtraRulePositionsMapToTheirTypeAndIndex) {
    auto& shown = show_tileset(0);
    auto dma = module->get_dma(0);
    // The extra rules view holds 48 positions.
    ASSERT_EQ(shown.extra_rules_view().get_model()->children().size(), 48u);
    struct Case {
        int position;
        int chunk;
        DmaExtraType type;
        size_t index;
    };
    // The cases place the positions in blocks of 16. Position 5 is FLOOR1 index 5, position 16
    // starts WALL_OR_VOID at index 0, and position 47 is the last FLOOR2 index, 15.
    for (const Case& c : {Case{16, 2, DmaExtraType::WALL_OR_VOID, 0}, Case{47, 15, DmaExtraType::FLOOR2, 15},
                          Case{5, 4, DmaExtraType::FLOOR1, 5}}) {
        select(shown.chunk_picker(), c.chunk);
        select(shown.extra_rules_view(), c.position);
        EXPECT_EQ(dma->get_extra(c.type)[c.index], c.chunk) << c.position;
        EXPECT_EQ(chunk_at(shown.extra_rules_view(), c.position), c.chunk) << c.position;
    }
    EXPECT_TRUE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, TogglingTheGridAndTheSolidTypeOnlyChangesWhatIsShown) {
    auto& shown = show_tileset(0);
    auto dma = module->get_dma(0);
    const auto before = *dma;
    // Cells 0, 4 and 8 are the diagonal, written out as rows in `grid`.
    set_grid({0, 4, 8});
    const std::vector<std::vector<bool>> grid = {{true, false, false}, {false, true, false}, {false, false, true}};
    // With solid type water, solid cells must show WATER entries and the others FLOOR entries.
    test::find_child<Gtk::ComboBoxText>(shown, "solid_type")->set_active_id("water");
    for (int j = 0; j < 9; ++j) {
        // j/3 is the row and j%3 the column, matching the cell numbering of set_grid.
        const bool solid = grid[static_cast<size_t>(j / 3)][static_cast<size_t>(j % 3)];
        const auto entry = dma->get(solid ? DmaType::WATER : DmaType::FLOOR, get_tile_neighbors(grid, j % 3, j / 3, solid));
        // View v shows entry index v-1 at position j, for all three views.
        for (size_t v = 1; v <= 3; ++v) EXPECT_EQ(chunk_at(shown.variation_view(v), j), entry[v - 1]) << j << " " << v;
    }
    // Toggling only rebuilds the views; the Dma and the marks stay as they were.
    EXPECT_EQ(*dma, before);
    EXPECT_FALSE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, SecondaryTerrainWritesOnlyThisTilesetsEntry) {
    auto& shown = show_tileset(5);
    auto static_data = project->load_rom_data();
    // Secondary terrains are read from the ARM9 binary, one entry per tileset, before anything
    // changes.
    const auto before = HardcodedDungeons::get_secondary_terrains(project->get_binary(BinaryName::ARM9), *static_data);
    auto* choice = test::find_child<Gtk::ComboBox>(shown, "secondary_terrain");
    ASSERT_EQ(choice->get_model()->children().size(), 3u);
    Glib::ustring name;
    // Column 1 holds the display name; row 2 must be "Chasm".
    choice->get_model()->children()[2].get_value(1, name);
    EXPECT_EQ(name, "Chasm");
    // The active row number equals the stored value of entry 5.
    EXPECT_EQ(choice->get_active_row_number(), static_cast<int>(before[5]));

    // If entry 5 is CHASM the choice moves to row 0, otherwise to row 2, so the stored value
    // always changes.
    const int other = before[5] == SecondaryTerrainTableEntry::CHASM ? 0 : 2;
    choice->set_active(other);
    auto after = HardcodedDungeons::get_secondary_terrains(project->get_binary(BinaryName::ARM9), *static_data);
    EXPECT_EQ(static_cast<int>(after[5]), other);
    // Entry 5 is put back on the copy, so the equality below proves that no other tileset's entry
    // moved.
    after[5] = before[5];
    EXPECT_EQ(after, before);
    // The edit marks the container and also tileset 5's row.
    EXPECT_TRUE(container_marked());
    EXPECT_TRUE(tileset_marked(5));
}

// ---- Animation ---------------------------------------------------------------------------------

TEST_F(DungeonTilesetPageTest, RenderersRunOnlyOnTheRulesTabWithOneTimerEach) {
    auto& shown = show_tileset(1);
    // Five renderers are expected. Tests below use the last one as the chunk picker's renderer.
    ASSERT_EQ(shown.renderers().size(), 5u);
    for (auto* renderer : shown.renderers()) {
        EXPECT_TRUE(renderer->is_drawing_active());
        EXPECT_TRUE(renderer->has_timer());
    }
    // Starting again (as the construction's tab switch and the page selection both do) keeps one
    // timer: the animation counters step once per tick.
    auto* picker = shown.renderers().back();
    picker->start();
    const int counter = picker->get_animation_context().get_frame_counter();
    picker->tick();
    EXPECT_EQ(picker->get_animation_context().get_frame_counter(), counter + 1);

    // Leaving the rules tab stops every renderer, after which ticks return false. The tab is
    // remembered for the whole class.
    shown.notebook().set_current_page(0);
    for (auto* renderer : shown.renderers()) EXPECT_FALSE(renderer->is_drawing_active());
    for (auto* renderer : shown.renderers()) EXPECT_FALSE(renderer->tick());
    EXPECT_EQ(LxDungeonGraphicsTilesetPage::last_open_tab(), 0);

    // The next page opens on the last tab shown.
    page.reset();
    window.reset();
    const ItemTreeEntry entry = tileset_row(2).entry();
    std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
    auto& next = dynamic_cast<LxDungeonGraphicsTilesetPage&>(*view);
    EXPECT_EQ(next.notebook().get_current_page(), 0);
    for (auto* renderer : next.renderers()) EXPECT_FALSE(renderer->is_drawing_active());
}

// Paints chunk `chunk` with the picker's renderer into an image.
lximage::Image paint_chunk(DungeonChunkCellDrawer& renderer, int chunk) {
    // The surface is 48 by 48; pixels the renderer does not reach stay at Cairo's cleared value.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 48, 48);
    auto ctx = Cairo::Context::create(surface);
    // chunkidx is set on the shared renderer, so whatever chunk it drew before is replaced.
    renderer.chunkidx = chunk;
    renderer.draw(ctx);
    // Pending drawing is flushed before the raw bytes are read.
    surface->flush();
    lximage::Image image = lximage::Image::new_rgba(48, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            // Rows are `stride` bytes apart. Bytes 2, 1 and 0 are taken as red, green and blue,
            // the layout of Cairo's ARGB32 on little-endian machines. Colours stay premultiplied
            // by alpha.
            const unsigned char* px = surface->get_data() + y * surface->get_stride() + x * 4;
            image.set_rgba(x, y, {px[2], px[1], px[0], px[3]});
        }
    }
    return image;
}

TEST_F(DungeonTilesetPageTest, AnimatedChunksChangeFromTickToTickAndStaticOnesDoNot) {
    // Demo tileset 1 animates chunks 1, 7, ... (palette 10) and 2, 8, ... (palette 11); tileset 0
    // has no animation.
    for (const auto& [tileset, chunk, animated] :
         {std::tuple{1, 1, true}, std::tuple{1, 2, true}, std::tuple{1, 3, false}, std::tuple{0, 1, false}}) {
        auto& shown = show_tileset(static_cast<size_t>(tileset));
        auto* picker = shown.renderers().back();
        const auto first = paint_chunk(*picker, chunk);
        // Ticks as many times as the page's pal_ani_durations, so an animated chunk has moved on
        // before it is drawn again.
        for (int t = 0; t < shown.chunk_images().pal_ani_durations; ++t) picker->tick();
        const auto later = paint_chunk(*picker, chunk);
        EXPECT_EQ(first != later, animated) << "tileset " << tileset << " chunk " << chunk;
    }
    // The last page shown is tileset 0, and the test expects its pal_ani_durations to be 9999.
    EXPECT_EQ(tileset_page().chunk_images().pal_ani_durations, 9999);
}

TEST_F(DungeonTilesetPageTest, DrawersDrawNothingPastTheChunksAndEndWithoutTheirParent) {
    auto& shown = show_tileset(0);
    auto* picker = shown.renderers().back();
    EXPECT_EQ(picker->cell_size(), 6 * DPCI_TILE_DIM);
    // A chunk index far past the end draws nothing, so the image equals a freshly created RGBA
    // image; a real chunk must differ from it.
    const auto blank = paint_chunk(*picker, 999999);
    EXPECT_EQ(blank, lximage::Image::new_rgba(48, 48));
    EXPECT_NE(paint_chunk(*picker, 1), blank);

    // Taken out of the page: the next tick ends the timer and leaves the view alone.
    Gtk::IconView& view = shown.variation_view(1);
    auto* renderer = shown.renderers().front();
    // The extra reference keeps the GObject alive after remove drops the parent's hold, so
    // GTK_IS_ICON_VIEW can still be checked.
    view.reference();  // kept alive (and left over) after it leaves the page
    view.get_parent()->remove(view);
    // With its view out of the page, the renderer's tick returns false and its timer is gone.
    EXPECT_FALSE(renderer->tick());
    EXPECT_FALSE(renderer->has_timer());
    EXPECT_TRUE(GTK_IS_ICON_VIEW(view.gobj()));
}

// ---- Menus -------------------------------------------------------------------------------------

TEST_F(DungeonTilesetPageTest, FrameTimesAreReadStrictlyAndWarnOnce) {
    show_tileset(1);
    auto dpla = module->get_dpla(1);
    // The callback stands in for the user. It types into palette 11's and 12's entries and
    // switches palette 12 off, then confirms.
    asked->run = [&](Gtk::Dialog&) {
        frame_time(11, 0).set_text("abc");
        frame_time(11, 1).set_text(" +12 ");
        frame_time(11, 2).set_text("12abc");
        frame_time(12, 3).set_text("70000");
        frame_time(12, 4).set_text("65535");
        tileset_page().menu_widgets().palette_animation12_enabled->set_active(false);
        return static_cast<int>(Gtk::RESPONSE_OK);
    };
    menu->on_men_palettes_ani_settings_activate();

    const auto& durations = dpla->durations_per_frame_for_colors;
    // "abc" gives 0 and " +12 " gives 12, so spaces around the text and a plus sign are accepted.
    // "12abc" gives 0 because trailing text is refused. Colour 3 was left alone and keeps 8.
    EXPECT_EQ(durations[0], 0);
    EXPECT_EQ(durations[1], 12);
    EXPECT_EQ(durations[2], 0);
    EXPECT_EQ(durations[3], 8);  // as it was
    // Palette 12's entries start at index 16. "70000" is past 65535 and reads as 0, while 65535
    // itself is kept.
    EXPECT_EQ(durations[16 + 3], 0);
    EXPECT_EQ(durations[16 + 4], 65535);
    EXPECT_EQ(durations[16 + 5], 3);  // palette 12 switched off keeps what was entered
    // Index 0 is palette 11, still enabled; index 1 is palette 12, now switched off.
    EXPECT_TRUE(dpla->has_for_palette(0));
    EXPECT_FALSE(dpla->has_for_palette(1));
    // Several bad entries still produce a single warning box.
    ASSERT_EQ(asked->boxes.size(), 1u);
    EXPECT_EQ(asked->boxes[0].first, "Warning!");
    EXPECT_EQ(asked->boxes[0].second, "Some values were invalid (not a number). They were replaced with 0.");
    EXPECT_TRUE(tileset_marked(1));
    // Reloaded: palette 11 alone drives the animation now.
    EXPECT_EQ(tileset_page().chunk_images().surfaces[2].size(), 1u);
    EXPECT_EQ(tileset_page().chunk_images().surfaces[1].size(), 4u);

    // The dialog shows what is stored; cancelling changes nothing.
    asked->run = [](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_CANCEL); };
    const auto stored = *dpla;
    menu->on_men_palettes_ani_settings_activate();
    // The dialog shows the stored value "12", not the text that was typed, and palette 12 switched
    // off.
    EXPECT_EQ(frame_time(11, 1).get_text(), "12");
    EXPECT_FALSE(tileset_page().menu_widgets().palette_animation12_enabled->get_active());
    EXPECT_EQ(*dpla, stored);
    // Cancelling adds no new warning.
    EXPECT_EQ(asked->boxes.size(), 1u);
}

TEST_F(DungeonTilesetPageTest, AnimatedPaletteFramesOpenAsTabsAndComeBackPerColour) {
    show_tileset(1);
    auto dpla = module->get_dpla(1);
    // Returns the tabs' palettes unchanged plus a copy of the last one, which adds one frame.
    asked->palette_editor = [](const BgMenuInteraction::NamedPalettes& tabs) {
        std::vector<Palette> palettes;
        for (const auto& [name, palette] : tabs) palettes.push_back(palette);
        palettes.push_back(palettes.back());
        return std::optional(palettes);
    };
    const auto colour5 = dpla->colors[5];
    // Animation 0 covers the 16 colours checked below; before the edit it shows four frames as
    // tabs.
    menu->edit_palette_ani(0);

    ASSERT_EQ(asked->palette_tabs.size(), 1u);
    const auto& tabs = asked->palette_tabs[0];
    ASSERT_EQ(tabs.size(), 4u);
    // Tabs are named F1 to F4, counting frames from 1.
    for (size_t f = 0; f < 4; ++f) EXPECT_EQ(tabs[f].first, "F" + std::to_string(f + 1));
    // Tab 2 is frame 3. Colour 5 takes bytes 15 to 17 of a palette at three bytes per colour, and
    // frame 3 of colour 5 takes bytes 6 to 8 of the Dpla's colour data at three bytes per frame.
    EXPECT_EQ((std::vector<uint8_t>(tabs[2].second.begin() + 15, tabs[2].second.begin() + 18)),
              (std::vector<uint8_t>(colour5.begin() + 6, colour5.begin() + 9)));
    // Colour 0 stays editable and frames can be added or removed, but there is no make-unique
    // option.
    EXPECT_EQ(asked->palette_options[0], std::make_tuple(false, true, false));
    // After the edit each of the 16 colours holds five frames of three bytes. The test expects
    // palette 1 to report six frames.
    for (size_t c = 0; c < 16; ++c) EXPECT_EQ(dpla->colors[c].size(), 15u) << c;
    EXPECT_EQ(dpla->get_frame_count_for_palette(0), 5u);
    EXPECT_EQ(dpla->get_frame_count_for_palette(1), 6u);
    // The chunk images are rebuilt for the new frame count.
    EXPECT_EQ(tileset_page().chunk_images().surfaces[1].size(), 30u);
    EXPECT_TRUE(tileset_marked(1));

    // Tileset 0 has no palette animation: a warning and no editor.
    show_tileset(0);
    const auto before = *module->get_dpla(0);
    // Tileset 0 has no palette animation, so edit_palette_ani shows a warning and never opens the
    // editor. The palette_tabs count stays at 1.
    menu->edit_palette_ani(1);
    EXPECT_EQ(asked->palette_tabs.size(), 1u);
    ASSERT_EQ(asked->boxes.size(), 1u);
    EXPECT_EQ(asked->boxes[0], std::make_pair(std::optional<std::string>("Warning!"),
                                              std::string("Palette Animation is not enabled for this palette.")));
    EXPECT_EQ(*module->get_dpla(0), before);
    EXPECT_FALSE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, PaletteEditingShowsTwelveNumberedTabs) {
    show_tileset(0);
    auto dpl = module->get_dpl(0);
    Palette changed = dpl->palettes[3];
    // XOR with 0xff flips every bit of byte 3, so the edited palette always differs from the
    // stored one.
    changed[3] ^= 0xff;
    asked->palette_editor = [&](const BgMenuInteraction::NamedPalettes& tabs) {
        std::vector<Palette> palettes;
        for (const auto& [name, palette] : tabs) palettes.push_back(palette);
        palettes[3] = changed;
        return std::optional(palettes);
    };
    menu->on_men_palettes_edit_activate();
    // Twelve tabs numbered from 0, so the last one is "11".
    ASSERT_EQ(asked->palette_tabs.at(0).size(), 12u);
    EXPECT_EQ(asked->palette_tabs[0][11].first, "11");
    // Colour 0 is locked, the count is fixed, and make-unique is offered, the reverse of the
    // animation editor's options.
    EXPECT_EQ(asked->palette_options[0], std::make_tuple(true, false, true));
    EXPECT_EQ(dpl->palettes[3], changed);
    EXPECT_TRUE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, ChunkEditsBecomeTheChunksNineMappingsEach) {
    auto& shown = show_tileset(0);
    auto dpc = module->get_dpc(0);
    const size_t chunks = dpc->chunks.size();

    // A cancelled editor leaves the chunk count and the mark alone.
    asked->chunk_editor = [](const std::vector<TilemapEntry>&) { return std::optional<std::vector<TilemapEntry>>(); };
    menu->on_men_chunks_layer1_edit_activate();
    EXPECT_EQ(dpc->chunks.size(), chunks);
    EXPECT_FALSE(tileset_marked(0));

    std::vector<TilemapEntry> handed;
    asked->chunk_editor = [&](const std::vector<TilemapEntry>& mappings) {
        handed = mappings;
        auto edited = mappings;
        // Appends nine mappings, one whole chunk, with tile indices 1 to 9 and palette 2.
        for (int i = 0; i < 9; ++i) edited.push_back(TilemapEntry{.idx = static_cast<uint16_t>(i + 1), .pal_idx = 2});
        return std::optional(edited);
    };
    menu->on_men_chunks_layer1_edit_activate();
    // The editor receives every chunk flattened, nine mappings per chunk.
    EXPECT_EQ(handed.size(), chunks * 9);
    // Chunk 3's fifth mapping sits at 9 * 3 + 4 in the flat list.
    EXPECT_EQ(handed[9 * 3 + 4], dpc->chunks[3][4]);
    ASSERT_EQ(dpc->chunks.size(), chunks + 1);
    // The new chunk's last mapping is the ninth one appended, so its idx is 9.
    EXPECT_EQ(dpc->chunks.back()[8].idx, 9);
    // The picker and the chunk images grow by the new chunk.
    EXPECT_EQ(shown.chunk_picker().get_model()->children().size(), chunks + 1);
    EXPECT_EQ(shown.chunk_images().surfaces.size(), chunks + 1);
    EXPECT_TRUE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, ExportsAddThePngExtensionOnlyWhenMissing) {
    show_tileset(0);
    // "chunks" gets ".png" added, while "sheet.png" is written as given.
    for (const auto& [name, file] : {std::pair{"chunks", "chunks.png"}, std::pair{"sheet.png", "sheet.png"}}) {
        asked->save_name = (scratch() / name).string();
        menu->on_men_chunks_layer1_export_activate();
        ASSERT_TRUE(fs::exists(scratch() / file)) << name;
        const auto image = lximage::Image::read_png_file(scratch() / file);
        EXPECT_EQ(image.width(), 16 * 24);
    }
    // A name that already ends in .png is not given a second extension.
    EXPECT_FALSE(fs::exists(scratch() / "sheet.png.png"));
    asked->save_name = (scratch() / "tiles").string();
    menu->on_men_tiles_layer1_export_activate();
    EXPECT_TRUE(fs::exists(scratch() / "tiles.png"));

    // A cancelled dialog or chooser writes nothing; a failing save is shown.
    asked->save_name.reset();
    menu->on_men_tiles_layer1_export_activate();
    asked->save_name = (scratch() / "missing" / "x").string();
    menu->on_men_tiles_layer1_export_activate();
    ASSERT_EQ(asked->errors.size(), 1u);
    EXPECT_EQ(asked->errors[0].first, "Error exporting the tileset.");
    // Exports never mark the tileset.
    EXPECT_FALSE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, ChunkImportTakesPalettesOnlyWhenAsked) {
    show_tileset(0);
    // The chunks of tileset 2, in its own palettes, as an exported sheet.
    const fs::path sheet = scratch() / "sheet2.png";
    // Writes tileset 2's chunks, drawn in tileset 2's own palettes, as a sheet to import into
    // tileset 0.
    module->get_dpc(2)->chunks_to_image(*module->get_dpci(2), module->get_dpl(2)->palettes).save_png(sheet);
    auto dpl = module->get_dpl(0);
    auto dpci = module->get_dpci(0);
    auto dpc = module->get_dpc(0);
    // Snapshots of tileset 0's palettes and tiles before any import.
    const auto palettes = dpl->palettes;
    const auto tiles = dpci->tiles;

    // The same sheet is imported twice, first without palettes and then with them.
    for (bool with_palettes : {false, true}) {
        asked->run = [&](Gtk::Dialog&) {
            // The callback fills the import dialog's file chooser and palette switch, then
            // confirms.
            tileset_page().menu_widgets().chunks_import_file->set_filename(sheet.string());
            tileset_page().menu_widgets().chunks_import_palettes->set_active(with_palettes);
            return static_cast<int>(Gtk::RESPONSE_OK);
        };
        menu->on_men_chunks_layer1_import_activate();
        EXPECT_TRUE(asked->errors.empty());
        EXPECT_NE(dpci->tiles, tiles);
        // Only the first 48 by 48 crop is compared. Both sides are drawn with tileset 2's
        // palettes, so the check holds whether or not tileset 0's palettes were replaced.
        EXPECT_EQ(dpc->chunks_to_image(*dpci, module->get_dpl(2)->palettes).crop(0, 0, 48, 48),
                  module->get_dpc(2)->chunks_to_image(*module->get_dpci(2), module->get_dpl(2)->palettes).crop(0, 0, 48, 48));
        if (with_palettes) {
            EXPECT_EQ(dpl->palettes, module->get_dpl(2)->palettes);
        } else {
            EXPECT_EQ(dpl->palettes, palettes);
        }
    }
    EXPECT_TRUE(tileset_marked(0));
}

TEST_F(DungeonTilesetPageTest, RefusedImportsChangeAndMarkNothing) {
    show_tileset(0);
    // One chunk whose first tile uses 17 colours, more than one palette holds.
    auto image = lximage::Image::new_indexed(24, 24, std::vector<lximage::Rgba>(256, {0, 0, 0, 255}));
    auto table = image.palette();
    // Each index gets a distinct colour, so 17 indices give 17 colours.
    for (size_t i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 255};
    image.set_palette(table);
    // Indices 0 to 16 fill rows 0 and 1 of x 0 to 7 and then pixel (0, 2), all inside the first 8
    // by 8 tile.
    for (int i = 0; i < 17; ++i) image.set_index(i % 8, i / 8, static_cast<uint8_t>(i));
    const fs::path seventeen = scratch() / "seventeen.png";
    image.save_png(seventeen);
    const fs::path junk = scratch() / "junk.png";
    // A text file with a .png name stands for a file that is not an image at all.
    std::ofstream(junk) << "not a picture";

    // Copies, not pointers, so later imports cannot change the snapshots.
    const auto dpc = *module->get_dpc(0);
    const auto dpci = *module->get_dpci(0);
    const auto dpl = *module->get_dpl(0);
    for (const fs::path& png : {seventeen, junk}) {
        for (bool chunks : {true, false}) {
            SCOPED_TRACE(png.filename().string() + (chunks ? " as chunks" : " as tiles"));
            asked->errors.clear();
            // Both choosers are filled, so one callback serves the chunk import and the tile
            // import alike.
            asked->run = [&](Gtk::Dialog&) {
                tileset_page().menu_widgets().chunks_import_file->set_filename(png.string());
                tileset_page().menu_widgets().tiles_import_file->set_filename(png.string());
                tileset_page().menu_widgets().chunks_import_palettes->set_active(true);
                return static_cast<int>(Gtk::RESPONSE_OK);
            };
            if (chunks) {
                menu->on_men_chunks_layer1_import_activate();
            } else {
                menu->on_men_tiles_layer1_import_activate();
            }
            // Each refused import shows exactly one error and leaves all three models as they
            // were.
            ASSERT_EQ(asked->errors.size(), 1u);
            EXPECT_EQ(asked->errors[0].first, "Error importing the tileset.");
            EXPECT_EQ(*module->get_dpc(0), dpc);
            EXPECT_EQ(*module->get_dpci(0), dpci);
            EXPECT_EQ(*module->get_dpl(0), dpl);
        }
    }

    // Confirmed without a file: the box, and nothing more.
    asked->run = [&](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_OK); };
    menu->on_men_tiles_layer1_import_activate();
    ASSERT_EQ(asked->boxes.size(), 1u);
    EXPECT_EQ(asked->boxes[0].second, "An image must be selected.");
    EXPECT_FALSE(tileset_marked(0));
    EXPECT_FALSE(container_marked());
    // No file in the project may be modified after all the refused imports.
    EXPECT_FALSE(project->has_modifications());
}

// ---- Exchange tab --------------------------------------------------------------------------------

// What the exchange tab asked, and what the test answers.
struct ExchangeAsked {
    // An empty value stands for a cancelled folder chooser.
    std::optional<std::string> folder;
    std::optional<std::string> file;
    std::vector<std::pair<std::string, std::string>> infos;      // title, text
    std::vector<std::pair<std::string, std::string>> successes;  // title, text
    struct Failure {
        std::string title, text;
        // Set from is_user_err, which classes the exception. Tests expect refused packages to be
        // user errors.
        bool user_error;
    };
    std::vector<Failure> errors;
    std::vector<std::string> helps;
    // Counts reload_view calls, one for each successful import.
    int reloads = 0;
};

// Records each TilesetExchangeInteraction call in a shared ExchangeAsked record, the way
// StubInteraction does for the menus.
class StubExchange : public TilesetExchangeInteraction {
public:
    explicit StubExchange(std::shared_ptr<ExchangeAsked> asked_) : asked(std::move(asked_)) {}
    std::optional<std::string> choose_export_folder(const std::string&) override { return asked->folder; }
    std::optional<std::string> choose_import_file(const std::string&) override { return asked->file; }
    void show_info(const std::string& text, const std::string& title) override { asked->infos.emplace_back(title, text); }
    void show_success(const std::string& text, const std::string& title) override {
        asked->successes.emplace_back(title, text);
    }
    void show_error(std::exception_ptr error, const std::string& text, const std::string& title) override {
        asked->errors.push_back({title, text, is_user_err(error)});
    }
    void open_help(const std::string& url) override { asked->helps.push_back(url); }
    void reload_view() override { ++asked->reloads; }

private:
    std::shared_ptr<ExchangeAsked> asked;
};

// Adds exchange-tab helpers: show a tileset's page on tab 0, where the exchange controls are, and
// export a tileset into a scratch package folder.
class DungeonTilesetExchangeTest : public DungeonTilesetPageTest {
protected:
    LxDungeonGraphicsTilesetPage& show_exchange(size_t i) {
        show_tileset(i, 0);
        // The stub is installed after the page is shown, and it replaces whatever interaction the
        // page built with.
        tileset_page().set_exchange_interaction(std::make_unique<StubExchange>(exchange));
        return tileset_page();
    }
    // The pixels of the chunk that type t, key k, variation v of tileset i draws.
    std::vector<uint8_t> rule_pixels(size_t i, DmaType t, unsigned k, size_t v) {
        // Takes index v of the chunk list for type t and key k, then renders that one chunk with
        // tileset i's tiles and palettes.
        const auto chunk = module->get_dma(i)->get(t, k)[v];
        const auto image = module->get_dpc(i)->single_chunk_to_image(chunk, *module->get_dpci(i), module->get_dpl(i)->palettes);
        return {image.data().begin(), image.data().end()};
    }
    fs::path package() const { return scratch() / "package"; }
    void export_tileset(size_t i) {
        // The folder is created first, because export into a missing folder is refused.
        fs::create_directories(package());
        show_exchange(i);
        exchange->folder = package().string();
        tileset_page().on_exchange_export_clicked();
    }

    std::shared_ptr<ExchangeAsked> exchange = std::make_shared<ExchangeAsked>();
};

TEST_F(DungeonTilesetExchangeTest, TheExchangeTabShowsTheFirstSheetAndRebuildsItOnEachSwitch) {
    show_exchange(1);
    Gtk::Image* first = tileset_page().exchange_preview_image();
    ASSERT_NE(first, nullptr);
    // Reads the Cairo surface behind the preview image's surface property.
    cairo_surface_t* surface = first->property_surface().get_value()->cobj();
    ASSERT_EQ(cairo_surface_get_type(surface), CAIRO_SURFACE_TYPE_IMAGE);
    EXPECT_EQ(cairo_image_surface_get_width(surface), lxgrix::RULE_SHEET_WIDTH);
    EXPECT_EQ(cairo_image_surface_get_height(surface), lxgrix::RULE_SHEET_HEIGHT);

    // A palette edit shows in the next preview, built when the tab is shown again.
    for (auto& palette : module->get_dpl(1)->palettes) palette.assign(48, 255);
    // Switching away and back rebuilds the preview with the edited palettes.
    tileset_page().notebook().set_current_page(LxDungeonGraphicsTilesetPage::RULES_TAB);
    tileset_page().notebook().set_current_page(0);
    Gtk::Image* second = tileset_page().exchange_preview_image();
    // A new image widget replaces the old one, and the preview box keeps just one child.
    EXPECT_NE(second, first);
    auto* box = test::find_child<Gtk::Box>(*page, "exchange_preview");
    EXPECT_EQ(box->get_children().size(), 1u);
    cairo_surface_t* white = second->property_surface().get_value()->cobj();
    cairo_surface_flush(white);
    // Pixel (30, 30) sits 30 strides down and 30 four-byte pixels across.
    const unsigned char* pixel =
        cairo_image_surface_get_data(white) + 30 * cairo_image_surface_get_stride(white) + 30 * 4;
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 3 * 255) << "drawn with the edited palettes";

    tileset_page().on_exchange_help_clicked();
    ASSERT_EQ(exchange->helps.size(), 1u);
    EXPECT_EQ(exchange->helps[0], LxDungeonGraphicsTilesetPage::exchange_help_url());
}

TEST_F(DungeonTilesetExchangeTest, ExportWritesThePackageAndMarksNothing) {
    export_tileset(1);
    ASSERT_EQ(exchange->successes.size(), 1u);
    EXPECT_EQ(exchange->successes[0], (std::pair<std::string, std::string>{"Success!", "The tileset was successfully exported."}));
    // The XML, the four sheets and the template must all exist as regular files.
    for (const char* name : {"tileset.grix.xml", lxgrix::VAR0_FN, lxgrix::VAR1_FN, lxgrix::VAR2_FN, lxgrix::REST_FN, "template.png"}) {
        EXPECT_TRUE(fs::is_regular_file(package() / name)) << name;
    }
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_file((package() / "tileset.grix.xml").c_str()));
    EXPECT_EQ(lximage::Image::read_png_file(package() / lxgrix::VAR0_FN).width(), lxgrix::RULE_SHEET_WIDTH);
    // Export reads the models only, so nothing is marked.
    EXPECT_FALSE(tileset_marked(1));
    EXPECT_FALSE(container_marked());

    // Cancelled: nothing; a folder that cannot be written: the error box.
    exchange->folder.reset();
    tileset_page().on_exchange_export_clicked();
    EXPECT_EQ(exchange->successes.size(), 1u);
    exchange->folder = (scratch() / "missing" / "folder").string();
    tileset_page().on_exchange_export_clicked();
    ASSERT_EQ(exchange->errors.size(), 1u);
    EXPECT_EQ(exchange->errors[0].title, "Error exporting the tileset.");
    EXPECT_EQ(exchange->successes.size(), 1u);
}

TEST_F(DungeonTilesetExchangeTest, ImportReplacesTheModelsMarksAndReloads) {
    export_tileset(1);
    std::vector<std::vector<uint8_t>> wanted;
    // Rendered pixels of floor variation index 1 of tileset 1 for three keys, captured before the
    // import into tileset 2.
    for (unsigned key : {0u, 0x15u, 0xffu}) wanted.push_back(rule_pixels(1, DmaType::FLOOR, key, 1));
    const Dpla wanted_dpla = *module->get_dpla(1);

    show_exchange(2);
    exchange->file = (package() / "tileset.grix.xml").string();
    tileset_page().on_exchange_import_clicked();
    // The hint box comes before the file chooser.
    ASSERT_EQ(exchange->infos.size(), 1u);
    EXPECT_EQ(exchange->infos[0].first, "Lanternox");
    EXPECT_EQ(exchange->infos[0].second,
              "To import select the XML file in the Grix tileset package. If it is still zipped, unzip it first.");
    ASSERT_TRUE(exchange->errors.empty()) << exchange->errors[0].text;
    EXPECT_EQ(exchange->successes.back(), (std::pair<std::string, std::string>{"Success!", "The tileset was successfully imported."}));
    // One reload follows a successful import.
    EXPECT_EQ(exchange->reloads, 1);
    EXPECT_TRUE(tileset_marked(2));
    EXPECT_TRUE(container_marked());
    size_t n = 0;
    for (unsigned key : {0u, 0x15u, 0xffu}) EXPECT_EQ(rule_pixels(2, DmaType::FLOOR, key, 1), wanted[n++]) << key;
    EXPECT_EQ(*module->get_dpla(2), wanted_dpla);
    // The import takes the package's palettes, so tileset 2's Dpl must equal tileset 1's.
    EXPECT_EQ(*module->get_dpl(2), *module->get_dpl(1));

    // Cancelled after the hint: nothing more.
    exchange->file.reset();
    tileset_page().on_exchange_import_clicked();
    EXPECT_EQ(exchange->reloads, 1);
}

TEST_F(DungeonTilesetExchangeTest, ARefusedPackageShowsTheErrorWithoutReportAndChangesNothing) {
    const fs::path xml = package() / "tileset.grix.xml";
    // Reads a sheet of the package, lets `edit` change it and writes it back under the same name.
    auto spoil_sheet = [&](const char* name, std::function<void(lximage::Image&)> edit) {
        auto image = lximage::Image::read_png_file(package() / name);
        edit(image);
        image.save_png(package() / name);
    };
    // Loads the package XML, edits it below its "grix" root and writes it back with
    // lxgrix::prettify.
    auto spoil_xml = [&](std::function<void(pugi::xml_node)> edit) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(xml.c_str()));
        edit(document.child("grix"));
        std::ofstream(xml) << lxgrix::prettify(document);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"sheet resized", [&] { spoil_sheet(lxgrix::VAR1_FN, [](lximage::Image& i) { i = i.crop(0, 0, 240, 240); }); }},
        {"RGB sheet", [&] { spoil_sheet(lxgrix::VAR0_FN, [](lximage::Image& i) { i = i.to_rgba(); }); }},
        {"tile mixing palettes", [&] {
             spoil_sheet(lxgrix::VAR2_FN, [](lximage::Image& i) {
                 // With 16 colours per palette row, indices 3 * 16 + 5 and 4 * 16 + 5 lie in rows
                 // 3 and 4, so one tile mixes two palettes.
                 i.set_index(1, 1, 3 * 16 + 5);
                 i.set_index(2, 1, 4 * 16 + 5);
             });
         }},
        {"element removed", [&] { spoil_xml([](pugi::xml_node root) { root.remove_child("animation"); }); }},
        {"parent folder as name",
         [&] { spoil_xml([](pugi::xml_node root) { root.child("sheets").child("rest").attribute("file") = "../x.png"; }); }},
        {"sheet deleted", [&] { fs::remove(package() / lxgrix::REST_FN); }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from a fresh export of tileset 1, so damage from the previous case
        // cannot leak.
        fs::remove_all(package());
        export_tileset(1);
        spoil();
        show_exchange(2);
        // Snapshots of tileset 2, taken after its page is shown, for checking that the refused
        // import changes nothing.
        const Dma dma = *module->get_dma(2);
        const Dpc dpc = *module->get_dpc(2);
        const Dpci dpci = *module->get_dpci(2);
        const Dpl dpl = *module->get_dpl(2);
        const Dpla dpla = *module->get_dpla(2);
        exchange->errors.clear();
        exchange->file = xml.string();
        tileset_page().on_exchange_import_clicked();
        ASSERT_EQ(exchange->errors.size(), 1u);
        EXPECT_EQ(exchange->errors[0].title, "Error importing the tileset.");
        // The error counts as a user error, which the failure message ties to showing no report
        // offer.
        EXPECT_TRUE(exchange->errors[0].user_error) << "no report offer";
        EXPECT_EQ(*module->get_dma(2), dma);
        EXPECT_EQ(*module->get_dpc(2), dpc);
        EXPECT_EQ(*module->get_dpci(2), dpci);
        EXPECT_EQ(*module->get_dpl(2), dpl);
        EXPECT_EQ(*module->get_dpla(2), dpla);
        EXPECT_FALSE(tileset_marked(2));
        EXPECT_FALSE(container_marked());
        // A refused import never reloads the view.
        EXPECT_EQ(exchange->reloads, 0);
    }
}

}  // namespace
}  // namespace lanternox
