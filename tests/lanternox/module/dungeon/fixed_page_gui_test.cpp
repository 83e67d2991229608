// The fixed room page on the demo ROM: its choosers, the canvas tools driven with pointer events,
// the map forms and layers, the settings tab, and a room edited, saved and read back.
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/radiotoolbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/treemodel.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "lanternox/core/types/open_request.h"
#include "lanternox/core/ui/ui_utils.h"
#include "dungeon_pages_fixture.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/module/dungeon/fixed_room_zoom.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/module/dungeon/widget/fixed_page.h"
#include "lanternox/module/dungeon/widget/fixed_rooms_page.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/fixed_room/tile_rule_type.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;
using dungeon::FixedRoomViewMemory;
using dungeon::InfoLayer;
using dungeon::InteractionMode;
using dungeon::LxDungeonFixedPage;

// Leading part of the box shown for an out-of-range entry; tests append the range, as
// "[0,4294967295]." for the music track.
const std::string fixed_page_RANGE_BOX = "The value you entered is invalid.\n\nValid values must be in the range ";
// Exact text asked before a size change that drops cells; both the smaller-room case and the
// zero-size case expect it.
const std::string fixed_page_REDUCE =
    "You are about to reduce the size of the room. This will delete tiles. Do you want to continue?";

// Fixture for the fixed room page on a demo project. The zoom and the full-map choice live in
// static FixedRoomViewMemory and carry over from page to page, so SetUp resets them to no
// remembered zoom and the full map before each test. The view reloader hook only counts calls,
// giving the number of times the page asked for its view to be rebuilt.
class FixedPageTest : public test::DungeonPagesFixture {
protected:
    void SetUp() override {
        DungeonPagesFixture::SetUp();
        FixedRoomViewMemory::last_zoom.reset();
        FixedRoomViewMemory::last_full_map = true;
        set_view_reloader([this] { ++reloads; });
    }
    // The hook is cleared before the base teardown closes the page.
    void TearDown() override {
        set_view_reloader({});
        DungeonPagesFixture::TearDown();
    }

    // Builds the page for the given room through show(), which closes any page shown before; the
    // returned reference is valid only until the next open_room().
    LxDungeonFixedPage& open_room(int room) { return show<LxDungeonFixedPage>(ItemData(room)); }

    // The widget position over the middle of room cell (x, y) at the page's zoom and chunk size.
    std::pair<double, double> cell_position(LxDungeonFixedPage& page, int x, int y) {
        // Cells are drawn offset by five chunks, matching the ten extra chunks in the canvas size
        // checked later. At zoom 1 with 24-wide chunks, cell (2, 2) gives 4 + (7 × 24 + 12) = 184
        // on both axes. At zoom 10 with 4-wide chunks, cell (0, 0) gives 4 + (20 + 2) × 10 = 224.
        const double c = page.get_drawer()->chunk_dim();
        const double zoom = page.get_zoom();
        return {4 + ((x + 5) * c + c / 2) * zoom, 4 + ((y + 5) * c + c / 2) * zoom};
    }
    // The handler is called directly with a made-up event, without GDK; only type, position and
    // button are set, and everything else is zero.
    void press(LxDungeonFixedPage& page, int x, int y, unsigned button = 1) {
        const auto [px, py] = cell_position(page, x, y);
        GdkEventButton event{};
        event.type = GDK_BUTTON_PRESS;
        event.x = px;
        event.y = py;
        event.button = button;
        page.on_fixed_draw_event_button_press_event(&event);
    }
    // The motion event carries no button state, so drag painting depends on the page remembering
    // the earlier press.
    void move(LxDungeonFixedPage& page, int x, int y) {
        const auto [px, py] = cell_position(page, x, y);
        GdkEventMotion event{};
        event.type = GDK_MOTION_NOTIFY;
        event.x = px;
        event.y = py;
        page.on_fixed_draw_event_motion_notify_event(&event);
    }
    void release(LxDungeonFixedPage& page, int x, int y, unsigned button = 1) {
        const auto [px, py] = cell_position(page, x, y);
        GdkEventButton event{};
        event.type = GDK_BUTTON_RELEASE;
        event.x = px;
        event.y = py;
        event.button = button;
        page.on_fixed_draw_event_button_release_event(&event);
    }
    // A press and a release on one cell with button 1, as a single placement is made.
    void click(LxDungeonFixedPage& page, int x, int y) {
        press(page, x, y);
        release(page, x, y);
    }

    // Column 0 of the chooser's model holds the id; when no row is active, the result is nullopt.
    static std::optional<int> active_id(Gtk::ComboBox& chooser) {
        const auto row = chooser.get_active();
        if (!row) return std::nullopt;
        int id = 0;
        row->get_value(0, id);
        return id;
    }
    // Picks the row by its id in column 0 rather than by its position, since ids can skip values
    // (the entity list goes 2, 3, 5); an unknown id fails the test.
    static void choose_id(Gtk::ComboBox& chooser, int id) {
        for (const auto& row : chooser.get_model()->children()) {
            int row_id = 0;
            row->get_value(0, row_id);
            if (row_id == id) {
                chooser.set_active(row);
                return;
            }
        }
        FAIL() << "no row " << id;
    }
    // Lists each row as (id from column 0, text from column 1), in model order.
    static std::vector<std::pair<int, std::string>> rows(Gtk::ComboBox& chooser) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& row : chooser.get_model()->children()) {
            int id = 0;
            Glib::ustring text;
            row->get_value(0, id);
            row->get_value(1, text);
            out.emplace_back(id, text.raw());
        }
        return out;
    }

    // A room counts as edited when its row in the item tree carries the modified mark.
    bool room_marked(int room) { return module->get_fixed_floor_entry(room)->is_modified(); }
    // at() throws std::out_of_range for a room number past the stored list.
    lf::FixedFloorProperties stored_properties(int room) {
        return module->get_fixed_floor_properties().at(static_cast<size_t>(room));
    }
    // Opens fixed.bin through the given project with that project's static data; it is used both
    // on the live project and on one reopened from disk.
    std::shared_ptr<lf::FixedBin> fixed_bin(RomProject& from) {
        return from.open_file_in_rom(lf::FIXED_BIN_PATH, lf::FileType::FIXED_BIN,
                                     lf::HandlerOptions{.static_data = from.load_rom_data()});
    }
    // Maps a script direction id to its record; at() throws for an id the ROM data does not list.
    lf::Pmd2ScriptDirection direction(uint16_t ssa_id) {
        return project->load_rom_data()->script_data.directions_by_ssa_id().at(ssa_id);
    }

    // Number of view reloads requested by pages since SetUp.
    int reloads = 0;
};

// Tilesets come first and backgrounds after, as Tileset 0 to 169 and then Background 170 onward,
// 199 rows in all, and the selection starts at the room's default tileset. Directions list "None"
// as id 0 before one row per script direction, and overrides have 256 rows.
TEST_F(FixedPageTest, ChoosersAndNameTablesAreFilledInTheirOrder) {
    open_recording_views({.small = true});
    auto& page = open_room(12);
    const auto tilesets = rows(child<Gtk::ComboBox>("tool_choose_tileset_cb"));
    ASSERT_EQ(tilesets.size(), 199u);
    EXPECT_EQ(tilesets[0], std::make_pair(0, std::string("Tileset 0")));
    EXPECT_EQ(tilesets[169], std::make_pair(169, std::string("Tileset 169")));
    EXPECT_EQ(tilesets[170], std::make_pair(170, std::string("Background 170")));
    EXPECT_EQ(active_id(child<Gtk::ComboBox>("tool_choose_tileset_cb")), module->get_default_tileset_for_fixed_floor(12));
    EXPECT_EQ(page.get_tileset_id(), module->get_default_tileset_for_fixed_floor(12));

    // Entities 0, 1 and 4 cannot stand in a room and are left out, as in the entity tables page.
    const auto entities = rows(child<Gtk::ComboBox>("utility_entity_type"));
    ASSERT_EQ(entities.size(), module->get_fixed_floor_entity_lists().entities.size() - 3);
    EXPECT_EQ(entities[0].first, 2);
    EXPECT_EQ(entities[1].first, 3);
    EXPECT_EQ(entities[2].first, 5);
    EXPECT_EQ(entities[0].second, "2: Floor");
    const auto tiles = rows(child<Gtk::ComboBox>("utility_tile_type"));
    ASSERT_EQ(tiles.size(), lf::tile_rule_types().size());
    EXPECT_EQ(tiles.back().first, 20);
    for (const char* id : {"utility_tile_direction", "utility_entity_direction"}) {
        const auto directions = rows(child<Gtk::ComboBox>(id));
        const auto by_ssa_id = project->load_rom_data()->script_data.directions_by_ssa_id();
        ASSERT_EQ(directions.size(), by_ssa_id.size() + 1) << id;
        EXPECT_EQ(directions[0], std::make_pair(0, std::string("None")));
        EXPECT_EQ(directions[1], std::make_pair(int{by_ssa_id.begin()->first}, by_ssa_id.begin()->second.name));
    }
    const auto overrides = rows(child<Gtk::ComboBox>("settings_override"));
    ASSERT_EQ(overrides.size(), 256u);
    EXPECT_EQ(overrides[0].second, "No override");
    EXPECT_EQ(overrides[255].second, "No. 255");

    // The name ten from the end reads "(Special?) ($n)", with n its index, and its short name
    // drops the suffix; ordinary names end in the index padded to four digits, as "($0025)" for
    // 25.
    const auto& names = page.get_long_monster_names();
    const int specials = static_cast<int>(names.size()) - 10;
    EXPECT_EQ(names.at(specials), "(Special?) ($" + std::to_string(specials) + ")");
    EXPECT_EQ(page.get_short_monster_names().at(specials), "(Special?)");
    EXPECT_NE(names.at(25).find(") ($0025)"), std::string::npos) << names.at(25);
    ASSERT_EQ(page.get_spawn_kind_names().size(), 256u);
    EXPECT_EQ(page.get_spawn_kind_names()[200], "200: ???");

    // The first entity row is position 0 of the entity tables page.
    child<Gtk::Button>("btn_goto_entity_editor").clicked();
    EXPECT_EQ(opened, std::vector<std::string>{"Fixed Rooms"});
    EXPECT_EQ(dungeon::LxDungeonFixedRoomsPage::focus_entity_on_open, 0);
    // focus_entity_on_open is static and is read by the next Fixed Rooms page, so it is reset here
    // to keep it from reaching later tests.
    dungeon::LxDungeonFixedRoomsPage::focus_entity_on_open.reset();
    EXPECT_TRUE(project->get_modified_paths().empty()) << "opening writes nothing";
}

// Runs on the default demo, where room 12 is 8 × 5 cells. Tiles are painted on every cell the held
// button crosses, entities are placed with a direction, and the copy tool loads the picked cell's
// settings into the tools. The room is finally saved and read back.
TEST_F(FixedPageTest, EditsOnTheCanvasAreSavedIntoTheRom) {
    open();
    auto& page = open_room(12);
    const auto* drawer = page.get_drawer();
    auto& room = module->get_fixed_floor(12);
    ASSERT_EQ(room.width, 8);
    ASSERT_EQ(room.height, 5);
    // The rule the move tool leaves on a cell it empties.
    const lf::FixedFloorActionRule floor_rule = lf::TileRule{lf::TileRuleType::FLOOR_ROOM, std::nullopt};

    // Tiles: painted along the held button's way.
    child<Gtk::RadioToolButton>("tool_scene_add_tile").set_active(true);
    EXPECT_EQ(drawer->interaction_mode, InteractionMode::PLACE_TILE);
    EXPECT_EQ(child<Gtk::Stack>("utility_stack").get_visible_child_name(), "utility_tile_frame");
    // Tile type id 2 is the impassable hallway wall, and its description in the utility frame says
    // so.
    choose_id(child<Gtk::ComboBox>("utility_tile_type"), 2);
    const lf::FixedFloorActionRule wall = lf::TileRule{lf::TileRuleType::WALL_HALLWAY_IMPASSABLE, std::nullopt};
    EXPECT_NE(child<Gtk::Label>("utility_tile_frame_desc_label").get_text().raw().find("Impassable: Yes"), std::string::npos);
    // Press at (2, 2), move to (3, 2) and release there: both cells get the wall, and the room row
    // is marked at once.
    press(page, 2, 2);
    move(page, 3, 2);
    release(page, 3, 2);
    EXPECT_EQ(room.at(2, 2), wall);
    EXPECT_EQ(room.at(3, 2), wall);
    EXPECT_TRUE(room_marked(12));

    // An entity with a direction.
    child<Gtk::RadioToolButton>("tool_scene_add_entity").set_active(true);
    choose_id(child<Gtk::ComboBox>("utility_entity_type"), 3);
    choose_id(child<Gtk::ComboBox>("utility_entity_direction"), 3);
    // Entity type 3 with script direction 3; the rule holds the direction record looked up from
    // the ROM data.
    const lf::FixedFloorActionRule entity = lf::EntityRule{3, direction(3)};
    EXPECT_NE(child<Gtk::Label>("utility_entity_frame_desc_label").get_text().raw().find("Tile Properties (2)"),
              std::string::npos);
    click(page, 4, 3);
    EXPECT_EQ(room.at(4, 3), entity);

    // Dragged one cell to the right: room floor stays behind.
    child<Gtk::RadioToolButton>("tool_scene_move").set_active(true);
    EXPECT_EQ(drawer->interaction_mode, InteractionMode::SELECT);
    // Dragging with the move tool carries the entity from (4, 3) to (5, 3).
    press(page, 4, 3);
    move(page, 5, 3);
    release(page, 5, 3);
    EXPECT_EQ(room.at(5, 3), entity);
    EXPECT_EQ(room.at(4, 3), floor_rule);

    // Copied: the tools take the entity and its direction, and the held button places it.
    child<Gtk::RadioToolButton>("tool_scene_copy").set_active(true);
    // With the copy tool, a press alone switches to the add-entity tool with the cell's type and
    // direction; keeping the button down and releasing at (1, 3) places a copy there.
    press(page, 5, 3);
    EXPECT_TRUE(child<Gtk::RadioToolButton>("tool_scene_add_entity").get_active());
    EXPECT_EQ(active_id(child<Gtk::ComboBox>("utility_entity_type")), 3);
    EXPECT_EQ(active_id(child<Gtk::ComboBox>("utility_entity_direction")), 3);
    move(page, 1, 3);
    release(page, 1, 3);
    EXPECT_EQ(room.at(1, 3), entity);
    // A copied tile without direction selects "None".
    child<Gtk::RadioToolButton>("tool_scene_copy").set_active(true);
    // Direction 5 is chosen first, so the later reset to row 0 ("None") shows that copying the
    // directionless wall cleared it.
    choose_id(child<Gtk::ComboBox>("utility_tile_direction"), 5);
    click(page, 2, 2);
    EXPECT_TRUE(child<Gtk::RadioToolButton>("tool_scene_add_tile").get_active());
    EXPECT_EQ(active_id(child<Gtk::ComboBox>("utility_tile_type")), 2);
    EXPECT_EQ(child<Gtk::ComboBox>("utility_tile_direction").get_active_row_number(), 0);
    // The drawer's selection is now the wall rule, compared as a TileRule.
    EXPECT_EQ(std::get<lf::TileRule>(drawer->get_selected()), std::get<lf::TileRule>(wall));

    // The full map at 1 becomes the minimap at 10 with its own chunk size; the item layer shows.
    EXPECT_EQ(drawer->chunk_dim(), 24);
    child<Gtk::RadioToolButton>("tb_info_layer_tiles").set_active(true);
    EXPECT_EQ(drawer->get_info_layer(), InfoLayer::TILE);
    auto& canvas = child<Gtk::Widget>("fixed_draw");
    // A canvas with more than one colour shows the room was drawn rather than left blank.
    const test::Screenshot full_map = test::screenshot(*window, "fixed_page_full_map");
    EXPECT_GT(full_map.part(canvas).colours(), 1u);
    child<Gtk::ToggleToolButton>("tool_fullmap").set_active(false);
    EXPECT_DOUBLE_EQ(page.get_zoom(), 10);
    EXPECT_EQ(drawer->chunk_dim(), 4);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerMinimap*>(drawer->tileset_renderer.get()), nullptr);
    int width = 0, height = 0;
    child<Gtk::Widget>("fixed_draw").get_size_request(width, height);
    EXPECT_EQ(width, (8 + 10) * 4 * 10);
    EXPECT_EQ(height, (5 + 10) * 4 * 10);
    child<Gtk::RadioToolButton>("tb_info_layer_items").set_active(true);
    EXPECT_EQ(drawer->get_info_layer(), InfoLayer::ITEM);
    EXPECT_EQ(child<Gtk::Stack>("legend_stack").get_visible_child_name(), "info_items");
    child<Gtk::ToggleToolButton>("tool_scene_grid").set_active(true);
    // The canvas shows the minimap in place of the full map, and the settings in place of the canvas.
    const test::Screenshot minimap = test::screenshot(*window, "fixed_page_canvas");
    EXPECT_FALSE(minimap.part(canvas).same_pixels(full_map.part(canvas)));
    page.set_current_page(1);
    EXPECT_FALSE(test::screenshot(*window, "fixed_page_settings").same_pixels(minimap));

    // Saved and opened again, the room is as edited.
    const auto edited = room;
    // Every modified file is prepared before save_as_is() writes the ROM, and the second project
    // then reads demo.nds from the temporary directory anew.
    for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
    project->save_as_is();
    auto reopened = std::make_shared<RomProject>(temp_config->path() / "demo.nds", nullptr);
    reopened->load();
    EXPECT_EQ(fixed_bin(*reopened)->fixed_floors.at(12), edited);
}

// Zoom and map form carry over through FixedRoomViewMemory. The minimap runs at ten times the full
// map's zoom: 10 becomes 20 with zoom in, and the next page starts at 20. Going back to the full
// map gives 2, then 1 after zoom out. Choosing a tileset swaps the renderer but keeps the zoom,
// and viewing writes nothing.
TEST_F(FixedPageTest, MapFormZoomAndTilesetAreRememberedAndRebuildTheRenderers) {
    open();
    {
        auto& page = open_room(12);
        EXPECT_DOUBLE_EQ(page.get_zoom(), 1);
        child<Gtk::ToggleToolButton>("tool_fullmap").set_active(false);
        // Emits "clicked" on the tool button's GObject, as pressing it would.
        g_signal_emit_by_name(child<Gtk::ToolButton>("tool_scene_zoom_in").gobj(), "clicked");
        EXPECT_DOUBLE_EQ(page.get_zoom(), 20);
    }
    // The next page starts where the last one ended.
    auto& page = open_room(3);
    EXPECT_DOUBLE_EQ(page.get_zoom(), 20);
    EXPECT_FALSE(child<Gtk::ToggleToolButton>("tool_fullmap").get_active());
    EXPECT_EQ(page.get_drawer()->chunk_dim(), 4);
    child<Gtk::ToggleToolButton>("tool_fullmap").set_active(true);
    EXPECT_DOUBLE_EQ(page.get_zoom(), 2);
    EXPECT_DOUBLE_EQ(*FixedRoomViewMemory::last_zoom, 2);
    g_signal_emit_by_name(child<Gtk::ToolButton>("tool_scene_zoom_out").gobj(), "clicked");
    EXPECT_DOUBLE_EQ(page.get_zoom(), 1);
    // A background rebuilds the renderer with the zoom kept.
    choose_id(child<Gtk::ComboBox>("tool_choose_tileset_cb"), 171);
    EXPECT_EQ(page.get_tileset_id(), 171);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerBackground*>(page.get_drawer()->tileset_renderer.get()), nullptr);
    EXPECT_DOUBLE_EQ(page.get_zoom(), 1);
    choose_id(child<Gtk::ComboBox>("tool_choose_tileset_cb"), 1);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerTileset*>(page.get_drawer()->tileset_renderer.get()), nullptr);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(FixedPageTest, ARoomOfAFloorWithAnUnknownTilesetOpensAndGoesToItsTileset) {
    open_recording_views({.small = true});
    // dungeon_graphics adds its rows too, so its tileset request can find the row the goto button
    // opens.
    for (const char* name : {"dungeon_graphics"}) project->get_module(name)->load_tree_items(tree);
    // The first floor that uses room 12 names a tileset the editor does not know: the room is shown
    // with the next floor's tileset, or tileset 0.
    auto& floors = module->get_mappa()->floor_lists;
    // Finds the first floor, over all lists, whose layout names fixed room 12.
    lf::MappaFloor* first_user = nullptr;
    for (auto& list : floors) {
        for (auto& floor : list) {
            if (!first_user && floor->layout.fixed_floor_id == 12) first_user = floor.get();
        }
    }
    ASSERT_NE(first_user, nullptr);
    // The page and its chooser must use the default the module computes, which stays below
    // COUNT_VALID_TILESETS.
    first_user->layout.tileset_id = 250;
    const int default_tileset = module->get_default_tileset_for_fixed_floor(12);
    EXPECT_LT(default_tileset, dungeon::COUNT_VALID_TILESETS);
    auto& page = open_room(12);
    EXPECT_EQ(page.get_tileset_id(), default_tileset);
    EXPECT_EQ(active_id(child<Gtk::ComboBox>("tool_choose_tileset_cb")), default_tileset);

    choose_id(child<Gtk::ComboBox>("tool_choose_tileset_cb"), 171);
    // The goto button opens the chooser's current tileset, here background 171; asking
    // dungeon_graphics for that row gives the name the recording project should have received.
    g_signal_emit_by_name(child<Gtk::ToolButton>("tool_scene_goto_tileset").gobj(), "clicked");
    const auto background =
        project->get_module("dungeon_graphics")->handle_request(OpenRequest(REQUEST_TYPE_DUNGEON_TILESET, ItemData(171)));
    ASSERT_TRUE(background);
    EXPECT_EQ(opened, std::vector<std::string>{background->entry().name});
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(FixedPageTest, ARoomThatCannotBeShownFailsItsConstructionCleanly) {
    open();
    // The failures come out of create() once the widget is whole: no GLib critical is logged (the
    // fixture fails the test on one).
    EXPECT_THROW(LxDungeonFixedPage::create(*module, ItemData(9999)), std::out_of_range);
    EXPECT_THROW(LxDungeonFixedPage::create(*module, ItemData("twelve")), std::invalid_argument);
}

// Without the patch, the complete, boss and free switches are set from the room id and locked,
// while moves stays editable. The table checks both ends of each range: room 0 has none, 1 to 80
// all three, 81 to 110 complete and free, 111 to 164 complete only, and 165 none.
TEST_F(FixedPageTest, WithoutThePatchTheThreeFlagsFollowTheRoomId) {
    open();
    ASSERT_FALSE(project->is_patch_applied("ChangeFixedFloorProperties"));
    // The demo has 16 rooms; more are added so that every rule boundary has a room.
    auto& rooms = fixed_bin(*project)->fixed_floors;
    while (rooms.size() < 170) rooms.push_back(lf::FixedFloor::new_floor(1, 1, {lf::TileRule{}}));
    // Each case gives a room id and the three switch states expected for it.
    struct FlagCase {
        int room;
        bool complete, boss, free;
    };
    for (const auto& c : std::vector<FlagCase>{{0, false, false, false},
                                               {1, true, true, true},
                                               {80, true, true, true},
                                               {81, true, false, true},
                                               {110, true, false, true},
                                               {111, true, false, false},
                                               {164, true, false, false},
                                               {165, false, false, false}}) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        open_room(c.room);
        EXPECT_EQ(child<Gtk::Switch>("settings_complete").get_active(), c.complete);
        EXPECT_EQ(child<Gtk::Switch>("settings_boss").get_active(), c.boss);
        EXPECT_EQ(child<Gtk::Switch>("settings_free").get_active(), c.free);
        for (const char* id : {"settings_complete", "settings_boss", "settings_free"}) {
            EXPECT_FALSE(child<Gtk::Switch>(id).get_sensitive()) << id;
        }
        EXPECT_TRUE(child<Gtk::Switch>("settings_moves").get_sensitive());
    }
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// The expanded demo applies the patch, so the switches are editable and write straight into the
// stored properties.
TEST_F(FixedPageTest, SettingsWriteTheirFieldsAtOnce) {
    open({}, {.small = true, .expanded = true});
    ASSERT_TRUE(project->is_patch_applied("ChangeFixedFloorProperties"));
    auto& page = open_room(7);
    // Clearing complete takes the field from 7 to 6, and clearing free takes it from 6 to 2, so
    // these switches change it by 1 and by 4.
    ASSERT_EQ(stored_properties(7).null, 7);
    EXPECT_TRUE(child<Gtk::Switch>("settings_complete").get_active());
    EXPECT_TRUE(child<Gtk::Switch>("settings_complete").get_sensitive());
    child<Gtk::Switch>("settings_complete").set_active(false);
    EXPECT_EQ(stored_properties(7).null, 6);
    EXPECT_TRUE(room_marked(7));
    child<Gtk::Switch>("settings_free").set_active(false);
    EXPECT_EQ(stored_properties(7).null, 2);
    const bool moves = stored_properties(7).moves_enabled;
    child<Gtk::Switch>("settings_moves").set_active(!moves);
    EXPECT_EQ(stored_properties(7).moves_enabled, !moves);
    // get_properties() on the page returns the same values as the module's stored copy.
    EXPECT_EQ(page.get_properties(), stored_properties(7));

    // Music: a number is stored, anything else is not.
    auto& music = child<Gtk::Entry>("settings_music");
    // 4000000000 fits an unsigned 32-bit track; "12a" is ignored without a box, and "-1" shows the
    // range box with 4294967295 as its top.
    music.set_text("4000000000");
    EXPECT_EQ(stored_properties(7).music_track, 4000000000u);
    music.set_text("12a");
    EXPECT_EQ(stored_properties(7).music_track, 4000000000u);
    EXPECT_EQ(box_after([&] { music.set_text("-1"); }).first, fixed_page_RANGE_BOX + "[0,4294967295].");
    EXPECT_EQ(stored_properties(7).music_track, 4000000000u);

    // The override rows store their position.
    auto& override_chooser = child<Gtk::ComboBox>("settings_override");
    override_chooser.set_active(255);
    EXPECT_EQ(module->get_fixed_floor_overrides().at(7), 255);
    override_chooser.set_active(0);
    EXPECT_EQ(module->get_fixed_floor_overrides().at(7), 0);
    EXPECT_EQ(page.get_override_id(), 0);
}

TEST_F(FixedPageTest, HelpButtonsShowTheirTexts) {
    open();
    open_room(12);
    // Each of the 11 help texts has a button named "btn_help_" plus its key, which shows the text
    // unchanged with an empty title.
    ASSERT_EQ(LxDungeonFixedPage::help_texts().size(), 11u);
    for (const auto& [name, text] : LxDungeonFixedPage::help_texts()) {
        SCOPED_TRACE(name);
        const auto [shown_text, title] = box_after([&] { child<Gtk::Button>("btn_help_" + name).clicked(); });
        EXPECT_EQ(shown_text, text);
        EXPECT_EQ(title, "");
    }
    // Texts are compared exactly, so the trailing space of the "complete" text must be kept.
    EXPECT_EQ(LxDungeonFixedPage::help_texts().at("complete").back(), ' ');
}

// An unchanged size asks nothing but still marks the room and reloads the view, and bad input
// shows a box and changes nothing. A change that drops cells asks first, and only "Yes" resizes
// the room and reloads.
TEST_F(FixedPageTest, RoomSizeIsCheckedAskedForAndApplied) {
    open();
    open_room(12);
    auto& room = module->get_fixed_floor(12);
    auto& width = child<Gtk::Entry>("settings_width");
    auto& height = child<Gtk::Entry>("settings_height");
    auto& apply = child<Gtk::Button>("btn_apply_size");
    EXPECT_EQ(width.get_text(), "8");
    EXPECT_EQ(height.get_text(), "5");
    // A step that would answer "No" to any message box; it must stay unused when the size is
    // unchanged.
    auto no_box = [] {
        return test::ModalSteps::Step{[](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
                                      [](Gtk::Window& w) {
                                          static_cast<Gtk::Dialog&>(w).response(Gtk::RESPONSE_NO);
                                          return true;
                                      }};
    };

    // Unchanged: nothing asked, the room still marked and the view rebuilt.
    {
        // steps_done() of 0 shows that no box appeared.
        test::ModalSteps unexpected({no_box()});
        apply.clicked();
        EXPECT_EQ(unexpected.steps_done(), 0u);
    }
    EXPECT_TRUE(room_marked(12));
    EXPECT_EQ(reloads, 1);

    // Refused sizes change nothing.
    using Sizes = std::tuple<std::string, std::string, std::string>;
    // Negative, non-numeric and empty values are refused as not numbers. 100000 is above 65535,
    // and 65535 × 65535 = 4294836225 cells is over the cell limit. A 20-digit value, too large for
    // a 64-bit integer, is still refused as too big rather than as not a number.
    for (const auto& [w, h, message] : std::vector<Sizes>{
             {"-1", "5", "Width and height must be numbers >= 0."},
             {"x", "5", "Width and height must be numbers >= 0."},
             {"8", "", "Width and height must be numbers >= 0."},
             {"100000", "5", "Width and height must be at most 65535, and a room can have at most 134217728 cells."},
             {"65535", "65535", "Width and height must be at most 65535, and a room can have at most 134217728 cells."},
             {"99999999999999999999", "5",
              "Width and height must be at most 65535, and a room can have at most 134217728 cells."}}) {
        SCOPED_TRACE(w + " x " + h);
        width.set_text(w);
        height.set_text(h);
        const auto [text, title] = box_after([&] { apply.clicked(); });
        EXPECT_EQ(text, message);
        EXPECT_EQ(title, "Invalid values.");
        EXPECT_EQ(room.width, 8);
        EXPECT_EQ(room.height, 5);
    }
    // No refused size reached the reloader.
    EXPECT_EQ(reloads, 1);

    // Wider but lower asks first; "No" keeps the room.
    width.set_text("10");
    height.set_text("3");
    std::string asked;
    std::string asked_title;
    {
        test::DialogDriver driver(
            [&](Gtk::MessageDialog& dialog) {
                asked = dialog.property_text().get_value();
                asked_title = dialog.get_title();
            },
            Gtk::RESPONSE_NO);
        apply.clicked();
    }
    EXPECT_EQ(asked, fixed_page_REDUCE);
    EXPECT_EQ(asked_title, "Warning!");
    EXPECT_EQ(room.width, 8);
    EXPECT_EQ(reloads, 1);
    // "Yes" applies it.
    {
        test::DialogDriver driver([](Gtk::MessageDialog&) {}, Gtk::RESPONSE_YES);
        apply.clicked();
    }
    EXPECT_EQ(room.width, 10);
    EXPECT_EQ(room.height, 3);
    // One action per cell: 10 × 3 = 30.
    EXPECT_EQ(room.actions.size(), 30u);
    EXPECT_EQ(reloads, 2);

    // A zero side makes the room 0 x 0, after asking.
    width.set_text("0");
    height.set_text("7");
    asked.clear();
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { asked = dialog.property_text().get_value(); },
                                  Gtk::RESPONSE_YES);
        apply.clicked();
    }
    EXPECT_EQ(asked, fixed_page_REDUCE);
    // The height of 7 is dropped as well: 0 × 7 has no cells, so both sides read 0 and the action
    // list is empty.
    EXPECT_EQ(room.width, 0);
    EXPECT_EQ(room.height, 0);
    EXPECT_TRUE(room.actions.empty());
    EXPECT_EQ(reloads, 3);
}

}  // namespace
}  // namespace lanternox
