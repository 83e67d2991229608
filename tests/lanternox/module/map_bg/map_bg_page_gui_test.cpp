/*
 * Builds a small demo ROM in a scratch config folder, opens it as a project, and drives the map
 * background page for one named map at a time through its widgets, checking the loaded map,
 * palette, chunk and animated-tile models, the files the project marks as modified and, where it
 * matters, the bytes a save writes. Three fixtures stack up. The base one owns the project, the
 * map_bg module, the item tree, the window and the page, and rebuilds all of them for every test.
 * The menu fixture adds a helper that opens a menu item and answers the dialog it pops up through
 * ModalSteps. The dialog fixture looks widgets up in the page's template builder, answers file
 * choosers with paths in a scratch folder, and saves the ROM to compare bytes. Every step that can
 * start handlers is followed by draining the main loop, so signal and idle work has finished
 * before the next assertion reads the models.
 */
#include "lanternox/core/ui/ui_utils.h"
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
#include <gtkmm/spinbutton.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/infobar.h>
#include <gtkmm/toolbutton.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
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
#include "lanternox/module/map_bg/controller/bg_menu.h"
#include "lanternox/support/modal_steps.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

using map_bg::LxMapBgBgPage;
using map_bg::MapBgModule;
using test::find_child;
using test::ModalSteps;

// Whether a W lies anywhere below `widget`.
template <typename W>
bool holds_a(Gtk::Widget& widget) {
    // Checks the widget itself first, then walks containers depth-first; a non-container that is
    // not a W ends its branch.
    if (dynamic_cast<W*>(&widget)) return true;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (holds_a<W>(*child)) return true;
        }
    }
    // Reached when neither the widget nor any descendant has the dynamic type W.
    return false;
}

// Each test gets a fresh config folder, demo ROM, settings store, module registry and project, so
// edits made by one test never reach the next.
class MapBgPageTest : public test::GtkTest {
protected:
    // Runs once for the whole suite, after the base suite setup, before any page widget is built.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        // Emplaced first because the ROM path and, in the dialog fixture, the scratch folder both
        // live below its path.
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        // The small demo ROM is written before any project reads it; every map name used below
        // (T00P01, S05P01A, S01P01B, V00P01, H01P01A) comes from it.
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        // The current project components are kept so TearDown can put them back; the registry is
        // then reset and the modules loaded again from the new settings.
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        // Needs the modules loaded above, since it asks the project for the "map_bg" module.
        open_project();
    }
    void TearDown() override {
        // Reverses SetUp: the page goes first because it was created from the module, then the
        // module and project, then the components are restored, and the config folder is released
        // last.
        close_page();
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Also called again mid-test to reload a saved ROM; the null callback means the project has no
    // handler for opening items, which the scene-link test replaces.
    void open_project() {
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        module = std::dynamic_pointer_cast<MapBgModule>(project->get_module("map_bg"));
        // In gtest an ASSERT inside a helper only returns from the helper, so a missing module
        // leaves the test running with a null module.
        ASSERT_TRUE(module);
        // The ROM module's items are added before the map_bg module's, and the tree is finalized
        // only after both.
        tree = std::make_unique<ItemTree>();
        rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
    }
    // Safe to call with nothing open; the window is hidden first and the page released before the
    // window that holds it.
    void close_page() {
        if (window) window->hide();
        page.reset();
        window.reset();
    }

    // Linear search over the module's level list by BMA name; the position is the item id the page
    // is created with.
    int64_t index_of(const std::string& name) {
        const auto& levels = module->bgs().level;
        for (size_t i = 0; i < levels.size(); ++i) {
            if (levels[i].bma_name == name) return static_cast<int64_t>(i);
        }
        // On a miss the failure is recorded and 0 is returned, so the test goes on with the first
        // map instead of stopping.
        ADD_FAILURE() << "No map " << name;
        return 0;
    }

    // Replaces any page already shown; the returned reference stays valid only until the next show
    // or close_page.
    LxMapBgBgPage& show(const std::string& name) {
        close_page();
        // The fixture owns the page through a unique_ptr; the window only holds it as a child.
        page.reset(LxMapBgBgPage::create(*module, ItemData(index_of(name))));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 800);
        window->add(*page);
        window->show_all();
        // Draining lets the page's deferred setup finish before the caller reads anything from it.
        lxtest::drain_main_loop();
        return *page;
    }
    // Dereferenced unchecked, so a page without a widget named "bg_notebook" would crash here.
    Gtk::Notebook& notebook() { return *find_child<Gtk::Notebook>(*page, "bg_notebook"); }
    // Every page whose widget name matches is selected in turn, so the last match wins; a name
    // that matches nothing leaves the current page as it is.
    void show_tab(const std::string& tab_name) {
        auto& book = notebook();
        for (int i = 0; i < book.get_n_pages(); ++i) {
            if (book.get_nth_page(i)->get_name() == tab_name) book.set_current_page(i);
        }
        // Tab switch handlers move the editing area and change the drawer's mode; draining lets
        // them run before the caller checks.
        lxtest::drain_main_loop();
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
    // The first tab with the name decides; the drawing area may sit at any depth below it, and an
    // unknown name gives false.
    bool tab_has_editing_area(const std::string& tab_name) {
        auto& book = notebook();
        for (int i = 0; i < book.get_n_pages(); ++i) {
            auto* tab = dynamic_cast<Gtk::Container*>(book.get_nth_page(i));
            if (tab->get_name() == tab_name) return holds_a<Gtk::DrawingArea>(*tab);
        }
        return false;
    }
    // The path is a single top-level index into the icon view's model, so `chunk` counts from 0 in
    // the order the chunks are listed.
    void select_chunk(int chunk) {
        auto* view = find_child<Gtk::IconView>(*page, "bg_chunks_view");
        ASSERT_TRUE(view);
        Gtk::TreeModel::Path path;
        path.push_back(chunk);
        view->select_path(path);
        // The selection-changed handler passes the chunk to the drawer; draining makes that happen
        // before the caller reads the drawer.
        lxtest::drain_main_loop();
    }
    // Setting the toggle fires its toggled signal, which switches the drawer between single-cell
    // and rectangle painting.
    void set_rectangle(bool on) { find_child<Gtk::ToggleToolButton>(*page, "tb_rectangle")->set_active(on); }

    // The fixture members; TearDown resets them one by one rather than relying on declaration
    // order.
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

// T00P01 has two layers and two collision layers, so every tab of the notebook has something to
// edit.
TEST_F(MapBgPageTest, TabsPlaceTheEditingAreaAndSetTheDrawersMode) {
    auto& shown = show("T00P01");
    const auto& bma = *shown.get_bma();
    ASSERT_EQ(bma.number_of_layers, 2);
    EXPECT_TRUE(tab_has_editing_area("bg_layer1"));
    EXPECT_EQ(shown.get_chunks_icon_layer(), 0);
    EXPECT_EQ(shown.get_drawer()->get_edited_layer(), 0);
    // The icon view holds one row per chunk image prepared for the first layer.
    auto* view = find_child<Gtk::IconView>(shown, "bg_chunks_view");
    EXPECT_EQ(static_cast<size_t>(view->get_model()->children().size()),
              shown.preparation().chunks_surfaces.at(0).size());

    // Chunk 3 is picked while layer 1 is shown, so the later reset to chunk 0 can only come from
    // the tab switch.
    select_chunk(3);
    EXPECT_EQ(shown.get_drawer()->get_selected_chunk_id(), 3);
    // Switching to the second layer tab moves the drawing area into that tab, so the first tab no
    // longer contains one.
    show_tab("bg_layer2");
    EXPECT_TRUE(tab_has_editing_area("bg_layer2"));
    EXPECT_FALSE(tab_has_editing_area("bg_layer1"));
    EXPECT_EQ(shown.get_chunks_icon_layer(), 1);
    EXPECT_EQ(shown.get_drawer()->get_edited_layer(), 1);
    // The icon view is filled again, and chunk 0 selected.
    EXPECT_EQ(shown.get_drawer()->get_selected_chunk_id(), 0);
    EXPECT_EQ(static_cast<size_t>(view->get_model()->children().size()),
              shown.preparation().chunks_surfaces.at(1).size());
    // The icon view's cell renderer follows the tab as well, drawing chunks of layer index 1.
    ASSERT_NE(shown.get_icon_view_renderer(), nullptr);
    EXPECT_EQ(shown.get_icon_view_renderer()->get_layer(), 1);

    // Collision tabs put the drawer in COL mode, and the second collision tab edits collision
    // index 1.
    show_tab("bg_col2");
    EXPECT_EQ(shown.get_drawer()->get_interaction_mode(), map_bg::DrawerInteraction::COL);
    EXPECT_EQ(shown.get_drawer()->get_edited_collision(), 1);
    show_tab("metadata");
    // The metadata tab leaves the editing area where it was.
    EXPECT_TRUE(tab_has_editing_area("bg_col2"));
    EXPECT_EQ(shown.get_drawer()->get_interaction_mode(), map_bg::DrawerInteraction::COL);
    // The metadata tab names the map's files; "n/a" marks an animated-tile slot the map leaves
    // empty, here the first one, while the second is filled.
    EXPECT_EQ(find_child<Gtk::Label>(shown, "filename_bma")->get_text(), "T00P01.bma");
    EXPECT_EQ(find_child<Gtk::Label>(shown, "filename_bpa1")->get_text(), "n/a");
    EXPECT_NE(find_child<Gtk::Label>(shown, "filename_bpa2")->get_text(), "n/a");

    // The data tab puts the drawer in DAT mode and offers one combo row for each byte value.
    show_tab("bg_data");
    EXPECT_EQ(shown.get_drawer()->get_interaction_mode(), map_bg::DrawerInteraction::DAT);
    auto* combo = find_child<Gtk::ComboBox>(shown, "data_combo_box");
    auto rows = combo->get_model()->children();
    // 256 rows, one per value 0 to 255.
    ASSERT_EQ(rows.size(), 256u);
    Glib::ustring label;
    // Row 0 reads "None"; every other row shows its value as lowercase hex padded to two digits,
    // so 10 reads "0x0a".
    for (const auto& [row, text] : std::vector<std::pair<int, std::string>>{{0, "None"}, {10, "0x0a"}, {255, "0xff"}}) {
        rows[static_cast<size_t>(row)]->get_value(0, label);
        EXPECT_EQ(label, text) << row;
    }
    // Choosing row 10 sets the value the drawer paints in data mode to 10.
    combo->set_active(10);
    EXPECT_EQ(shown.get_drawer()->get_interaction_dat_value(), 10);
}

// The cached scene background id is set to this very map; showing the map clears it.
TEST_F(MapBgPageTest, MissingLayersShowTheirMessages) {
    map_bg::SceneBgCache::instance().bg_id = static_cast<int>(index_of("S05P01A"));
    show("S05P01A");
    EXPECT_FALSE(map_bg::SceneBgCache::instance().bg_id.has_value());
    EXPECT_EQ(tab_message("bg_layer2"), std::nullopt);  // set up only when shown
    // The message exists only once the tab has been shown, and it names the menu where the missing
    // part can be added.
    show_tab("bg_layer2");
    EXPECT_EQ(tab_message("bg_layer2"),
              "This map only has one layer.\nYou can add a second layer at Map > Settings.");
    show_tab("bg_col1");
    EXPECT_EQ(tab_message("bg_col1"), "This map has no collision.\nYou can add collision at Map > Settings.");
    show_tab("bg_data");
    EXPECT_EQ(tab_message("bg_data"), "This map has no data layer.\nYou can add a data layer at Map > Settings.");
    show_tab("bg_layer1");
    // Going back to the first layer tab moves the drawing area there again, away from the message
    // tabs.
    EXPECT_TRUE(tab_has_editing_area("bg_layer1"));
}

// The pixels of the overlay painted for the map's own chunks, and for a map of empty chunks.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> overlay_pixels(MapTilesetOverlay& overlay,
                                                                                 const lanternox_files::Bma& bma) {
    // The overlay is built once from the map's own first-layer chunk ids and once from the same
    // number of zeros at the same size.
    const std::vector<int> chunks(bma.layer0.begin(), bma.layer0.end());
    // The surface is flushed before its data is read so that pending drawing is in the buffer;
    // stride times height also takes in any padding at row ends.
    const auto bytes = [](const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
        surface->flush();
        const auto* data = surface->get_data();
        return std::vector<unsigned char>(data, data + surface->get_stride() * surface->get_height());
    };
    return {bytes(overlay.create(chunks, bma.map_width_chunks, bma.map_height_chunks)),
            bytes(overlay.create(std::vector<int>(chunks.size(), 0), bma.map_width_chunks, bma.map_height_chunks))};
}

// For both maps the page prepares a tileset overlay, hands it to the drawer and shows a rest-room
// note.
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
        // More than two distinct byte values shows the overlay painted real content rather than
        // one flat fill.
        EXPECT_GT(std::set<unsigned char>(own.begin(), own.end()).size(), 2u) << name;
        // A tileset level takes its walls and floors from the map, a fixed room from itself.
        EXPECT_EQ(own == empty, std::string(name) == "H01P01A") << name;
        // The toggle button switches the overlay off on the same object the drawer uses.
        find_child<Gtk::Button>(shown, "btn_toggle_overlay_rendering")->clicked();
        EXPECT_FALSE(overlay->enabled) << name;
    }
    // A map whose level is not in the ground tileset table gets neither an overlay nor the note.
    auto& plain = show("T00P01");
    EXPECT_EQ(plain.preparation().tileset_drawer_overlay, nullptr);
    EXPECT_EQ(find_child<Gtk::Widget>(plain, "editor_rest_room_note"), nullptr);
}

// The canvas asks for the map's size in pixels times the scale; a chunk is tiling_width tiles of 8
// pixels each way.
TEST_F(MapBgPageTest, ZoomHalvesDownToOneSixtyFourthAndRoundsTheCanvas) {
    auto& shown = show("T00P01");
    const auto& bma = *shown.get_bma();
    // For example a map 20 chunks wide with a tiling of 3 is 20 * 3 * 8 = 480 pixels wide.
    const int width = bma.map_width_chunks * bma.tiling_width * 8;
    for (int i = 0; i < 7; ++i) shown.zoom_out();
    // After seven steps out the scale rests at 1/64.
    EXPECT_EQ(shown.get_scale(), 1.0 / 64);
    int w = 0;
    int h = 0;
    shown.get_canvas()->get_size_request(w, h);
    // A scaled width is rounded to the nearest integer, so 480 / 64 = 7.5 asks for a canvas 8
    // wide.
    EXPECT_EQ(w, static_cast<int>(std::nearbyint(width / 64.0)));
    // Eight doublings from 1/64 give 2^8 / 64 = 4, the scale checked next.
    for (int i = 0; i < 8; ++i) shown.zoom_in();
    EXPECT_EQ(shown.get_scale(), 4.0);
    shown.get_canvas()->get_size_request(w, h);
    EXPECT_EQ(w, width * 4);
}

// With a tiling of 3 a chunk is 24 pixels, so a screen position maps to a chunk by dividing by the
// scale and then by 24.
TEST_F(MapBgPageTest, PressesPaintTheCellUnderTheSnappedPosition) {
    auto& shown = show("T00P01");
    auto& bma = *shown.get_bma();
    ASSERT_EQ(bma.tiling_width, 3);
    shown.zoom_in();
    // Chunk 5 is selected after zooming, so the press paints 5.
    select_chunk(5);
    // (100, 50) at zoom 2 is map (50, 25): chunk column 2, row 1.
    shown.press_at(100, 50);
    shown.release();
    // The cell index is row * map_width_chunks + column; the drawer's own copy of the mappings
    // must change as well, or the canvas would show the old chunk.
    EXPECT_EQ(bma.layer0[1 * bma.map_width_chunks + 2], 5);
    EXPECT_EQ(shown.get_drawer()->mappings.at(0).at(1 * bma.map_width_chunks + 2), 5);

    // On a collision tab the same position picks a tile of 8 pixels: 50 / 8 = 6 and 25 / 8 = 3.
    show_tab("bg_col1");
    // map_width_camera is the map's width in tiles, so it is the row stride of the collision
    // array.
    const size_t tile = 3 * bma.map_width_camera + 6;  // tile column 6, row 3
    const bool before = bma.collision->at(tile);
    // The switch chooses the value collision painting writes; setting it to the opposite of the
    // stored value makes the change visible.
    find_child<Gtk::Switch>(shown, "collison_switch")->set_active(!before);
    shown.press_at(100, 50);
    shown.release();
    EXPECT_EQ(bma.collision->at(tile), !before);
}

// At scale 1 a chunk is 24 pixels; every press or move is 5 pixels into a chunk so it never lands
// on a border.
TEST_F(MapBgPageTest, RectanglesCoverTheSameCellsEitherWayAndShrink) {
    auto& shown = show("T00P01");
    auto& bma = *shown.get_bma();
    // The untouched first layer; painted cells are found by comparing with it.
    const auto original = bma.layer0;
    set_rectangle(true);
    select_chunk(7);
    const int chunk = 24;
    const auto painted_cells = [&] {
        std::set<size_t> cells;
        for (size_t i = 0; i < bma.layer0.size(); ++i) {
            if (bma.layer0[i] != original[i]) cells.insert(i);
        }
        return cells;
    };
    // Cells already holding chunk 7 are left out, since painting them with 7 changes nothing.
    const auto cells_of = [&](int c0, int r0, int c1, int r1) {
        std::set<size_t> cells;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const size_t i = static_cast<size_t>(r * bma.map_width_chunks + c);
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
    // Restored so the backwards drag is compared with an untouched map.
    bma.layer0 = original;

    // Backwards, then dragged back to a smaller one.
    shown.press_at(4 * chunk + 5, 3 * chunk + 5);
    // The check comes before release, so cells are already painted while the drag is running.
    shown.move_to(1 * chunk + 5, 1 * chunk + 5);
    EXPECT_EQ(painted_cells(), forwards);
    // Moving back toward the press point shrinks the rectangle, and cells outside the new
    // rectangle get their old chunks back; the press corner (4, 3) stays fixed.
    shown.move_to(3 * chunk + 5, 2 * chunk + 5);
    shown.release();
    EXPECT_EQ(painted_cells(), cells_of(3, 2, 4, 3));
}

// Presses, drags and releases to the right of and far below the map, on the chunk, collision and
// data tabs, must change no model and mark no file.
TEST_F(MapBgPageTest, PaintingOutsideTheMapChangesAndMarksNothing) {
    auto& shown = show("T00P01");
    auto& bma = *shown.get_bma();
    const auto before = bma;
    // Ten pixels past the right edge at scale 1.
    const int right = bma.map_width_chunks * bma.tiling_width * 8 + 10;
    for (const std::string tab : {"bg_layer1", "bg_col1", "bg_data"}) {
        show_tab(tab);
        shown.press_at(right, 5);
        shown.move_to(right + 30, 40);
        shown.release();
        shown.press_at(5, 100000);
        shown.release();
    }
    // A deep copy taken before the loop, compared whole.
    EXPECT_TRUE(bma == before);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// Painting chunk 6 at (2, 2) hits the top-left cell; the page then marks every file of the map,
// and saving and reopening must keep the change.
TEST_F(MapBgPageTest, PaintedChunksAreSavedAndOnlyTheMapsFilesWritten) {
    auto& shown = show("T00P01");
    select_chunk(6);
    shown.press_at(2, 2);
    shown.release();
    std::vector<std::string> modified = project->get_modified_paths();
    std::sort(modified.begin(), modified.end());
    const auto& entry = module->get_level_entry(index_of("T00P01"));
    // Project paths are the lowercased file name with its extension, below MAP_BG/.
    const auto path_of = [](std::string name, const char* ext) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return "MAP_BG/" + name + ext;
    };
    // The expected set is the map's BMA, BPC and BPL plus one BPA for each filled animated-tile
    // slot.
    std::vector<std::string> expected = {path_of(entry.bma_name, lanternox_files::BMA_EXT),
                                         path_of(entry.bpc_name, lanternox_files::BPC_EXT),
                                         path_of(entry.bpl_name, lanternox_files::BPL_EXT)};
    for (const auto& name : entry.bpa_names) {
        if (name) expected.push_back(path_of(*name, lanternox_files::BPA_EXT));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 5u);  // the demo town has two animated-tile slots
    EXPECT_EQ(modified, expected);
    // Each modified path is prepared for saving before the project writes the ROM.
    for (const auto& path : modified) project->prepare_save_model(path);
    project->save_as_is();
    // The page refers to the old module, so it is closed before the project is loaded again from
    // the saved ROM.
    close_page();
    open_project();
    // Index 0 of the first layer is the top-left cell painted above.
    EXPECT_EQ(module->get_bma(index_of("T00P01"))->layer0.at(0), 6);
}

// S01P01B shares its files with another entry; opening its page copies them, reports it once in a
// message box, and points the entry at the copies.
TEST_F(MapBgPageTest, SharedFilesAreCopiedOnceWithANotice) {
    const int64_t index = index_of("S01P01B");
    std::string title;
    {
        // The steps object lives only in this block: it answers any message box shown while the
        // page is opened, and its count is read before it goes away.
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
    // Both the background list and the map's BMA are marked as changed.
    EXPECT_TRUE(project->is_modified("MAP_BG/bg_list.dat"));
    EXPECT_TRUE(project->is_modified("MAP_BG/s01p01b.bma"));

    // Opened again, the map owns its files: nothing is copied, no notice shows.
    show("S01P01B");
    EXPECT_EQ(module->get_level_entry(index).bpc_name, "S01P01A1");
    EXPECT_FALSE(project->file_exists("MAP_BG/s01p01a2.bpc"));
}

// Passes if tearing the window down first and then the page records no failure.
TEST_F(MapBgPageTest, AWindowTakenDownBeforeThePageLeavesItQuiet) {
    show("T00P01");
    show_tab("bg_layer2");
    // Destroying the widgets while the page object still lives switches its notebook tabs, which
    // runs its tab handlers.
    window.reset();  // destroys the page's widgets, which switches its tabs
    lxtest::drain_main_loop();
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
        // The step matches any window of the dynamic type D, runs `act` on it, and sends what
        // `act` returns as the dialog's response.
        ModalSteps steps({{[](Gtk::Window& shown) { return dynamic_cast<D*>(&shown) != nullptr; },
                           [act](Gtk::Window& shown) {
                               auto& dialog = dynamic_cast<D&>(shown);
                               dialog.response(act(dialog));
                               return true;
                           }}});
        // The menu item is activated directly; draining afterwards lets the dialog open and get
        // answered.
        find_child<Gtk::MenuItem>(*page, id)->activate();
        lxtest::drain_main_loop();
        // 0 means no dialog of type D was shown.
        return steps.steps_done();
    }
    // Activates `id`, expecting a message box; its text and title.
    std::pair<std::string, std::string> menu_message(const std::string& id) {
        // Exactly one message box is expected; if none shows, the returned pair stays empty and
        // the count check fails.
        std::pair<std::string, std::string> shown_message;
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

// The chunk editor works on BPC layer 1; cancel must drop a chunk added in the dialog, and OK must
// store added chunks without touching layer 0.
TEST_F(MapBgMenuTest, ChunkEditorEditsTheLayersChunksAndCancelLeavesThemAlone) {
    auto& shown = show("T00P01");
    auto& layer = shown.get_bpc()->layers.at(1);  // layer 1 of a two-layer map
    const auto before = layer;
    const auto other_before = shown.get_bpc()->layers.at(0);
    // Counts animated-tile slot views the dialog does not build; three of the four are absent.
    int empty_slots = 0;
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
    // After the cancel the layer compares equal to its copy and no file is marked.
    EXPECT_EQ(layer, before);
    EXPECT_TRUE(project->get_modified_paths().empty());

    EXPECT_EQ(run_menu<tiled_img::LxChunkEditorDialog>("men_chunks_layer1_edit",
                                                       [](tiled_img::LxChunkEditorDialog& dialog) {
                                                           find_child<Gtk::Button>(dialog, "add_chunk")->clicked();
                                                           find_child<Gtk::Button>(dialog, "add_chunk")->clicked();
                                                           return Gtk::RESPONSE_OK;
                                                       }),
              1u);
    EXPECT_EQ(layer.chunk_tilemap_len, before.chunk_tilemap_len + 2);
    // Two added chunks make 18 more tilemap entries, nine each for a 3 by 3 tiling.
    EXPECT_EQ(layer.tilemap.size(), before.tilemap.size() + 18);
    EXPECT_EQ(shown.get_bpc()->layers.at(0), other_before);
    // The edit marks the map's BMA as modified.
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bma"));
    // The page shows the new chunks: the first chunk images are those of layer 1.
    EXPECT_EQ(shown.preparation().chunks_surfaces.at(0).size(), before.chunk_tilemap_len + 2u);
    auto* view = find_child<Gtk::IconView>(shown, "bg_chunks_view");
    // The icon view is filled again after the edit, one row per chunk.
    EXPECT_EQ(static_cast<size_t>(view->get_model()->children().size()), before.chunk_tilemap_len + 2u);
}

// S05P01A has one layer and no palette animation, so both menus show a message box instead of an
// editor.
TEST_F(MapBgMenuTest, SecondLayerAndPaletteAnimationNeedWhatTheMapLacks) {
    show("S05P01A");
    ASSERT_FALSE(page->get_bpl()->has_palette_animation);
    // The second-layer message box has an empty title.
    EXPECT_EQ(menu_message("men_chunks_layer2_edit"), std::make_pair(std::string("This map has no second layer."),
                                                                     std::string()));
    EXPECT_EQ(menu_message("men_palettes_ani_edit"),
              std::make_pair(std::string("Palette Animation is not enabled."), std::string("Warning!")));
    // Refused menus mark no file.
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// The palette editor gets one tab per palette, keyed by number; the animated palette editor gets
// one per frame, keyed "F" plus a number from 1.
TEST_F(MapBgMenuTest, PaletteEditorsStoreTheirPalettes) {
    auto& shown = show("T00P01");
    auto& bpl = *shown.get_bpl();
    const size_t frames = bpl.animation_palette.size();
    std::vector<std::string> tabs;
    EXPECT_EQ(run_menu<tiled_img::LxPaletteEditorDialog>("men_palettes_edit",
                                                         [&tabs](tiled_img::LxPaletteEditorDialog& dialog) {
                                                             tabs = dialog.get_tab_keys();
                                                             // Colour channels are scaled by 255 and truncated:
                                                             // 0.5 gives 127, 0.25 gives 63 and 1.0 gives 255.
                                                             dialog.set_color(1, 0.5, 0.25, 1.0);
                                                             return Gtk::RESPONSE_OK;
                                                         }),
              1u);
    ASSERT_EQ(tabs.size(), bpl.number_palettes);
    EXPECT_EQ(tabs.front(), "0");
    // Each colour takes three ints, so colour 1 of palette 0 sits at 3 to 5.
    EXPECT_EQ(std::vector<int>(bpl.palettes[0].begin() + 3, bpl.palettes[0].begin() + 6),
              (std::vector<int>{127, 63, 255}));
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bpl"));

    EXPECT_EQ(run_menu<tiled_img::LxPaletteEditorDialog>("men_palettes_ani_edit",
                                                         [&tabs](tiled_img::LxPaletteEditorDialog& dialog) {
                                                             tabs = dialog.get_tab_keys();
                                                             // OK keeps the frame added in the dialog, so the
                                                             // animation palette grows by one.
                                                             dialog.add_palette(false);
                                                             return Gtk::RESPONSE_OK;
                                                         }),
              1u);
    ASSERT_EQ(tabs.size(), frames);
    EXPECT_EQ(tabs.front(), "F1");
    EXPECT_EQ(bpl.animation_palette.size(), frames + 1);
    // After the addition frames 0 and 1 are equal.
    EXPECT_EQ(bpl.animation_palette[1], bpl.animation_palette[0]);
}

}  // namespace
}  // namespace lanternox

namespace lanternox {
namespace {

using test::answer;

// The menus that run the page's own dialogs. File choosers are answered by the controller's seam
// with paths in a scratch folder.
class MapBgDialogMenuTest : public MapBgMenuTest {
protected:
    // Exports are written to a "files" folder below the temporary config folder, created for each
    // test.
    void SetUp() override {
        MapBgMenuTest::SetUp();
        scratch = temp_config->path() / "files";
        std::filesystem::create_directories(scratch);
    }
    // Chooser answers are installed after the page is shown and replace those of an earlier open;
    // each chooser records its title and gets chosen_path, or no path when chosen_path is empty.
    LxMapBgBgPage& open(const std::string& name) {
        auto& shown = show(name);
        chooser_answers.emplace([this](const ChoosePathOptions& options) {
            chooser_titles.push_back(options.title);
            return chosen_path.empty() ? std::nullopt : std::optional<std::filesystem::path>(chosen_path);
        });
        return shown;
    }
    template <typename T>
    T& widget(const std::string& id) {
        // Widgets are looked up in the page's template builder, so dialogs and their controls are
        // the same objects each time a menu runs.
        auto* found = builder_get_assert<T>(page->template_builder(), id);
        // A missing id is recorded as a failure.
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    Gtk::Dialog& dialog(const std::string& id) { return widget<Gtk::Dialog>(id); }
    // A step that answers the message box, keeping its text.
    static ModalSteps::Step message_step(std::string& text) {
        return {[](Gtk::Window& shown) { return dynamic_cast<Gtk::MessageDialog*>(&shown) != nullptr; },
                [&text](Gtk::Window& shown) {
                    auto& box = dynamic_cast<Gtk::MessageDialog&>(shown);
                    text = box.property_text().get_value();
                    box.response(Gtk::RESPONSE_OK);
                    return true;
                }};
    }
    // Activates the menu item with the steps answering what it shows; how many steps ran.
    size_t activate(const std::string& id, std::vector<ModalSteps::Step> answers) {
        ModalSteps steps(std::move(answers));
        find_child<Gtk::MenuItem>(*page, id)->activate();
        lxtest::drain_main_loop();
        return steps.steps_done();
    }
    // Renders the whole map from the page's current BMA, BPC, BPL and animated tiles, for
    // comparing pictures before and after an edit.
    std::vector<lximage::Image> first_frame() {
        return page->get_bma()->to_image(*page->get_bpc(), *page->get_bpl(), page->get_bpas(), false, false, true);
    }

    // The ROM file as a save writes it now.
    std::vector<uint8_t> saved_rom() {
        for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
        project->save_as_is();
        return lxbase::read_file(rom_path);
    }
    // Picks slot `index` (from 0) in the animated-tile transfer dialog, single file or a folder.
    void choose_transfer_slot(size_t index, bool single_file) {
        ASSERT_EQ(activate("men_tiles_ani_export", {answer(dialog("dialog_tiles_animated_export"), Gtk::RESPONSE_CLOSE)}),
                  1u);
        auto& select = widget<Gtk::ComboBox>("dialog_tiles_animated_export_select_bpa");
        // Column 1 of the combo's model holds the slot index from 0; a slot not listed leaves the
        // selection as it was.
        for (const auto& row : select.get_model()->children()) {
            int slot = -1;
            row.get_value(1, slot);
            if (slot == static_cast<int>(index)) select.set_active(row);
        }
        widget<Gtk::RadioButton>(single_file ? "dialog_tiles_animated_export_radio_single"
                                             : "dialog_tiles_animated_export_radio_sep")
            .set_active(true);
    }
    // Runs the transfer dialog's import or export button, answering the one box it shows; its text.
    std::string transfer(bool import) {
        std::string text;
        ModalSteps steps({message_step(text)});
        if (import) {
            page->menu().on_dialog_tiles_animated_export_import_btn_clicked();
        } else {
            page->menu().on_dialog_tiles_animated_export_export_btn_clicked();
        }
        EXPECT_EQ(steps.steps_done(), 1u);
        return text;
    }
    // Every chunk image of the page's BPC layer at every animation step.
    std::vector<lximage::Image> rendered_chunks(size_t bpc_layer) {
        std::vector<lximage::Image> all;
        const auto& bpc = *page->get_bpc();
        for (size_t c = 0; c < bpc.layers[bpc_layer].chunk_tilemap_len; ++c) {
            for (auto& image : bpc.single_chunk_animated_to_image(bpc_layer, c, page->get_bpl()->palettes,
                                                                  page->get_bpas())) {
                all.push_back(std::move(image));
            }
        }
        return all;
    }
    // Confirms the import dialog `dialog_id` with `file` in its chooser `chooser_id` (none: left
    // empty); the text of the box it shows, if any.
    std::string import_file(const std::string& menu, const std::string& dialog_id, const std::string& chooser_id,
                            const std::filesystem::path& file, bool expect_box) {
        std::string text;
        std::vector<ModalSteps::Step> steps{answer(dialog(dialog_id), Gtk::RESPONSE_OK, [&] {
            if (!file.empty()) {
                // set_filename reports whether the chooser took the file.
                EXPECT_TRUE(widget<Gtk::FileChooserButton>(chooser_id).set_filename(file.string()));
            }
        })};
        if (expect_box) steps.push_back(message_step(text));
        EXPECT_EQ(activate(menu, std::move(steps)), expect_box ? 2u : 1u) << menu;
        return text;
    }

    std::filesystem::path scratch;
    std::string chosen_path;
    std::vector<std::string> chooser_titles;
    // Held in an optional so open can install a new set.
    std::optional<test::ChoosePathAnswers> chooser_answers;
};

// Index 5 is slot 6, on the second layer; lowering the layer count to 1 and the collision count to
// 0 must drop both in one OK.
TEST_F(MapBgDialogMenuTest, SettingsRemoveTheSecondLayerAndCollisionInOrder) {
    auto& shown = open("T00P01");
    const auto names_before = module->get_level_entry(shown.get_item_id()).bpa_names;
    ASSERT_TRUE(names_before[5].has_value());
    ASSERT_EQ(shown.get_bma()->number_of_collision_layers, 2);
    EXPECT_EQ(activate("men_map_settings", {answer(dialog("dialog_settings"), Gtk::RESPONSE_OK, [&] {
                           EXPECT_EQ(widget<Gtk::SpinButton>("dialog_settings_number_layers").get_value_as_int(), 2);
                           widget<Gtk::SpinButton>("dialog_settings_number_layers").set_value(1);
                           widget<Gtk::SpinButton>("dialog_settings_number_collision").set_value(0);
                       })}),
              1u);
    const auto& bma = *shown.get_bma();
    EXPECT_EQ(bma.number_of_layers, 1);
    EXPECT_EQ(bma.number_of_collision_layers, 0);
    // Both collision arrays are gone.
    EXPECT_FALSE(bma.collision || bma.collision2);
    // Slots 5 to 8 moved to 1 to 4.
    const auto names = module->get_level_entry(shown.get_item_id()).bpa_names;
    // Slot names 4 to 7 (from 0) move to 0 to 3, and the upper four are cleared.
    for (size_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(names[slot], names_before[slot + 4]) << slot;
        EXPECT_FALSE(names[slot + 4].has_value()) << slot;
    }
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bma"));
    // The dialog hides itself after OK.
    EXPECT_FALSE(dialog("dialog_settings").get_visible());
}

// With the link on, the tile entries follow the chunk entries times the tiling: 25 chunks show 75
// tiles.
TEST_F(MapBgDialogMenuTest, SizeEntriesFollowTheLinkAndRefuseOutOfRangeValues) {
    auto& shown = open("S05P01A");
    const auto before = *shown.get_bma();
    std::string shown_tiles, error;
    EXPECT_EQ(activate("men_map_width_height",
                       {answer(dialog("dialog_width_height"), Gtk::RESPONSE_OK,
                               [&] {
                                   EXPECT_TRUE(widget<Gtk::Switch>("map_wh_link").get_active());
                                   EXPECT_FALSE(widget<Gtk::Widget>("map_wh_link_target").get_sensitive());
                                   widget<Gtk::Entry>("map_width_chunks").set_text("25");
                                   shown_tiles = widget<Gtk::Entry>("map_width_tiles").get_text();
                                   // 256 is outside the allowed 1 to 255, so OK shows an error and
                                   // the map stays as it was.
                                   widget<Gtk::Entry>("map_height_chunks").set_text("256");
                               }),
                        message_step(error)}),
              2u);
    EXPECT_EQ(shown_tiles, "75");
    EXPECT_EQ(error, "Incorrect values.\nOnly enter numbers from 1 to 255 for chunks and tiles dimensions.");
    EXPECT_EQ(*shown.get_bma(), before);
    EXPECT_TRUE(project->get_modified_paths().empty());

    // Unlinked, the tile entries are free; a valid size resizes the map.
    EXPECT_EQ(activate("men_map_width_height", {answer(dialog("dialog_width_height"), Gtk::RESPONSE_OK, [&] {
                           // Unlinked, 31 tiles may stand beside 10 chunks instead of the 30 the
                           // link would give.
                           widget<Gtk::Switch>("map_wh_link").set_active(false);
                           EXPECT_TRUE(widget<Gtk::Widget>("map_wh_link_target").get_sensitive());
                           widget<Gtk::Entry>("map_width_chunks").set_text("10");
                           widget<Gtk::Entry>("map_width_tiles").set_text("31");
                       })}),
              1u);
    EXPECT_EQ(shown.get_bma()->map_width_chunks, 10);
    EXPECT_EQ(shown.get_bma()->map_width_camera, 31);
    EXPECT_TRUE(project->is_modified("MAP_BG/s05p01a.bma"));
}

// Maps export one PNG per layer and a GIF named by the chooser; the PNGs of a two-layer map import
// back into the same picture.
TEST_F(MapBgDialogMenuTest, LayersExportedAsPngComeBackAsTheSameMap) {
    open("S05P01A");
    chosen_path = scratch.string();
    EXPECT_EQ(activate("men_map_export", {answer(dialog("dialog_map_export"), Gtk::RESPONSE_OK)}), 1u);
    EXPECT_TRUE(std::filesystem::exists(scratch / "S05P01A_layer1.png"));
    // S05P01A has one layer, so no second PNG is written.
    EXPECT_FALSE(std::filesystem::exists(scratch / "S05P01A_layer2.png"));
    chosen_path = (scratch / "s05").string();
    find_child<Gtk::MenuItem>(*page, "men_map_export_gif")->activate();
    // The chosen name gets a .gif extension.
    EXPECT_TRUE(std::filesystem::exists(scratch / "s05.gif"));
    // Titles are recorded in the order the choosers open.
    EXPECT_EQ(chooser_titles, (std::vector<std::string>{"Export PNGs of map...", "Save GIF of map..."}));

    auto& shown = open("T00P01");
    chosen_path = scratch.string();
    ASSERT_EQ(activate("men_map_export", {answer(dialog("dialog_map_export"), Gtk::RESPONSE_OK)}), 1u);
    const auto before = first_frame();
    // The import takes the map's pictures as they are: drop the tiles first to see them return.
    shown.get_bpc()->layers[0].tilemap.assign(shown.get_bpc()->layers[0].tilemap.size(), {});
    shown.get_bpc()->layers[1].tilemap.assign(shown.get_bpc()->layers[1].tilemap.size(), {});
    ASSERT_NE(first_frame(), before);
    EXPECT_EQ(activate("men_map_import", {answer(dialog("dialog_map_import"), Gtk::RESPONSE_OK, [&] {
                           EXPECT_TRUE(widget<Gtk::FileChooserButton>("map_import_layer1_file")
                                           .set_filename((scratch / "T00P01_layer1.png").string()));
                           EXPECT_TRUE(widget<Gtk::FileChooserButton>("map_import_layer2_file")
                                           .set_filename((scratch / "T00P01_layer2.png").string()));
                       })}),
              1u);
    EXPECT_EQ(first_frame(), before);
    // The rebuilt chunks mark the BPC.
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bpc"));
}

// Each refused import shows its reason and leaves BMA, BPC and BPL equal to copies taken before.
TEST_F(MapBgDialogMenuTest, RefusedImagesLeaveTheModelsAsTheyWere) {
    auto& shown = open("T00P01");
    const auto bma = *shown.get_bma();
    const auto bpc = *shown.get_bpc();
    const auto bpl = *shown.get_bpl();
    // 16 colours only.
    auto small = lximage::Image::new_indexed(24, 24, std::vector<lximage::Rgba>(16));
    small.save_png(scratch / "small.png");
    // 17 colours in the first tile.
    auto crowded = shown.get_bma()->to_image_single_layer(bpc, bpl.palettes, shown.get_bpas(), 0);
    // Seventeen distinct indices go into the first 8 by 8 tile, at (i % 8, i / 8): rows 0 and 1
    // get 0 to 15, and (0, 2) gets 17.
    for (int i = 0; i < 17; ++i) crowded.set_index(i % 8, i / 8, static_cast<uint8_t>(i == 16 ? 17 : i));
    crowded.save_png(scratch / "crowded.png");
    struct Case {
        std::string file;
        std::string expected;
    };
    for (const Case& c : {Case{"small.png", "The image for the first layer has less than 256 colors. Please make sure "
                                            "the image contains 256 colors, even if less are used."},
                          Case{"crowded.png", "Each tile may use at most 16 colours"}}) {
        std::string error;
        EXPECT_EQ(activate("men_map_import",
                           {answer(dialog("dialog_map_import"), Gtk::RESPONSE_OK,
                                   [&] {
                                       widget<Gtk::FileChooserButton>("map_import_layer1_file")
                                           .set_filename((scratch / c.file).string());
                                   }),
                            message_step(error)}),
                  2u)
            << c.file;
        // The reason is matched as a part of the message, not the whole.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(*shown.get_bma(), bma) << c.file;
        EXPECT_EQ(*shown.get_bpc(), bpc) << c.file;
        EXPECT_EQ(*shown.get_bpl(), bpl) << c.file;
    }
}

// Turning a slot on creates a BPA file under a name no other entry uses; turning it off clears the
// slot but keeps the file.
TEST_F(MapBgDialogMenuTest, SlotsGetTheirOwnFilesAndKeepThemWhenTurnedOff) {
    auto& shown = open("S05P01A");
    const int64_t item = shown.get_item_id();
    const std::string bpl_name = module->get_level_entry(item).bpl_name;
    // File names are compared lowercased, as project paths store them.
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Another entry names <bpl>3 already: slot 3 gets a name of its own.
    const int64_t other = index_of("S01P01A");
    // Slot index 2 is slot 3; giving another entry the name bpl + "3" makes that name taken.
    module->set_level_entry_bpa(other, 2, bpl_name + "3");
    auto run_settings = [&](size_t slot, bool on) {
        return activate("men_tiles_ani_settings", {answer(dialog("dialog_tiles_animated_settings"), Gtk::RESPONSE_OK,
                                                          [&] {
                                                              widget<Gtk::Switch>("bpa_enable" + std::to_string(slot))
                                                                  .set_active(on);
                                                          })});
    };
    ASSERT_EQ(run_settings(3, true), 1u);
    const auto named = module->get_level_entry(item).bpa_names[2];
    ASSERT_TRUE(named.has_value());
    EXPECT_NE(lower(*named), lower(bpl_name + "3"));
    // The new file exists in the project under its lowercased name, and the page has loaded it.
    EXPECT_TRUE(project->file_exists("MAP_BG/" + lower(*named) + ".bpa"));
    ASSERT_NE(shown.get_bpas()[2], nullptr);
    EXPECT_TRUE(project->is_modified("MAP_BG/bg_list.dat"));
    // Slots 5 to 8 need a second layer.
    EXPECT_FALSE(widget<Gtk::Switch>("bpa_enable5").get_sensitive());

    ASSERT_EQ(run_settings(3, false), 1u);
    EXPECT_FALSE(module->get_level_entry(item).bpa_names[2].has_value());
    EXPECT_EQ(shown.get_bpas()[2], nullptr);
    // The file is still in the project after the slot is cleared.
    EXPECT_TRUE(project->file_exists("MAP_BG/" + lower(*named) + ".bpa"));

    // A file that no entry names any more is reused: slot 4 takes <bpl>4, which slot 3 left.
    ASSERT_EQ(run_settings(4, true), 1u);
    // value_or gives "" when the slot stayed empty, which then fails the comparison.
    EXPECT_EQ(lower(module->get_level_entry(item).bpa_names[3].value_or("")), lower(bpl_name + "4"));
}

// Slot 6 (index 5) feeds BPC layer 1; its frames export to one PNG each and import back from the
// folder.
TEST_F(MapBgDialogMenuTest, AnimatedTilesExportedToAFolderComeBackIntoTheSlot) {
    auto& shown = open("T00P01");
    const auto bpa = shown.get_bpas()[5];  // slot 6, BPC layer 1
    ASSERT_NE(bpa, nullptr);
    const lanternox_files::Bpa before = *bpa;
    std::vector<std::string> listed;
    EXPECT_EQ(activate("men_tiles_ani_export",
                       {answer(dialog("dialog_tiles_animated_export"), Gtk::RESPONSE_CLOSE,
                               [&] {
                                   auto& select = widget<Gtk::ComboBox>("dialog_tiles_animated_export_select_bpa");
                                   for (const auto& row : select.get_model()->children()) {
                                       Glib::ustring text;
                                       row.get_value(0, text);
                                       listed.push_back(text);
                                   }
                               })}),
              1u);
    // Only filled slots are listed, named "BPA" plus the slot number from 1.
    EXPECT_EQ(listed, (std::vector<std::string>{"BPA2", "BPA6"}));
    EXPECT_NE(widget<Gtk::Label>("dialog_tiles_animated_export_label_sep").get_text().find("T00P01_bpaX_Y.png"),
              std::string::npos);

    // The buttons work on the slot chosen when they are clicked.
    widget<Gtk::ComboBox>("dialog_tiles_animated_export_select_bpa").set_active(1);
    widget<Gtk::RadioButton>("dialog_tiles_animated_export_radio_sep").set_active(true);
    chosen_path = scratch.string();
    std::string success;
    {
        ModalSteps steps({message_step(success)});
        shown.menu().on_dialog_tiles_animated_export_export_btn_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(success, "The animated tiles were successfully exported.");
    ASSERT_GE(before.number_of_frames(), 2u);
    // Folder exports are named map_bpaSLOT_FRAME.png, with frames counted from 0.
    EXPECT_TRUE(std::filesystem::exists(scratch / "T00P01_bpa6_0.png"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "T00P01_bpa6_1.png"));
    // A frame of another slot in the folder is not taken.
    std::filesystem::copy_file(scratch / "T00P01_bpa6_0.png", scratch / "T00P01_bpa2_0.png");

    // All tiles are blanked so the import has to restore them.
    bpa->tiles.assign(bpa->tiles.size(), lanternox_files::Tile{});
    {
        ModalSteps steps({message_step(success)});
        shown.menu().on_dialog_tiles_animated_export_import_btn_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    std::string files;
    // With two frames the list reads "T00P01_bpa6_0.png, T00P01_bpa6_1.png", comma separated in
    // frame order.
    for (size_t f = 0; f < before.number_of_frames(); ++f) {
        files += (f ? ", " : "") + std::string("T00P01_bpa6_") + std::to_string(f) + ".png";
    }
    EXPECT_EQ(success, "The animated tiles were successfully imported, using the files: " + files + ".");
    EXPECT_EQ(bpa->tiles, before.tiles);
    // The slot's tile count is written to BPC layer 1's second entry, since slots 5 to 8 map to
    // that layer's entries 0 to 3.
    EXPECT_EQ(shown.get_bpc()->layers[1].bpas[1], bpa->number_of_tiles);
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bma"));
}

// Folders holding no frame named for this map and slot are refused with a message naming the
// expected pattern, and nothing reaches the models, the marks or the ROM.
TEST_F(MapBgDialogMenuTest, AnimatedTileFoldersWithoutAFrameOfTheSlotAreRefused) {
    auto& shown = open("T00P01");
    // Captured before anything is tried, for the byte comparison at the end.
    const auto rom_before = saved_rom();
    const auto bpa = shown.get_bpas()[5];  // slot 6
    ASSERT_NE(bpa, nullptr);
    const lanternox_files::Bpa bpa_before = *bpa;
    const lanternox_files::Bpc bpc_before = *shown.get_bpc();
    // An export made for another map, and an empty folder.
    std::filesystem::create_directories(scratch / "other");
    std::filesystem::create_directories(scratch / "empty");
    // A real frame of this slot saved under another map's name.
    bpa->tiles_to_image_separate(shown.get_bpl()->palettes[0], 20).at(0).save_png(scratch / "other" / "S05P01A_bpa6_0.png");
    choose_transfer_slot(5, false);
    for (const char* folder : {"other", "empty"}) {
        SCOPED_TRACE(folder);
        chosen_path = (scratch / folder).string();
        const std::string error = transfer(true);
        EXPECT_NE(error.find("T00P01_bpa6_N.png"), std::string::npos) << error;
        EXPECT_EQ(*bpa, bpa_before);
        EXPECT_EQ(*shown.get_bpc(), bpc_before);
        EXPECT_TRUE(project->get_modified_paths().empty());
    }
    // The ROM written now matches the one written before the attempts.
    EXPECT_EQ(saved_rom(), rom_before);
}

// Slot 2 (index 1) feeds BPC layer 0; a single-file export gets a .png extension and imports back
// whole.
TEST_F(MapBgDialogMenuTest, AnimatedTilesExportedToOneFileComeBackIntoTheSlot) {
    auto& shown = open("T00P01");
    const auto bpa = shown.get_bpas()[1];  // slot 2, BPC layer 0
    ASSERT_NE(bpa, nullptr);
    const lanternox_files::Bpa before = *bpa;
    choose_transfer_slot(1, true);
    chosen_path = (scratch / "slot2").string();
    EXPECT_EQ(transfer(false), "The animated tiles were successfully exported.");
    ASSERT_TRUE(std::filesystem::exists(scratch / "slot2.png"));
    bpa->tiles.assign(bpa->tiles.size(), lanternox_files::Tile{});
    chosen_path = (scratch / "slot2.png").string();
    EXPECT_EQ(transfer(true), "The animated tiles were successfully imported, using the files: slot2.png.");
    EXPECT_EQ(*bpa, before);
    // The tile count lands in BPC layer 0's second entry.
    EXPECT_EQ(shown.get_bpc()->layers[0].bpas[1], before.number_of_tiles);
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bpc"));
}

// One settings dialog both turns slot 1 off and turns slot 3 on; the second change goes past the
// layer's tile room, and the whole dialog is refused.
TEST_F(MapBgDialogMenuTest, TurningOnASlotPastTheTileLimitChangesNothing) {
    auto& shown = open("S05P01A");
    const int64_t item = shown.get_item_id();
    // Lowercased to match how project paths store file names.
    std::string name = module->get_level_entry(item).bpl_name + "3";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A file no entry names, which slot 3 takes up: more tiles than the layer has room for.
    lanternox_files::Bpa crowded;
    // 1024 tiles in a single frame whose duration is 6.
    crowded.number_of_tiles = 1024;
    crowded.frame_info = {{6, 0}};
    crowded.tiles.assign(1024, lanternox_files::Tile{});
    project->create_new_file("MAP_BG/" + name + ".bpa", crowded, lanternox_files::FileType::BPA);
    // The ROM bytes are taken after the file is created, so both sides of the last check contain
    // it.
    const auto rom_before = saved_rom();
    const auto entry_before = module->get_level_entry(item);
    const lanternox_files::Bpc bpc_before = *shown.get_bpc();
    const auto modified_before = project->get_modified_paths();

    std::string error;
    EXPECT_EQ(activate("men_tiles_ani_settings",
                       {answer(dialog("dialog_tiles_animated_settings"), Gtk::RESPONSE_OK,
                               [&] {
                                   widget<Gtk::Switch>("bpa_enable1").set_active(false);
                                   widget<Gtk::Switch>("bpa_enable3").set_active(true);
                               }),
                        message_step(error)}),
              2u);
    // The message mentions the offending tile count.
    EXPECT_NE(error.find("1024"), std::string::npos) << error;
    // Slot 1's name survives too, so the switch-off in the same dialog was not applied.
    EXPECT_EQ(module->get_level_entry(item).bpa_names, entry_before.bpa_names);
    EXPECT_EQ(*shown.get_bpc(), bpc_before);
    EXPECT_EQ(shown.get_bpas()[2], nullptr);
    EXPECT_EQ(project->get_modified_paths(), modified_before);
    EXPECT_EQ(saved_rom(), rom_before);
}

// The settings dialog shows one entry per frame of each slot; text that does not parse is stored
// as 0 with one warning.
TEST_F(MapBgDialogMenuTest, FrameDurationsAreTypedPerFrame) {
    auto& shown = open("T00P01");
    const auto bpa = shown.get_bpas()[5];
    ASSERT_GE(bpa->number_of_frames(), 2u);
    std::string warning;
    std::vector<Gtk::Entry*> entries;
    EXPECT_EQ(activate("men_tiles_ani_settings",
                       {answer(dialog("dialog_tiles_animated_settings"), Gtk::RESPONSE_OK,
                               [&] {
                                   // Slot 6's entries are the direct Entry children of its box,
                                   // one per frame in order.
                                   for (auto* child : widget<Gtk::Box>("bpa_box6").get_children()) {
                                       if (auto* entry = dynamic_cast<Gtk::Entry*>(child)) entries.push_back(entry);
                                   }
                                   ASSERT_EQ(entries.size(), bpa->number_of_frames());
                                   EXPECT_EQ(entries[0]->get_text(), std::to_string(bpa->frame_info[0].duration_per_frame));
                                   entries[0]->set_text("12");
                                   entries[1]->set_text("ab");
                               }),
                        message_step(warning)}),
              2u);
    EXPECT_EQ(warning, "Some values were invalid (not a number). They were replaced with 0.");
    EXPECT_EQ(bpa->frame_info[0], (lanternox_files::BpaFrameInfo{12, 0}));
    EXPECT_EQ(bpa->frame_info[1].duration_per_frame, 0);
    // The page's animation length is the largest frame duration used; with 12 here and, say, 8 for
    // slot 2's first frame, it is 12.
    EXPECT_EQ(shown.preparation().bpa_durations, std::max<int>(12, shown.get_bpas()[1]->frame_info.at(0).duration_per_frame));
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bpc"));
}

// Imports without a file are refused; exported tiles and chunks import back without touching the
// other layer or the animated-tile mappings.
TEST_F(MapBgDialogMenuTest, TilesAndChunksTravelThroughTheirMenus) {
    auto& shown = open("T00P01");
    // Without a file nothing happens.
    EXPECT_EQ(import_file("men_tiles_layer1_import", "dialog_tiles_import", "tiles_import_file", {}, true),
              "An image must be selected.");
    EXPECT_EQ(import_file("men_chunks_layer1_import", "dialog_chunks_import", "chunks_import_file", {}, true),
              "An image must be selected.");
    EXPECT_TRUE(project->get_modified_paths().empty());

    // Page layer 1 is BPC layer 1, whose chunks show the animated tiles of slot 6. Each tile is
    // exported in the palette of its first use.
    auto& bpc = *shown.get_bpc();
    const auto chunks_before = rendered_chunks(1);
    chosen_path = (scratch / "tiles").string();
    // Page layer 1 exports BPC layer 1's tiles, 20 per row.
    EXPECT_EQ(activate("men_tiles_layer1_export", {answer(dialog("dialog_tiles_export"), Gtk::RESPONSE_OK)}), 1u);
    auto sheet = lximage::Image::read_png_file(scratch / "tiles.png");
    EXPECT_EQ(sheet, bpc.tiles_to_image_as_used(1, shown.get_bpl()->palettes, 20));
    // One more tile: the cells showing animated tiles keep showing them.
    const size_t own = bpc.layers[1].tiles.size();
    // Rows are rounded up: for 45 own tiles, 46 tiles need (46 + 19) / 20 = 3 rows of 8 pixels.
    auto grown = lximage::Image::new_indexed(sheet.width(), static_cast<int>((own + 1 + 19) / 20) * 8, sheet.palette());
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) grown.set_index(x, y, sheet.get_index(x, y));
    }
    // The extra tile, number `own`, sits at column own % 20 and row own / 20 and is filled with
    // colour index 3.
    for (int p = 0; p < 64; ++p) grown.set_index(static_cast<int>(own % 20) * 8 + p % 8, static_cast<int>(own / 20) * 8 + p / 8, 3);
    grown.save_png(scratch / "grown.png");
    EXPECT_EQ(import_file("men_tiles_layer1_import", "dialog_tiles_import", "tiles_import_file", scratch / "grown.png",
                          false),
              "");
    EXPECT_EQ(bpc.layers[1].tiles.size(), own + 1);
    // Every chunk still shows the same images at every animation step.
    EXPECT_EQ(rendered_chunks(1), chunks_before);
    EXPECT_TRUE(project->is_modified("MAP_BG/t00p01.bpc"));

    // Chunks come back from their export; the other layer stays.
    const auto other = bpc.layers[0];
    chosen_path = (scratch / "chunks").string();
    // Page layer 2 is BPC layer 0, so its export and import work on layers[0].
    EXPECT_EQ(activate("men_chunks_layer2_export", {answer(dialog("dialog_chunks_export"), Gtk::RESPONSE_OK)}), 1u);
    const auto exported = lximage::Image::read_png_file(scratch / "chunks.png");
    // Layer 0's tilemap is blanked so the import must rebuild it.
    bpc.layers[0].tilemap.assign(bpc.layers[0].tilemap.size(), {});
    EXPECT_EQ(import_file("men_chunks_layer2_import", "dialog_chunks_import", "chunks_import_file",
                          scratch / "chunks.png", false),
              "");
    EXPECT_EQ(bpc.chunks_to_image(0, shown.get_bpl()->palettes, 20), exported);
    // BPC layer 1 keeps the tile added above.
    EXPECT_EQ(bpc.layers[1].tiles.size(), own + 1);
    // Only the two export choosers opened; the imports used the dialogs' own file buttons.
    EXPECT_EQ(chooser_titles, (std::vector<std::string>{"Export PNG of tiles...", "Export PNG of chunks..."}));
    (void)other;
}

// Every export whose target lies below a regular file fails with a message that names that path.
TEST_F(MapBgDialogMenuTest, ExportsIntoAFolderThatCannotBeWrittenShowWhy) {
    open("T00P01");
    // A regular file stands where the folder should be: no user can write below it.
    std::ofstream(scratch / "blocked") << "a file";
    const auto blocked = scratch / "blocked";
    struct Case {
        std::string menu;
        // The GIF export opens only a chooser, so it needs one step instead of two.
        std::string dialog_id;  // empty: the menu runs no dialog of its own
        std::string chosen;
    };
    for (const Case& c : {Case{"men_map_export", "dialog_map_export", blocked.string()},
                          Case{"men_map_export_gif", "", (blocked / "map").string()},
                          Case{"men_chunks_layer1_export", "dialog_chunks_export", (blocked / "c").string()},
                          Case{"men_tiles_layer1_export", "dialog_tiles_export", (blocked / "t").string()}}) {
        SCOPED_TRACE(c.menu);
        chosen_path = c.chosen;
        std::string error;
        std::vector<ModalSteps::Step> steps;
        if (!c.dialog_id.empty()) steps.push_back(answer(dialog(c.dialog_id), Gtk::RESPONSE_OK));
        steps.push_back(message_step(error));
        EXPECT_EQ(activate(c.menu, std::move(steps)), c.dialog_id.empty() ? 1u : 2u);
        // The message has to mention the blocking path.
        EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    }
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// Each "details" button shows a message box that starts with "- The " and describes its image
// kind; none changes the project.
TEST_F(MapBgDialogMenuTest, FormatNotesExplainEachImageKind) {
    open("T00P01");
    struct Case {
        const char* button;
        const char* says;
    };
    for (const Case& c : {Case{"format_details_map_export", "- Animated tiles are exported as static tiles.\n"},
                          Case{"format_details_map_import", "to be (re-)assigned to chunks after the import."},
                          Case{"format_details_chunks_export", "On import the mappings to \n  animated tiles will be lost"},
                          Case{"format_details_chunks_import", "Static tiles, chunks and palettes are replaced on import. \n"},
                          Case{"format_details_tiles_export", "based on the first time the tile is used in a \n"},
                          Case{"format_details_tiles_import", "\n\nAnimated tiles are not imported."}}) {
        SCOPED_TRACE(c.button);
        std::string text;
        ModalSteps steps({message_step(text)});
        widget<Gtk::Button>(c.button).clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // rfind from position 0 checks that the text starts with "- The ".
        EXPECT_EQ(text.rfind("- The ", 0), 0u) << text;
    }
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// The palette warning bar follows the chunks: it appears when a chunk uses palette 14 and goes
// away once that is undone.
TEST_F(MapBgDialogMenuTest, ThePaletteWarningFollowsTheChunks) {
    auto& shown = open("T00P01");
    auto& bar = widget<Gtk::InfoBar>("editor_warning_palette");
    ASSERT_FALSE(shown.preparation().weird_palette);
    EXPECT_FALSE(bar.get_visible());
    // A chunk cell on palette 14, which chunks cannot use.
    auto& entry = shown.get_bpc()->layers[1].tilemap.at(9);
    const auto kept = entry;
    entry.pal_idx = 14;
    // Moves the cell off tile 0 so the edited cell refers to a real tile.
    if (entry.idx == 0) entry.idx = 1;
    // reload_all prepares the page again from the changed BPC, which decides whether the bar is
    // shown.
    shown.reload_all();
    EXPECT_TRUE(bar.get_visible());
    entry = kept;
    shown.reload_all();
    EXPECT_FALSE(bar.get_visible());
}

// The project is rebuilt with a callback that records the name of every item it is asked to open;
// the script module's items go into the tree so scene entries exist.
TEST_F(MapBgDialogMenuTest, TheSceneLinkOpensTheLevelOrSaysThereIsNone) {
    std::vector<std::string> opened;
    // This project replaces the one from SetUp, so the module and tree are fetched again from it.
    project = std::make_shared<RomProject>(rom_path, [&opened](const ItemTreeEntryRef& entry) {
        opened.push_back(entry.entry().name);
    });
    project->load();
    module = std::dynamic_pointer_cast<MapBgModule>(project->get_module("map_bg"));
    tree = std::make_unique<ItemTree>();
    rom::rom_module_of(*project)->load_tree_items(*tree);
    project->get_module("script")->load_tree_items(*tree);
    module->load_tree_items(*tree);
    tree->finalize();

    auto& shown = open("T00P01");
    const auto level = module->get_associated_script_map(shown.get_item_id());
    ASSERT_TRUE(level.has_value());
    // A map with an associated script map opens exactly one item.
    shown.goto_scene();
    EXPECT_EQ(opened.size(), 1u);

    // A map no level shows.
    std::optional<std::string> lonely;
    for (const auto& entry : module->bgs().level) {
        // The last map in the list with no associated script map is taken.
        if (module->get_all_associated_script_maps(index_of(entry.bma_name)).empty()) lonely = entry.bma_name;
    }
    ASSERT_TRUE(lonely.has_value());
    open(*lonely);
    std::string text, title;
    ModalSteps steps({{[](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
                       [&](Gtk::Window& w) {
                           auto& box = dynamic_cast<Gtk::MessageDialog&>(w);
                           text = box.property_text().get_value();
                           title = box.get_title();
                           box.response(Gtk::RESPONSE_OK);
                           return true;
                       }}});
    // The tool button's own child GtkButton is clicked through the C API, the way a user click
    // reaches it.
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(find_child<Gtk::ToolButton>(*page, "tb_goto_scene")->gobj()))));
    lxtest::drain_main_loop();
    EXPECT_EQ(steps.steps_done(), 1u);
    EXPECT_EQ(title, "No Scenes Found");
    EXPECT_EQ(text, "A script map with the same name as this background does not exist.");
    // The message box opens nothing more.
    EXPECT_EQ(opened.size(), 1u);
}

// A BMA of three bytes cannot be read, so creating its page throws; another map's page still
// opens.
TEST_F(MapBgDialogMenuTest, AMapWhoseFilesCannotBeReadIsRefusedWhole) {
    const int64_t index = index_of("T00P01");
    project->save_file_manually("MAP_BG/t00p01.bma", std::vector<uint8_t>{1, 2, 3});
    EXPECT_THROW(LxMapBgBgPage::create(*module, ItemData(index)), std::exception);
    // The page of a map that reads well still opens.
    EXPECT_NO_THROW(show("S05P01A"));
}

// Palette animation rows are numbered 1 to 16; unreadable values become 0 with a warning, all-zero
// frame counts save nothing, and switching animation on builds frames.
TEST_F(MapBgDialogMenuTest, PaletteAnimationSettingsStoreSixteenRowsOrNothing) {
    auto& shown = open("T00P01");
    auto& bpl = *shown.get_bpl();
    ASSERT_TRUE(bpl.has_palette_animation);
    // Entry ids are "pallete_anim_setting_" plus the kind and "_p" plus the row.
    const auto entry = [&](const char* kind, int row) -> Gtk::Entry& {
        return widget<Gtk::Entry>(std::string("pallete_anim_setting_") + kind + "_p" + std::to_string(row));
    };
    std::string warning;
    EXPECT_EQ(activate("men_palettes_ani_settings",
                       {answer(dialog("dialog_palettes_animated_settings"), Gtk::RESPONSE_OK,
                               [&] { entry("unk3", 1).set_text("70000"); }),
                        message_step(warning)}),
              2u);
    EXPECT_EQ(warning, "Some values were invalid (not a number). They were replaced with 0.");
    ASSERT_EQ(bpl.animation_descriptions.size(), 16u);
    EXPECT_EQ(bpl.animation_descriptions[0].duration_per_frame, 0);

    const auto kept = bpl;
    std::string error;
    EXPECT_EQ(activate("men_palettes_ani_settings",
                       {answer(dialog("dialog_palettes_animated_settings"), Gtk::RESPONSE_OK,
                               [&] {
                                   // Every frame count set to 0 refuses the whole dialog, so the
                                   // BPL compares equal to its copy.
                                   for (int row = 1; row <= 16; ++row) entry("unk4", row).set_text("0");
                               }),
                        message_step(error)}),
              2u);
    EXPECT_EQ(error, "All \"number of frames\" values were invalid or 0. No values were saved.");
    EXPECT_EQ(bpl, kept);

    // Switched on for a map without frames: one frame of 15 black colours.
    auto& plain = open("S05P01A");
    ASSERT_FALSE(plain.get_bpl()->has_palette_animation);
    EXPECT_EQ(activate("men_palettes_ani_settings",
                       {answer(dialog("dialog_palettes_animated_settings"), Gtk::RESPONSE_OK,
                               [&] {
                                   // Turning the switch on makes the row entries editable.
                                   widget<Gtk::Switch>("palette_animation_enabled").set_active(true);
                                   EXPECT_TRUE(entry("unk3", 16).get_sensitive());
                                   for (int row = 1; row <= 16; ++row) {
                                       entry("unk3", row).set_text("4");
                                       // Only row 11 asks for one frame and the others for none,
                                       // giving one frame.
                                       entry("unk4", row).set_text(row == 11 ? "1" : "0");
                                   }
                               })}),
              1u);
    EXPECT_TRUE(plain.get_bpl()->has_palette_animation);
    // One frame of 45 zeros, that is 15 colours of three channels each, all black.
    EXPECT_EQ(plain.get_bpl()->animation_palette, std::vector<lanternox_files::Palette>{lanternox_files::Palette(45, 0)});
}

}  // namespace
}  // namespace lanternox
