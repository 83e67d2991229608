// The layout preview of the floor page on the small demo ROM: generation from the seed entry, the
// spawns drawn onto the generated tiles, the notes, zoom and full map, and the failure children.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "demo_dungeons.h"
#include "floor_page_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/support/project_test_support.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

using dungeon::FloorViewInfo;
using dungeon::LxDungeonFloorPage;
namespace lf = lanternox_files;

const std::string FLOOR_GEN_KECLEON_WARNING =
    "Warning: Some Pokémon spawns may be invalid. Kecleons will been spawned instead.";
const std::string FLOOR_GEN_FIXED_NOTE = "Note: Floor uses a fixed room, the preview doesn't take this into account.";

size_t floor_gen_occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class FloorGenPreviewTest : public test::FloorPageFixture {
protected:
    std::string shown() { return child<Gtk::Stack>("preview_stack").get_visible_child_name().raw(); }
    std::string info_text() { return child<Gtk::Label>("tool_label_info").get_text().raw(); }
    void refresh() { g_signal_emit_by_name(child<Gtk::ToolButton>("tool_refresh").gobj(), "clicked"); }

    // The generated tiles with what is shown on them.
    std::vector<lf::DirectRule> rules() {
        std::vector<lf::DirectRule> found;
        const auto* room = page->get_preview_floor();
        if (!room) return found;
        for (const auto& action : room->actions) found.push_back(std::get<lf::DirectRule>(action));
        return found;
    }
    std::vector<int> ids_of(lf::GeneratedTileType type) {
        std::vector<int> ids;
        for (const auto& rule : rules()) {
            if (rule.tile.typ == type) ids.push_back(rule.itmtpmon_id);
        }
        return ids;
    }

    void sprites_ready() { project->get_sprite_provider()->init_loader(Gdk::Screen::get_default()); }
    // Lets the sprites arrive: their loads ask for the redraws that show them.
    void floor_gen_settle() {
        for (int i = 0; i < 40; ++i) {
            lxtest::iterate_until([] { return false; }, 0.025);
        }
        lxtest::drain_main_loop();
    }

    void expect_the_maze_patch_switch(bool expanded);
};

TEST_F(FloorGenPreviewTest, TheSeedTextChoosesTheFloor) {
    open();
    build_page(1, 0);
    ASSERT_EQ(shown(), "fixed_draw");
    const auto* room = page->get_preview_floor();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->width, lf::SIZE_X);
    EXPECT_EQ(room->height, lf::SIZE_Y);

    auto& seed = child<Gtk::Entry>("tool_entry_seed");
    seed.set_text("42");
    const auto first = rules();
    ASSERT_EQ(first.size(), static_cast<size_t>(lf::SIZE_X * lf::SIZE_Y));
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const lf::DirectRule& r) { return r.tile.typ == lf::GeneratedTileType::PLAYER_SPAWN; }),
              1);
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const lf::DirectRule& r) { return r.tile.typ == lf::GeneratedTileType::STAIRS; }),
              1);
    seed.set_text(" 42 ");
    EXPECT_EQ(rules(), first);
    refresh();
    EXPECT_EQ(rules(), first);
    seed.set_text("a text seed");
    const auto text_seeded = rules();
    EXPECT_NE(text_seeded, first);
    seed.set_text("a text seed");
    EXPECT_EQ(rules(), text_seeded);

    // Without auto-refresh a new seed waits for the refresh button.
    child<Gtk::ToggleToolButton>("tool_auto_refresh").set_active(false);
    seed.set_text("42");
    EXPECT_EQ(rules(), text_seeded);
    refresh();
    EXPECT_EQ(rules(), first);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(FloorGenPreviewTest, SpawnListsFillTheTilesWithTheirNotes) {
    open();
    // The demo floor where no monster can spawn: a Kecleon on every enemy tile, warned about once.
    build_page(lanternox_demo::DEMO_SPAWNLESS_DUNGEON, 0);
    const auto enemies = ids_of(lf::GeneratedTileType::ENEMY);
    ASSERT_FALSE(enemies.empty());
    EXPECT_TRUE(std::all_of(enemies.begin(), enemies.end(), [](int id) { return id == dungeon::KECLEON_MD_INDEX[0]; }));
    std::string text = info_text();
    EXPECT_EQ(floor_gen_occurrences(text, FLOOR_GEN_KECLEON_WARNING), 1u) << text;
    EXPECT_FALSE(text.starts_with("\n"));
    EXPECT_FALSE(text.ends_with("\n"));

    // The next demo floor's two guaranteed floor items lie on the first two item tiles.
    build_page(lanternox_demo::DEMO_SPAWNLESS_DUNGEON, 1);
    auto& seed = child<Gtk::Entry>("tool_entry_seed");
    for (int n = 0; n < 20 && ids_of(lf::GeneratedTileType::ITEM).size() < 2; ++n) seed.set_text(std::to_string(n));
    const auto items = ids_of(lf::GeneratedTileType::ITEM);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], lanternox_demo::DEMO_TWO_GUARANTEED_ITEMS[0]);
    EXPECT_EQ(items[1], lanternox_demo::DEMO_TWO_GUARANTEED_ITEMS[1]);

    // The demo floor with a fixed room shows the note alone when nothing else is wrong.
    build_page(2, module->get_dungeon_list()[2].number_floors - 1);
    ASSERT_GT(floor().layout.fixed_floor_id, 0);
    floor().monsters = {{1, 5, 10000, 10000}};
    floor().layout.structure = lf::MappaFloorStructureType::MEDIUM_LARGE;
    floor().layout.monster_house_chance = 0;
    floor().layout.item_density = 0;
    floor().floor_items.items.clear();
    floor().buried_items.items.clear();
    floor().layout.buried_item_density = 0;
    floor().traps.weights.fill(10000);
    refresh();
    EXPECT_EQ(info_text(), FLOOR_GEN_FIXED_NOTE);
    const auto regular = ids_of(lf::GeneratedTileType::ENEMY);
    EXPECT_TRUE(std::all_of(regular.begin(), regular.end(), [](int id) { return id == 1; }));
    // With a warning, the note comes first, without blank first or last lines.
    for (auto& monster : floor().monsters) monster.main_spawn_weight = monster.monster_house_spawn_weight = 0;
    floor().layout.initial_enemy_density = 6;
    refresh();
    text = info_text();
    EXPECT_TRUE(text.starts_with(FLOOR_GEN_FIXED_NOTE + "\n")) << text;
    EXPECT_EQ(floor_gen_occurrences(text, FLOOR_GEN_KECLEON_WARNING), 1u) << text;
    EXPECT_FALSE(text.ends_with("\n"));
}

TEST_F(FloorGenPreviewTest, NoLayoutAndFailuresShowTheirOwnChild) {
    open();
    build_page(1, 0);
    const auto before = rules();
    floor().layout.floor_connectivity = 0;
    floor().layout.structure = lf::MappaFloorStructureType::MEDIUM_LARGE;
    refresh();
    EXPECT_EQ(shown(), "preview_error_infinite");
    EXPECT_EQ(rules(), before);
    floor().layout.floor_connectivity = 10;
    refresh();
    EXPECT_EQ(shown(), "fixed_draw");

    // A tileset past the backgrounds cannot be drawn on the full map: the report shows.
    floor().layout.tileset_id = 250;
    child<Gtk::ToggleToolButton>("tool_fullmap").set_active(true);
    EXPECT_EQ(shown(), "preview_error");
    auto* view = dynamic_cast<Gtk::TextView*>(child<Gtk::ScrolledWindow>("preview_error").get_child());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->get_buffer()->get_text().raw().find("out_of_range"), std::string::npos)
        << view->get_buffer()->get_text().raw();
}

// The maze room follows the ROM's patch: only with it applied does the floor's unused chance
// change the preview, and at 100 the one room of the floor becomes a maze of walls.
void FloorGenPreviewTest::expect_the_maze_patch_switch(bool expanded) {
    open({}, {.small = true, .expanded = expanded});
    EXPECT_EQ(project->is_patch_applied("UnusedDungeonChance"), expanded);
    build_page(1, 0);
    floor().layout.structure = lf::MappaFloorStructureType::SINGLE_MONSTER_HOUSE;
    floor().layout.terrain_settings.generate_imperfect_rooms = false;
    child<Gtk::ToggleToolButton>("tool_auto_refresh").set_active(false);
    child<Gtk::Entry>("tool_entry_seed").set_text("11");
    const auto walls_at = [&](int unused_chance) {
        floor().layout.unused_chance = static_cast<uint8_t>(unused_chance);
        refresh();
        std::vector<bool> walls;
        for (const auto& rule : rules()) walls.push_back(rule.tile.terrain == lf::DmaType::WALL);
        return walls;
    };
    const auto plain = walls_at(0);
    const auto maze = walls_at(100);
    ASSERT_FALSE(plain.empty());
    if (expanded) {
        EXPECT_GT(std::count(maze.begin(), maze.end(), true), std::count(plain.begin(), plain.end(), true));
    } else {
        EXPECT_EQ(maze, plain);
    }
}

TEST_F(FloorGenPreviewTest, ThePlainDemoPreviewsWithoutTheMazePatch) {
    expect_the_maze_patch_switch(false);
}

TEST_F(FloorGenPreviewTest, TheExpandedDemoPreviewsWithTheMazePatch) {
    expect_the_maze_patch_switch(true);
}

struct FloorGenZoomStep {
    const char* what;
    std::function<void(LxDungeonFloorPage&, Gtk::ToggleToolButton&)> act;
    double zoom;
};

TEST_F(FloorGenPreviewTest, ZoomAndFullMapAreRememberedForTheRun) {
    open();
    build_page(1, 0);
    auto& full = child<Gtk::ToggleToolButton>("tool_fullmap");
    EXPECT_FALSE(full.get_active());
    const std::vector<FloorGenZoomStep> steps = {
        {"the start", [](auto&, auto&) {}, 2},
        {"full map", [](auto&, auto& t) { t.set_active(true); }, 0.2},
        {"minimap again", [](auto&, auto& t) { t.set_active(false); }, 2},
        {"zoomed out to the end",
         [](auto& p, auto&) {
             for (int i = 0; i < 9; ++i) p.on_tool_scene_zoom_out_clicked();
         },
         1.0 / 64},
        {"full map held at the end", [](auto&, auto& t) { t.set_active(true); }, 1.0 / 64},
        {"back from the end", [](auto&, auto& t) { t.set_active(false); }, 10.0 / 64},
        {"zoomed in", [](auto& p, auto&) { p.on_tool_scene_zoom_in_clicked(); }, 20.0 / 64},
        {"full map for the next page", [](auto&, auto& t) { t.set_active(true); }, 2.0 / 64},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*page, full);
        EXPECT_DOUBLE_EQ(page->get_scale_factor(), step.zoom);
        EXPECT_DOUBLE_EQ(page->get_drawer()->get_scale(), step.zoom);
    }
    // The next floor page starts with the remembered zoom and full map, without scaling again.
    build_page(1, 1);
    EXPECT_TRUE(child<Gtk::ToggleToolButton>("tool_fullmap").get_active());
    EXPECT_DOUBLE_EQ(page->get_scale_factor(), 2.0 / 64);
    EXPECT_NE(dynamic_cast<dungeon::FullMapEntityRenderer*>(page->get_drawer()->entity_renderer.get()), nullptr);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerTileset*>(page->get_drawer()->tileset_renderer.get()), nullptr);
}

TEST_F(FloorGenPreviewTest, BackgroundTilesetsDrawTheBackgroundOnTheFullMap) {
    open();
    build_page(1, 0);
    floor().layout.tileset_id = dungeon::TILESET_FIRST_BG + 1;
    child<Gtk::ToggleToolButton>("tool_fullmap").set_active(true);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerBackground*>(page->get_drawer()->tileset_renderer.get()), nullptr);
    EXPECT_EQ(shown(), "fixed_draw");
    child<Gtk::ToggleToolButton>("tool_fullmap").set_active(false);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerMinimap*>(page->get_drawer()->tileset_renderer.get()), nullptr);
}

// Pictures of the preview for a person to look at: the minimap and the full map with the floor's
// tileset (of the floor where only Kecleons spawn), and a floor on a dungeon background.
TEST_F(FloorGenPreviewTest, ScreenshotsOfTheMinimapTheFullMapAndABackground) {
    open();
    sprites_ready();
    build_page(lanternox_demo::DEMO_SPAWNLESS_DUNGEON, 0);
    child<Gtk::Entry>("tool_entry_seed").set_text("7");
    floor_gen_settle();
    // The canvas shows each drawing, not an empty area, and each in place of the one before.
    Gtk::Widget& canvas = child<Gtk::Widget>("fixed_draw");
    const test::Screenshot minimap = test::screenshot(*window, "floor_preview_minimap").part(canvas);
    EXPECT_GT(minimap.colours(), 1u);
    child<Gtk::ToggleToolButton>("tool_fullmap").set_active(true);
    page->on_tool_scene_zoom_in_clicked();
    page->on_tool_scene_zoom_in_clicked();
    floor_gen_settle();
    const test::Screenshot full_map = test::screenshot(*window, "floor_preview_full_map").part(canvas);
    EXPECT_GT(full_map.colours(), 1u);
    EXPECT_FALSE(full_map.same_pixels(minimap));
    // Dungeon 5's floors lie on dungeon backgrounds.
    build_page(5, 0);
    ASSERT_GE(floor().layout.tileset_id, dungeon::TILESET_FIRST_BG);
    EXPECT_NE(dynamic_cast<dungeon::FixedFloorDrawerBackground*>(page->get_drawer()->tileset_renderer.get()), nullptr);
    floor_gen_settle();
    const test::Screenshot background =
        test::screenshot(*window, "floor_preview_background").part(child<Gtk::Widget>("fixed_draw"));
    EXPECT_GT(background.colours(), 1u);
    EXPECT_FALSE(background.same_pixels(full_map));
}

}  // namespace
}  // namespace lanternox
