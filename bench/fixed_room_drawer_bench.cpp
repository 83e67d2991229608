// The fixed room drawer on a room of a generated floor's size (56 x 32 cells plus the margin), with
// walls, secondary terrain and entities of the demo's tables, sprites cached: one frame whose
// terrain is rendered anew (goals: full map 5 ms, minimap 1 ms), and one frame after a pointer
// move with the terrain unchanged (goal 0.5 ms), repainting what the move changes. Needs a
// display (xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bench_demo_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/fixed_room/fixed_bin.h"

namespace {

namespace lf = lanternox_files;
using lanternox::dungeon::FixedRoomDrawer;

constexpr int SIZE_X = 56;
constexpr int SIZE_Y = 32;

struct Room {
    lxbench::DemoProject demo{"lanternox-fixed-room-bench-XXXXXX"};
    std::shared_ptr<lanternox::dungeon::DungeonModule> module;
    lanternox::dungeon::FixedFloorEntityLists lists;
    std::shared_ptr<lanternox::dungeon::EntityRuleContainer> container;
    lf::FixedFloor room;
    size_t entities = 0;

    Room() {
        module = std::dynamic_pointer_cast<lanternox::dungeon::DungeonModule>(demo.project->get_module("dungeon"));
        static lanternox::ItemTree tree;
        lanternox::rom::rom_module_of(*demo.project)->load_tree_items(tree);
        module->load_tree_items(tree);
        lists = module->get_fixed_floor_entity_lists();
        container = std::make_shared<lanternox::dungeon::EntityRuleContainer>(lists.entities, lists.items, lists.monsters,
                                                                              lists.tiles, lists.stats);
        std::vector<lf::FixedFloorActionRule> actions;
        for (int y = 0; y < SIZE_Y; ++y) {
            for (int x = 0; x < SIZE_X; ++x) {
                const int k = x * 7 + y * 13;
                if (x % 9 == 0 || y % 7 == 0) {
                    actions.emplace_back(lf::TileRule{lf::TileRuleType::WALL_HALLWAY, {}});
                } else if (k % 17 == 0) {
                    actions.emplace_back(lf::TileRule{lf::TileRuleType::SECONDARY_ROOM, {}});
                } else if (k % 11 == 0) {
                    int id = 2 + k % 60;
                    while (!lf::entity_id_is_placeable(id)) ++id;
                    actions.emplace_back(lf::EntityRule{id, {}});
                    ++entities;
                } else {
                    actions.emplace_back(lf::TileRule{lf::TileRuleType::FLOOR_ROOM, {}});
                }
            }
        }
        room = lf::FixedFloor::new_floor(SIZE_Y, SIZE_X, std::move(actions));
    }
};

Room& the_room() {
    static Room room;
    return room;
}

std::unique_ptr<FixedRoomDrawer> make_drawer(Room& room, bool minimap) {
    auto provider = room.demo.project->get_sprite_provider();
    auto drawer = std::make_unique<FixedRoomDrawer>(nullptr, &room.room, provider, room.container,
                                                    room.demo.project->get_string_provider(), room.module.get());
    if (minimap) {
        auto tiles = std::make_shared<lanternox::dungeon::MinimapProvider>(*room.module->get_zmappa());
        drawer->set_tileset_renderer(std::make_shared<lanternox::dungeon::FixedFloorDrawerMinimap>(tiles));
        drawer->set_entity_renderer(std::make_shared<lanternox::dungeon::MinimapEntityRenderer>(*drawer, tiles));
    } else {
        drawer->set_tileset_renderer(
            std::make_shared<lanternox::dungeon::FixedFloorDrawerTileset>(room.module->get_dungeon_tileset(3)));
        drawer->set_entity_renderer(std::make_shared<lanternox::dungeon::FullMapEntityRenderer>(*drawer));
    }
    drawer->set_mouse_position(300, 200);
    // Warm the sprite cache: draw until no load task is started any more and the loads are done.
    const auto [w, h] = drawer->canvas_size();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    for (int round = 0; round < 200; ++round) {
        const size_t started = provider->loads_started();
        drawer->draw(Cairo::Context::create(surface));
        for (int k = 0; k < 20; ++k) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (round > 2 && provider->loads_started() == started) break;
    }
    return drawer;
}

// Each frame flips one floor cell to wall and back, so the terrain is rendered anew every time.
void frame_with_new_terrain(benchmark::State& state, bool minimap) {
    Room& room = the_room();
    auto drawer = make_drawer(room, minimap);
    const auto [w, h] = drawer->canvas_size();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto& flipped = room.room.at(1, 1);
    const lf::FixedFloorActionRule floor = lf::TileRule{lf::TileRuleType::FLOOR_ROOM, {}};
    const lf::FixedFloorActionRule wall = lf::TileRule{lf::TileRuleType::WALL_HALLWAY, {}};
    bool odd = false;
    for (auto _ : state) {
        flipped = (odd = !odd) ? wall : floor;
        drawer->draw(Cairo::Context::create(surface));
        surface->flush();
        benchmark::DoNotOptimize(surface->get_data());
    }
    flipped = floor;
    state.counters["entities"] = static_cast<double>(room.entities);
    state.counters["width"] = w;
}

void BM_FullMapNewTerrain(benchmark::State& state) {
    frame_with_new_terrain(state, false);
}
BENCHMARK(BM_FullMapNewTerrain)->Unit(benchmark::kMillisecond);

void BM_MinimapNewTerrain(benchmark::State& state) {
    frame_with_new_terrain(state, true);
}
BENCHMARK(BM_MinimapNewTerrain)->Unit(benchmark::kMillisecond);

// A pointer move to the next cell, repainted as a window repaints it: on the kept picture, the
// parts the move changes are cleared and painted.
void BM_FullMapPointerMove(benchmark::State& state) {
    Room& room = the_room();
    auto drawer = make_drawer(room, false);
    const auto [w, h] = drawer->canvas_size();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    drawer->draw(Cairo::Context::create(surface));
    double x = 0;
    size_t repainted = 0;
    for (auto _ : state) {
        x = x > 1000 ? 0 : x + 25;
        const auto damage = drawer->pointer_damage(x, 300);
        drawer->set_mouse_position(x, 300);
        if (damage.empty()) continue;
        ++repainted;
        auto ctx = Cairo::Context::create(surface);
        for (const auto& r : damage) ctx->rectangle(r.x, r.y, r.width, r.height);
        ctx->clip();
        ctx->save();
        ctx->set_operator(Cairo::OPERATOR_CLEAR);
        ctx->paint();
        ctx->restore();
        drawer->draw(ctx);
        surface->flush();
        benchmark::DoNotOptimize(surface->get_data());
    }
    state.counters["repainted"] = static_cast<double>(repainted);
}
BENCHMARK(BM_FullMapPointerMove)->Unit(benchmark::kMillisecond);

// The same pointer move with the whole canvas repainted, as when a caller redraws everything.
void BM_FullMapPointerMoveWholeCanvas(benchmark::State& state) {
    Room& room = the_room();
    auto drawer = make_drawer(room, false);
    const auto [w, h] = drawer->canvas_size();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    double x = 0;
    for (auto _ : state) {
        x = x > 1000 ? 0 : x + 7;
        drawer->set_mouse_position(x, 300);
        drawer->draw(Cairo::Context::create(surface));
        surface->flush();
        benchmark::DoNotOptimize(surface->get_data());
    }
}
BENCHMARK(BM_FullMapPointerMoveWholeCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
