// The layout preview of a floor page on the full-size demo ROM: one floor generated and filled from
// the spawn lists (seeds 0 to 999 in turn; goal under 2 ms per floor), and a whole refresh of the
// preview (generate, fill, draw the full map with the floor's tileset; goal under 20 ms). Needs a
// display for the refresh (xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench_demo_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/dungeon_data/floor_generator.h"
#include "lanternox_files/dungeon_data/floor_spawn_sampler.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

namespace lf = lanternox_files;

// Shared by both floor benchmarks. demo is declared first, so the project exists before the
// constructor body reads demo.project.
struct FloorGenBenchFloor {
    lxbench::DemoProject demo{"lanternox-floor-gen-bench-XXXXXX"};
    std::shared_ptr<lanternox::dungeon::DungeonModule> module;
    std::shared_ptr<lf::MappaFloor> floor;

    // The item tree is static, so it outlives the constructor. The ROM module's items are loaded
    // before the dungeon module's, and the mappa floor is then fetched through the view info built
    // here.
    FloorGenBenchFloor() {
        module = std::dynamic_pointer_cast<lanternox::dungeon::DungeonModule>(demo.project->get_module("dungeon"));
        static lanternox::ItemTree tree;
        lanternox::rom::rom_module_of(*demo.project)->load_tree_items(tree);
        module->load_tree_items(tree);
        floor = module->get_mappa_floor(lanternox::dungeon::FloorViewInfo(
            0, std::make_shared<lanternox::dungeon::DungeonViewInfo>(1, true)));
    }

    // A single FloorRandom seeds both the layout generation and the spawn sampling, so a given
    // seed always gives the same floor. If the generator yields no tiles, an empty default
    // FixedFloor is returned.
    lf::FixedFloor generate(uint64_t seed) const {
        lf::FloorRandom random(seed);
        const auto tiles = lf::DungeonFloorGenerator(false, lf::RandomGenProperties::defaults(random)).generate(floor->layout);
        if (!tiles) return {};
        const auto sample = lf::sample_floor_spawns(*tiles, *floor,
                                                    demo.project->load_rom_data()->dungeon_data.item_categories,
                                                    random, {.player_md_index = 1, .invalid_monster_md_index = 383});
        std::vector<lf::FixedFloorActionRule> actions;
        actions.reserve(tiles->size());
        // Each tile is paired with the sampled id at the same index, so sample.ids is read for
        // every tile index.
        for (size_t i = 0; i < tiles->size(); ++i) actions.emplace_back(lf::DirectRule{(*tiles)[i], sample.ids[i], {}});
        // Rows come first (SIZE_Y), then columns (SIZE_X), in the same order as the tile list
        // filled above.
        return lf::FixedFloor::new_floor(lf::SIZE_Y, lf::SIZE_X, std::move(actions));
    }
};

FloorGenBenchFloor& floor_gen_bench_floor() {
    static FloorGenBenchFloor floor;
    return floor;
}

void BM_GenerateAndSample(benchmark::State& state) {
    const auto& bench = floor_gen_bench_floor();
    uint64_t seed = 0;
    for (auto _ : state) {
        auto room = bench.generate(seed);
        benchmark::DoNotOptimize(room.actions.data());
        // The seed cycles 0, 1, …, 999 and then back to 0, so a long run measures the same
        // thousand floors over and over.
        seed = (seed + 1) % 1000;
    }
    // Records which layout structure the measured floor uses.
    state.counters["structure"] = static_cast<double>(bench.floor->layout.structure);
}
BENCHMARK(BM_GenerateAndSample)->Unit(benchmark::kMicrosecond);

void BM_PreviewRefreshFullMap(benchmark::State& state) {
    auto& bench = floor_gen_bench_floor();
    auto provider = bench.demo.project->get_sprite_provider();
    lf::FixedFloor room = bench.generate(0);
    // The drawer keeps a pointer to room, so assigning a new floor to room later changes what it
    // draws without building a new drawer. No entity rule container is given here.
    auto drawer = std::make_unique<lanternox::dungeon::FixedRoomDrawer>(
        nullptr, &room, provider, nullptr, bench.demo.project->get_string_provider(), bench.module.get());
    // Tileset ids at or above TILESET_FIRST_BG are replaced by tileset 0.
    const int tileset = bench.floor->layout.tileset_id < lanternox::dungeon::TILESET_FIRST_BG ? bench.floor->layout.tileset_id : 0;
    drawer->set_tileset_renderer(
        std::make_shared<lanternox::dungeon::FixedFloorDrawerTileset>(bench.module->get_dungeon_tileset(tileset)));
    drawer->set_entity_renderer(std::make_shared<lanternox::dungeon::FullMapEntityRenderer>(*drawer));
    const auto [w, h] = drawer->canvas_size();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    // Warm the sprite cache over the seeds the loop uses.
    for (uint64_t seed = 0; seed < 20; ++seed) {
        room = bench.generate(seed);
        for (int round = 0; round < 50; ++round) {
            const size_t started = provider->loads_started();
            drawer->draw(Cairo::Context::create(surface));
            for (int k = 0; k < 10; ++k) {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (round > 1 && provider->loads_started() == started) break;
        }
    }
    uint64_t seed = 0;
    for (auto _ : state) {
        room = bench.generate(seed);
        drawer->draw(Cairo::Context::create(surface));
        surface->flush();
        benchmark::DoNotOptimize(surface->get_data());
        // Cycles through the same 20 seeds that were warmed, so the timed draws find their sprites
        // already cached.
        seed = (seed + 1) % 20;
    }
    state.counters["width"] = w;
}
BENCHMARK(BM_PreviewRefreshFullMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
