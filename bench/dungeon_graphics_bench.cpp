// Rendering every chunk of the full-scale demo tileset one by one, as the tileset page does for
// its chunk views when it opens and after every change. The goal is 10 ms a tileset.
#include <benchmark/benchmark.h>

#include "demo_rom.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace {

using namespace lanternox_files;

// The three files of one tileset that rendering a chunk reads together: the Dpc holding the chunk
// list, and the Dpci and the Dpl whose palettes single_chunk_to_image takes.
struct FullScaleTileset {
    std::shared_ptr<Dpc> dpc;
    std::shared_ptr<Dpci> dpci;
    std::shared_ptr<Dpl> dpl;
};

// Builds the full-size demo ROM in memory only on the first call (a function-local static), opens
// its dungeon pack, and returns the tileset with the most chunks; later calls share it.
const FullScaleTileset& largest_tileset() {
    static const FullScaleTileset tileset = [] {
        nds::Rom rom;
        const lanternox_demo::DemoOptions options{.small = false, .expanded = false};
        lanternox_demo::DemoContext context{rom, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_dungeon_graphics_content(context);
        HandlerOptions handler_options;
        handler_options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
        auto pack = FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), handler_options);
        FullScaleTileset best;
        // Looks at tilesets 0 to 169. One replaces the kept tileset only with strictly more
        // chunks, so a tie keeps the lower index: counts 10, 40, 40 keep tileset 1. Tileset 0 is
        // taken first because best.dpc starts empty.
        for (size_t i = 0; i < 170; ++i) {
            auto dpc = pack->get_as<Dpc>("dungeon" + std::to_string(i) + ".dpc");
            if (best.dpc && dpc->chunks.size() <= best.dpc->chunks.size()) continue;
            best.dpc = dpc;
            best.dpci = pack->get_as<Dpci>("dungeon" + std::to_string(i) + ".dpci");
            best.dpl = pack->get_as<Dpl>("dungeon" + std::to_string(i) + ".dpl");
        }
        return best;
    }();
    return tileset;
}

void BM_RenderEveryChunkOfTheFullScaleTileset(benchmark::State& state) {
    const auto& t = largest_tileset();
    for (auto _ : state) {
        // One iteration renders every chunk by its index, as the label says.
        for (size_t c = 0; c < t.dpc->chunks.size(); ++c) {
            auto image = t.dpc->single_chunk_to_image(c, *t.dpci, t.dpl->palettes);
            // Passing the pixel buffer to DoNotOptimize keeps the unused image from being
            // optimised away.
            benchmark::DoNotOptimize(image.data().data());
        }
    }
    // With this count, the time per iteration divided by it gives the cost of one chunk.
    state.counters["chunks"] = static_cast<double>(t.dpc->chunks.size());
    state.SetLabel("one iteration = the whole tileset");
}
BENCHMARK(BM_RenderEveryChunkOfTheFullScaleTileset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
