/*
 * Tests the map background page against a small demo ROM: tab switching, messages for missing
 * layers, rest-room tileset overlays, zoom limits, painting by presses and rectangles, saving,
 * copying of shared files, teardown order, and the chunk and palette editor menus. Each test
 * writes a fresh demo ROM, reloads the modules and opens a project with its map_bg module and item
 * tree loaded. show() builds the page for one map by its name in the background list and pumps
 * events until it is drawn. Dialogs are answered through ModalSteps, which must be set up before
 * the call that opens the dialog. Project components are saved in SetUp and restored in TearDown
 * around the module reload.
 */
#include "lanternox/module/map_bg/widget/bg_page.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/iconview.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/switch.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/module/map_bg/drawer_cell_renderer.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/scene_bg_cache.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/tiled_img/widget/chunk_editor_dialog.h"
#include "lanternox/module/tiled_img/widget/palette_editor_dialog.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "modal_steps.h"
#include "support/temp_config_dir.h"
#include "widget_lookup.h"

namespace lanternox {
namespace {

using map_bg::LxMapBgBgPage;
using map_bg::MapBgModule;
using test::find_child;
using test::ModalSteps;

// Runs pending GTK events without blocking, so layout, drawing and handlers queued by the last
// call have finished before the test reads their results.
void pump() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// Whether a W lies anywhere below `widget`.
template <typename W>
bool holds_a(Gtk::Widget& widget) {
    // Depth-first search in which the widget itself counts; a widget that is not a container ends
    // its branch.
    if (dynamic_cast<W*>(&widget)) return true;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (holds_a<W>(*child)) return true;
        }
    }
    return false;
}

class MapBgPageTest : public test::GtkTest {
protected:
    // Registers gtkmm's wrapper types, so widgets built from builder files are wrapped as their
    // own C++ classes and the dynamic casts below can match them.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        // Clears the registered modules and loads them again with this test's settings before the
        // project is opened.
        Modules::reset();
        load_modules(*settings);
        open_project();
    }
    void TearDown() override {
        // The page goes first because it was built from the module and project released next. The
        // components saved in SetUp are restored afterwards.
        close_page();
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    void open_project() {
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        module = std::dynamic_pointer_cast<MapBgModule>(project->get_module("map_bg"));
        ASSERT_TRUE(module);
        tree = std::make_unique<ItemTree>();
        // The ROM module's items are loaded into the tree before map_bg's, and finalize runs once
        // both are in.
        rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
    }
    void close_page() {
        if (window) window->hide();
        page.reset();
        window.reset();
    }

    // Position of the map in the background list's levels. An unknown name records a failure and
    // falls back to 0, so the test goes on with the first map.
    int64_t index_of(const std::string& name) {
        const auto& levels = module->bgs().level;
        for (size_t i = 0; i < levels.size(); ++i) {
            if (levels[i].bma_name == name) return static_cast<int64_t>(i);
        }
        ADD_FAILURE() << "No map " << name;
        return 0;
    }

    LxMapBgBgPage& show(const std::string& name) {
        close_page();
        // The page is created for the level index that ItemData carries; the test owns it through
        // page.
        page.reset(LxMapBgBgPage::create(*module, ItemData(index_of(name))));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 800);
        window->add(*page);
        window->show_all();
        pump();
        return *page;
    }
    Gtk::Notebook& notebook() { return *find_child<Gtk::Notebook>(*page, "bg_notebook"); }
    // Tabs are matched by their page widget's name, not by the visible tab label, and the pump
    // lets the page's switch handlers run.
    void show_tab(const std::string& tab_name) {
        auto& book = notebook();
        for (int i = 0; i < book.get_n_pages(); ++i) {
            if (book.get_nth_page(i)->get_name() == tab_name) book.set_current_page(i);
        }
        pump();
    }
    // The text of the message a tab shows instead of the editing area, or nothing.
    std::optional<std::string> tab_message(const std::string& tab_name) {
        auto& book = notebook();
        for (int i = 0; i < book.get_n_pages(); ++i) {
            auto* tab = dynamic_cast<Gtk::Container*>(book.get_nth_page(i));
            if (tab->get_name() != tab_name) continue;
            for (Gtk::Widget* child : tab->get_children()) {
                if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label->get_text();
            }
        }
        return std::nullopt;
    }
    bool tab_has_editing_area(const std::string& tab_name) {
        auto& book = notebook();
        for (int i = 0; i < book.get_n_pages(); ++i) {
            auto* tab = dynamic_cast<Gtk::Container*>(book.get_nth_page(i));
            // The editing area is recognised by a DrawingArea anywhere inside the tab.
            if (tab->get_name() == tab_name) return holds_a<Gtk::DrawingArea>(*tab);
        }
        return false;
    }
    // A one-index path selects the chunk'th icon, and the pump lets the selection handler pass the
    // chunk to the drawer.
    void select_chunk(int chunk) {
        auto* view = find_child<Gtk::IconView>(*page, "bg_chunks_view");
        ASSERT_TRUE(view);
        Gtk::TreeModel::Path path;
        path.push_back(chunk);
        view->select_path(path);
        pump();
    }
    // The rectangle tool is switched through its toolbar button, so the button's toggled handler
    // does the work.
    void set_rectangle(bool on) { find_child<Gtk::ToggleToolButton>(*page, "tb_rectangle")->set_active(on); }

    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<MapBgModule> module;
    std::unique_ptr<ItemTree> tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxMapBgBgPage> page;
};

// Tab names count from 1 while the drawer counts from 0: bg_layer1 edits layer 0, bg_layer2 edits
// layer 1, and bg_col2 edits collision 1.
TEST_F(MapBgPageTest, TabsPlaceTheEditingAreaAndSetTheDrawersMode) {
    auto& shown = show("T00P01");
    const auto& bma = *shown.get_bma();
    ASSERT_EQ(bma.number_of_layers, 2);
    EXPECT_TRUE(tab_has_editing_area("bg_layer1"));
    EXPECT_EQ(shown.get_chunks_icon_layer(), 0);
    EXPECT_EQ(shown.get_drawer()->get_edited_layer(), 0);
    auto* view = find_child<Gtk::IconView>(shown, "bg_chunks_view");
    EXPECT_EQ(static_cast<size_t>(view->get_model()->children().size()),
              shown.preparation().chunks_surfaces.at(0).size());

    select_chunk(3);
    EXPECT_EQ(shown.get_drawer()->get_selected_chunk_id(), 3);
    show_tab("bg_layer2");
    EXPECT_TRUE(tab_has_editing_area("bg_layer2"));
    EXPECT_FALSE(tab_has_editing_area("bg_layer1"));
    EXPECT_EQ(shown.get_chunks_icon_layer(), 1);
    EXPECT_EQ(shown.get_drawer()->get_edited_layer(), 1);
    // The icon view is filled again, and chunk 0 selected.
    EXPECT_EQ(shown.get_drawer()->get_selected_chunk_id(), 0);
    EXPECT_EQ(static_cast<size_t>(view->get_model()->children().size()),
              shown.preparation().chunks_surfaces.at(1).size());
    ASSERT_NE(shown.get_icon_view_renderer(), nullptr);
    EXPECT_EQ(shown.get_icon_view_renderer()->get_layer(), 1);

    show_tab("bg_col2");
    EXPECT_EQ(shown.get_drawer()->get_interaction_mode(), map_bg::DrawerInteraction::COL);
    EXPECT_EQ(shown.get_drawer()->get_edited_collision(), 1);
    show_tab("metadata");
    // The metadata tab leaves the editing area where it was.
    EXPECT_TRUE(tab_has_editing_area("bg_col2"));
    EXPECT_EQ(shown.get_drawer()->get_interaction_mode(), map_bg::DrawerInteraction::COL);
    // Metadata shows the map's file names. The empty first animated-tile slot reads "n/a", while
    // the second holds a file.
    EXPECT_EQ(find_child<Gtk::Label>(shown, "filename_bma")->get_text(), "T00P01.bma");
    EXPECT_EQ(find_child<Gtk::Label>(shown, "filename_bpa1")->get_text(), "n/a");
    EXPECT_NE(find_child<Gtk::Label>(shown, "filename_bpa2")->get_text(), "n/a");

    show_tab("bg_data");
    EXPECT_EQ(shown.get_drawer()->get_interaction_mode(), map_bg::DrawerInteraction::DAT);
    auto* combo = find_child<Gtk::ComboBox>(shown, "data_combo_box");
    auto rows = combo->get_model()->children();
    // The data combo lists all 256 values: row 0 is "None" and the others are two-digit lower-case
    // hex, so 10 is "0x0a" and 255 is "0xff". The row index is the value given to the drawer.
    ASSERT_EQ(rows.size(), 256u);
    Glib::ustring label;
    for (const auto& [row, text] : std::vector<std::pair<int, std::string>>{{0, "None"}, {10, "0x0a"}, {255, "0xff"}}) {
        rows[static_cast<size_t>(row)]->get_value(0, label);
        EXPECT_EQ(label, text) << row;
    }
    combo->set_active(10);
    EXPECT_EQ(shown.get_drawer()->get_interaction_dat_value(), 10);
}

TEST_F(MapBgPageTest, MissingLayersShowTheirMessages) {
    // The scene cache is seeded with this map's index, and showing the page must leave it empty.
    map_bg::SceneBgCache::instance().bg_id = static_cast<int>(index_of("S05P01A"));
    show("S05P01A");
    EXPECT_FALSE(map_bg::SceneBgCache::instance().bg_id.has_value());
    EXPECT_EQ(tab_message("bg_layer2"), std::nullopt);  // set up only when shown
    show_tab("bg_layer2");
    // S05P01A has one layer, no collision and no data layer, so each of those tabs shows its
    // message instead of the editing area.
    EXPECT_EQ(tab_message("bg_layer2"),
              "This map only has one layer.\nYou can add a second layer at Map > Settings.");
    show_tab("bg_col1");
    EXPECT_EQ(tab_message("bg_col1"), "This map has no collision.\nYou can add collision at Map > Settings.");
    show_tab("bg_data");
    EXPECT_EQ(tab_message("bg_data"), "This map has no data layer.\nYou can add a data layer at Map > Settings.");
    show_tab("bg_layer1");
    // Going back to the first layer moves the editing area back into that tab.
    EXPECT_TRUE(tab_has_editing_area("bg_layer1"));
}

// The pixels of the overlay painted for the map's own chunks, and for a map of empty chunks.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> overlay_pixels(MapTilesetOverlay& overlay,
                                                                                 const lanternox_files::Bma& bma) {
    // Renders the overlay once for layer 0's real chunk ids and once for all zeros of the same
    // count. Each surface's bytes, stride times height, are copied after flush so that pending
    // drawing is in the data.
    const std::vector<int> chunks(bma.layer0.begin(), bma.layer0.end());
    const auto bytes = [](const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
        surface->flush();
        const auto* data = surface->get_data();
        return std::vector<unsigned char>(data, data + surface->get_stride() * surface->get_height());
    };
    return {bytes(overlay.create(chunks, bma.map_width_chunks, bma.map_height_chunks)),
            bytes(overlay.create(std::vector<int>(chunks.size(), 0), bma.map_width_chunks, bma.map_height_chunks))};
}

TEST_F(MapBgPageTest, RestRoomMapsAreDrawnWithTheirDungeonTileset) {
    // V00P01 is shown by a tileset level, H01P01A by a fixed-room level, both in the ground
    // tileset table; T00P01's tileset level is not in it.
    for (const char* name : {"V00P01", "H01P01A"}) {
        auto& shown = show(name);
        const auto overlay = shown.preparation().tileset_drawer_overlay;
        ASSERT_NE(overlay, nullptr) << name;
        EXPECT_EQ(shown.get_drawer()->get_overlay(), overlay) << name;
        ASSERT_NE(find_child<Gtk::Widget>(shown, "editor_rest_room_note"), nullptr) << name;
        const auto [own, empty] = overlay_pixels(*overlay, *shown.get_bma());
        // More than two distinct byte values shows the overlay drew real content, not a blank or
        // single-colour surface.
        EXPECT_GT(std::set<unsigned char>(own.begin(), own.end()).size(), 2u) << name;
        // A tileset level takes its walls and floors from the map, a fixed room from itself.
        EXPECT_EQ(own == empty, std::string(name) == "H01P01A") << name;
        // The toggle button switches overlay rendering off for that page.
        find_child<Gtk::Button>(shown, "btn_toggle_overlay_rendering")->clicked();
        EXPECT_FALSE(overlay->enabled) << name;
    }
    auto& plain = show("T00P01");
    EXPECT_EQ(plain.preparation().tileset_drawer_overlay, nullptr);
    EXPECT_EQ(find_child<Gtk::Widget>(plain, "editor_rest_room_note"), nullptr);
}

// The scale starts at 1, and each step halves or doubles it. Six outs reach 1/64 and the seventh
// stays there; eight ins from 1/64 give 1/32 up to 4. The canvas width is the map's pixel width
// (chunks × tiling width × 8) times the scale, rounded to the nearest integer.
TEST_F(MapBgPageTest, ZoomHalvesDownToOneSixtyFourthAndRoundsTheCanvas) {
    auto& shown = show("T00P01");
    const auto& bma = *shown.get_bma();
    const int width = bma.map_width_chunks * bma.tiling_width * 8;
    for (int i = 0; i < 7; ++i) shown.zoom_out();
    EXPECT_EQ(shown.get_scale(), 1.0 / 64);
    int w = 0;
    int h = 0;
    shown.get_canvas()->get_size_request(w, h);
    EXPECT_EQ(w, static_cast<int>(std::nearbyint(width / 64.0)));
    for (int i = 0; i < 8; ++i) shown.zoom_in();
    EXPECT_EQ(shown.get_scale(), 4.0);
    shown.get_canvas()->get_size_request(w, h);
    EXPECT_EQ(w, width * 4);
}

// With tiling width 3, a chunk is 24 pixels. At zoom 2, (100, 50) is map (50, 25), so the chunk is
// 50/24 = column 2 and 25/24 = row 1, stored at row × map width + column. The drawer's own mapping
// copy changes along with the bma.
TEST_F(MapBgPageTest, PressesPaintTheCellUnderTheSnappedPosition) {
    auto& shown = show("T00P01");
    auto& bma = *shown.get_bma();
    ASSERT_EQ(bma.tiling_width, 3);
    shown.zoom_in();
    select_chunk(5);
    // (100, 50) at zoom 2 is map (50, 25): chunk column 2, row 1.
    shown.press_at(100, 50);
    shown.release();
    EXPECT_EQ(bma.layer0[1 * bma.map_width_chunks + 2], 5);
    EXPECT_EQ(shown.get_drawer()->mappings.at(0).at(1 * bma.map_width_chunks + 2), 5);

    show_tab("bg_col1");
    const size_t tile = 3 * bma.map_width_camera + 6;  // tile column 6, row 3
    const bool before = bma.collision->at(tile);
    // The collision switch picks the value painted, and flipping the current one makes the change
    // visible.
    find_child<Gtk::Switch>(shown, "collison_switch")->set_active(!before);
    shown.press_at(100, 50);
    shown.release();
    EXPECT_EQ(bma.collision->at(tile), !before);
}

TEST_F(MapBgPageTest, RectanglesCoverTheSameCellsEitherWayAndShrink) {
    auto& shown = show("T00P01");
    auto& bma = *shown.get_bma();
    const auto original = bma.layer0;
    set_rectangle(true);
    select_chunk(7);
    // One chunk is 24 pixels at scale 1; adding 5 puts a press inside the cell.
    const int chunk = 24;
    const auto painted_cells = [&] {
        std::set<size_t> cells;
        for (size_t i = 0; i < bma.layer0.size(); ++i) {
            if (bma.layer0[i] != original[i]) cells.insert(i);
        }
        return cells;
    };
    const auto cells_of = [&](int c0, int r0, int c1, int r1) {
        std::set<size_t> cells;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const size_t i = static_cast<size_t>(r * bma.map_width_chunks + c);
                // Cells that already hold chunk 7 show no change when painted, so they are left
                // out of the expected set.
                if (original[i] != 7) cells.insert(i);
            }
        }
        return cells;
    };
    // Forwards from chunk (1, 1) to (4, 3).
    shown.press_at(1 * chunk + 5, 1 * chunk + 5);
    shown.move_to(4 * chunk + 5, 3 * chunk + 5);
    shown.release();
    const auto forwards = painted_cells();
    EXPECT_EQ(forwards, cells_of(1, 1, 4, 3));
    // Puts the map back so the second drag is compared against the same starting state.
    bma.layer0 = original;

    // Backwards, then dragged back to a smaller one.
    shown.press_at(4 * chunk + 5, 3 * chunk + 5);
    shown.move_to(1 * chunk + 5, 1 * chunk + 5);
    EXPECT_EQ(painted_cells(), forwards);
    shown.move_to(3 * chunk + 5, 2 * chunk + 5);
    shown.release();
    // The rectangle grows or shrinks while dragging. Cells of the larger rectangle that fall
    // outside the final one go back to their original chunks, leaving columns 3 to 4 and rows 2 to
    // 3.
    EXPECT_EQ(painted_cells(), cells_of(3, 2, 4, 3));
}

TEST_F(MapBgPageTest, PaintingOutsideTheMapChangesAndMarksNothing) {
    auto& shown = show("T00P01");
    auto& bma = *shown.get_bma();
    const auto before = bma;
    // At scale 1, one map width plus 10 pixels lies past the right edge, and a y of 100000 lies
    // far below. Each tab's tool is tried at both places.
    const int right = bma.map_width_chunks * bma.tiling_width * 8 + 10;
    for (const std::string tab : {"bg_layer1", "bg_col1", "bg_data"}) {
        show_tab(tab);
        shown.press_at(right, 5);
        shown.move_to(right + 30, 40);
        shown.release();
        shown.press_at(5, 100000);
        shown.release();
    }
    EXPECT_TRUE(bma == before);
    // Comparing the whole bma and the empty list of modified paths shows nothing was changed or
    // marked.
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(MapBgPageTest, PaintedChunksAreSavedAndOnlyTheMapsFilesWritten) {
    auto& shown = show("T00P01");
    select_chunk(6);
    // At scale 1, (2, 2) lies in the first chunk, so layer0[0] becomes the selected chunk 6.
    shown.press_at(2, 2);
    shown.release();
    std::vector<std::string> modified = project->get_modified_paths();
    std::sort(modified.begin(), modified.end());
    const auto& entry = module->get_level_entry(index_of("T00P01"));
    // Project paths are the lower-cased file name plus its extension, under MAP_BG/.
    const auto path_of = [](std::string name, const char* ext) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return "MAP_BG/" + name + ext;
    };
    std::vector<std::string> expected = {path_of(entry.bma_name, lanternox_files::BMA_EXT),
                                         path_of(entry.bpc_name, lanternox_files::BPC_EXT),
                                         path_of(entry.bpl_name, lanternox_files::BPL_EXT)};
    for (const auto& name : entry.bpa_names) {
        if (name) expected.push_back(path_of(*name, lanternox_files::BPA_EXT));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 5u);  // the demo town has two animated-tile slots
    EXPECT_EQ(modified, expected);
    // Every modified model is prepared and saved, then the project is reopened from disk, so the
    // check reads what was written.
    for (const auto& path : modified) project->prepare_save_model(path);
    project->save_as_is();
    close_page();
    open_project();
    EXPECT_EQ(module->get_bma(index_of("T00P01"))->layer0.at(0), 6);
}

// S01P01B shares its palette and tile files with another map. Showing it answers a notice with OK
// and then points the map at copies named S01P01A1, marking the background list and the map's bma
// as modified.
TEST_F(MapBgPageTest, SharedFilesAreCopiedOnceWithANotice) {
    const int64_t index = index_of("S01P01B");
    std::string title;
    {
        ModalSteps steps({{[](Gtk::Window& shown) { return dynamic_cast<Gtk::MessageDialog*>(&shown) != nullptr; },
                           [&title](Gtk::Window& shown) {
                               title = shown.get_title();
                               dynamic_cast<Gtk::Dialog&>(shown).response(Gtk::RESPONSE_OK);
                               return true;
                           }}});
        show("S01P01B");
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(title, "Lanternox - Notice");
    const auto& entry = module->get_level_entry(index);
    EXPECT_EQ(entry.bpc_name, "S01P01A1");
    EXPECT_EQ(entry.bpl_name, "S01P01A1");
    EXPECT_TRUE(project->is_modified("MAP_BG/bg_list.dat"));
    EXPECT_TRUE(project->is_modified("MAP_BG/s01p01b.bma"));

    // Opened again, the map owns its files: nothing is copied, no notice shows.
    show("S01P01B");
    EXPECT_EQ(module->get_level_entry(index).bpc_name, "S01P01A1");
    // A second copy would have taken the next numbered name, and that file must not exist.
    EXPECT_FALSE(project->file_exists("MAP_BG/s01p01a2.bpc"));
}

// Resetting the window destroys the page's widgets while the page object still lives. The test
// passes if the pump and the page's deletion that follow run quietly.
TEST_F(MapBgPageTest, AWindowTakenDownBeforeThePageLeavesItQuiet) {
    show("T00P01");
    show_tab("bg_layer2");
    window.reset();  // destroys the page's widgets, which switches its tabs
    pump();
    page.reset();
}

// The menus' chunk and palette editors: what a dialog returns is stored, marked and shown; a
// dialog that is cancelled changes nothing.
class MapBgMenuTest : public MapBgPageTest {
protected:
    // Activates the page's menu item `id`; `act` runs on the dialog of type D once it shows and
    // gives the response.
    template <typename D>
    size_t run_menu(const std::string& id, std::function<int(D&)> act) {
        // The step is registered before the menu item is activated, so the dialog it opens is
        // caught. The action's return value becomes the dialog's response.
        ModalSteps steps({{[](Gtk::Window& shown) { return dynamic_cast<D*>(&shown) != nullptr; },
                           [act](Gtk::Window& shown) {
                               auto& dialog = dynamic_cast<D&>(shown);
                               dialog.response(act(dialog));
                               return true;
                           }}});
        find_child<Gtk::MenuItem>(*page, id)->activate();
        pump();
        // Returns how many steps ran, so 1 means the expected dialog appeared and was answered.
        return steps.steps_done();
    }
    // Activates `id`, expecting a message box; its text and title.
    std::pair<std::string, std::string> menu_message(const std::string& id) {
        std::pair<std::string, std::string> shown_message;
        // The message box is closed with OK after its text and title are recorded.
        EXPECT_EQ((run_menu<Gtk::MessageDialog>(id,
                                                [&shown_message](Gtk::MessageDialog& message) {
                                                    shown_message = {message.property_text().get_value(),
                                                                     message.get_title()};
                                                    return Gtk::RESPONSE_OK;
                                                })),
                  1u);
        return shown_message;
    }
};

TEST_F(MapBgMenuTest, ChunkEditorEditsTheLayersChunksAndCancelLeavesThemAlone) {
    auto& shown = show("T00P01");
    auto& layer = shown.get_bpc()->layers.at(1);  // layer 1 of a two-layer map
    const auto before = layer;
    const auto other_before = shown.get_bpc()->layers.at(0);
    int empty_slots = 0;
    // The first run adds a chunk and then cancels, so the layer must stay as it was and no path
    // may be marked.
    EXPECT_EQ(run_menu<tiled_img::LxChunkEditorDialog>("men_chunks_layer1_edit",
                                                       [&empty_slots](tiled_img::LxChunkEditorDialog& dialog) {
                                                           // Slots 5 to 8; the demo town fills slot 6 only.
                                                           for (int i = 1; i <= 4; ++i) {
                                                               const std::string id =
                                                                   "icon_view_animated_tiles" + std::to_string(i);
                                                               if (!find_child<Gtk::IconView>(dialog, id)) ++empty_slots;
                                                           }
                                                           find_child<Gtk::Button>(dialog, "add_chunk")->clicked();
                                                           return Gtk::RESPONSE_CANCEL;
                                                       }),
              1u);
    EXPECT_EQ(empty_slots, 3);
    EXPECT_EQ(layer, before);
    EXPECT_TRUE(project->get_modified_paths().empty());

    EXPECT_EQ(run_menu<tiled_img::LxChunkEditorDialog>("men_chunks_layer1_edit",
                                                       [](tiled_img::LxChunkEditorDialog& dialog) {
                                                           find_child<Gtk::Button>(dialog, "add_chunk")->clicked();
                                                           find_child<Gtk::Button>(dialog, "add_chunk")->clicked();
                                                           return Gtk::RESPONSE_OK;
                                                       }),
              1u);
    // With a 3 by 3 tiling, each chunk takes 9 tilemap entries, so two added chunks add 2 and 18.
    // The other layer stays unchanged.
    EXPECT_EQ(layer.chunk_tilemap_len, before.chunk_tilemap_len + 2);
    EXPECT_EQ(layer.tilemap.size(), before.tilemap.size() + 18);
    EXPECT_EQ(shown.get_bpc()->layers.at(0), other_before);
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bma"));
    // The page shows the new chunks: the first chunk images are those of layer 1.
    EXPECT_EQ(shown.preparation().chunks_surfaces.at(0).size(), before.chunk_tilemap_len + 2u);
    auto* view = find_child<Gtk::IconView>(shown, "bg_chunks_view");
    EXPECT_EQ(static_cast<size_t>(view->get_model()->children().size()), before.chunk_tilemap_len + 2u);
}

TEST_F(MapBgMenuTest, SecondLayerAndPaletteAnimationNeedWhatTheMapLacks) {
    show("S05P01A");
    // S05P01A has a single layer and no palette animation, so both menus answer with a message
    // box: one with an empty title, one titled "Warning!".
    ASSERT_FALSE(page->get_bpl()->has_palette_animation);
    EXPECT_EQ(menu_message("men_chunks_layer2_edit"), std::make_pair(std::string("This map has no second layer."),
                                                                     std::string()));
    EXPECT_EQ(menu_message("men_palettes_ani_edit"),
              std::make_pair(std::string("Palette Animation is not enabled."), std::string("Warning!")));
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(MapBgMenuTest, PaletteEditorsStoreTheirPalettes) {
    auto& shown = show("T00P01");
    auto& bpl = *shown.get_bpl();
    const size_t frames = bpl.animation_palette.size();
    std::vector<std::string> tabs;
    EXPECT_EQ(run_menu<tiled_img::LxPaletteEditorDialog>("men_palettes_edit",
                                                         [&tabs](tiled_img::LxPaletteEditorDialog& dialog) {
                                                             tabs = dialog.get_tab_keys();
                                                             dialog.set_color(1, 0.5, 0.25, 1.0);
                                                             return Gtk::RESPONSE_OK;
                                                         }),
              1u);
    // The palette editor shows one tab per palette, keyed from "0".
    ASSERT_EQ(tabs.size(), bpl.number_palettes);
    EXPECT_EQ(tabs.front(), "0");
    // Colour 1 takes entries 3 to 5 of palette 0. Each component is stored as the fraction times
    // 255, truncated: 0.5 gives 127, 0.25 gives 63 and 1.0 gives 255.
    EXPECT_EQ(std::vector<int>(bpl.palettes[0].begin() + 3, bpl.palettes[0].begin() + 6),
              (std::vector<int>{127, 63, 255}));
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bpl"));

    EXPECT_EQ(run_menu<tiled_img::LxPaletteEditorDialog>("men_palettes_ani_edit",
                                                         [&tabs](tiled_img::LxPaletteEditorDialog& dialog) {
                                                             tabs = dialog.get_tab_keys();
                                                             dialog.add_palette(false);
                                                             return Gtk::RESPONSE_OK;
                                                         }),
              1u);
    // The animation editor shows one tab per frame, keyed from "F1", and adding a palette leaves
    // one more frame in the bpl.
    ASSERT_EQ(tabs.size(), frames);
    EXPECT_EQ(tabs.front(), "F1");
    EXPECT_EQ(bpl.animation_palette.size(), frames + 1);
    EXPECT_EQ(bpl.animation_palette[1], bpl.animation_palette[0]);
}

}  // namespace
}  // namespace lanternox
