// Rendering of the largest map background of the full demo ROM (the world map: two animated
// layers, 1008 x 1344 pixels): one animation step, as a page or the world map view asks for it,
// and every step, as the GIF export does. The goal is 25 ms a step. Also the image import of both
// layers (goal under 1 s) and the animated GIF export.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "image/gif_writer.h"

#include "demo_rom.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"

namespace {

using namespace lanternox_files;

// Builds the full-size, unexpanded demo in memory: base content first, then the map backgrounds,
// in one context; BM_BuildMapBgContent times exactly this.
nds::Rom build_map_bg_content() {
    nds::Rom rom;
    const lanternox_demo::DemoOptions options{.small = false, .expanded = false};
    lanternox_demo::DemoContext context{rom, options};
    lanternox_demo::add_base_content(context);
    lanternox_demo::add_map_bg_content(context);
    return rom;
}

// The files one map background needs; bpas keeps the list entry's slot order, with nullptr where a
// slot has no name.
struct LargestMap {
    std::shared_ptr<Bma> bma;
    std::shared_ptr<Bpc> bpc;
    std::shared_ptr<Bpl> bpl;
    std::vector<std::shared_ptr<Bpa>> bpas;
};

// Lowercases the name and joins it to DIR and the extension: "W01" becomes DIR + "/w01" + ext.
std::string path(const std::string& name, const char* ext) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::string(DIR) + "/" + lower + ext;
}

// The static is built on the first call only, so every benchmark after the first reuses the same
// loaded map.
const LargestMap& largest_map() {
    static const LargestMap map = [] {
        const nds::Rom rom = build_map_bg_content();
        auto list = FileType::BG_LIST_DAT.deserialize(rom.get_file(BG_LIST_PATH));
        LargestMap best;
        size_t best_cells = 0;
        for (const auto& entry : list->level) {
            auto bma = FileType::BMA.deserialize(rom.get_file(path(entry.bma_name, BMA_EXT)));
            // Widening to size_t before multiplying keeps the product in 64 bits; the world map
            // gives 42 x 56 = 2352 chunks.
            const size_t cells = size_t{bma->map_width_chunks} * bma->map_height_chunks;
            // `<=` keeps the earlier entry on a tie, and only a new best has its BPC, BPL and BPA
            // files read.
            if (cells <= best_cells) continue;
            best_cells = cells;
            best.bma = bma;
            best.bpc = FileType::BPC.deserialize(rom.get_file(path(entry.bpc_name, BPC_EXT)));
            best.bpl = FileType::BPL.deserialize(rom.get_file(path(entry.bpl_name, BPL_EXT)));
            // Cleared so no animation slot of the previous best survives.
            best.bpas.clear();
            for (const auto& name : entry.bpa_names) {
                best.bpas.push_back(name ? FileType::BPA.deserialize(rom.get_file(path(*name, BPA_EXT))) : nullptr);
            }
        }
        return best;
    }();
    return map;
}

void BM_BuildMapBgContent(benchmark::State& state) {
    for (auto _ : state) {
        nds::Rom rom = build_map_bg_content();
        benchmark::DoNotOptimize(&rom);
    }
}
BENCHMARK(BM_BuildMapBgContent)->Unit(benchmark::kMillisecond);

void BM_LargestMapOneFrame(benchmark::State& state) {
    const LargestMap& map = largest_map();
    for (auto _ : state) {
        // Only the first image is read; the trailing true is what separates this call from the
        // all-steps one below.
        auto frames = map.bma->to_image(*map.bpc, *map.bpl, map.bpas, false, false, true);
        benchmark::DoNotOptimize(frames.front().data().data());
    }
    // Chunks are 24 pixels a side: 42 chunks wide gives 1008, 56 high gives 1344.
    state.counters["width"] = map.bma->map_width_chunks * 24;
    state.counters["height"] = map.bma->map_height_chunks * 24;
}
BENCHMARK(BM_LargestMapOneFrame)->Unit(benchmark::kMillisecond);

void BM_LargestMapAllFrames(benchmark::State& state) {
    const LargestMap& map = largest_map();
    size_t frames = 0;
    for (auto _ : state) {
        auto images = map.bma->to_image(*map.bpc, *map.bpl, map.bpas);
        // The count is overwritten each iteration; the last one is reported.
        frames = images.size();
        benchmark::DoNotOptimize(images.back().data().data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    // A rate of frames times iterations over 1000, inverted, gives milliseconds per frame: 10
    // frames over 20 iterations in 4 s gives 200 / 1000 = 0.2, and 4 / 0.2 = 20 ms.
    state.counters["ms_per_frame"] = benchmark::Counter(
        static_cast<double>(frames * state.iterations()) / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LargestMapAllFrames)->Unit(benchmark::kMillisecond);

void BM_LargestMapImportBothLayers(benchmark::State& state) {
    const LargestMap& map = largest_map();
    // Both layer images are rendered once, outside timing, from layer indices 0 and 2; with one
    // layer, upper is a copy of lower and nullptr is passed for it.
    const auto lower = map.bma->to_image_single_layer(*map.bpc, map.bpl->palettes, map.bpas, 0);
    const bool two = map.bma->number_of_layers > 1;
    const auto upper = two ? map.bma->to_image_single_layer(*map.bpc, map.bpl->palettes, map.bpas, 2) : lower;
    for (auto _ : state) {
        // Each import works on fresh copies made while timing is paused, so the shared map stays
        // as loaded and every iteration starts from the same files.
        state.PauseTiming();
        Bma bma = *map.bma;
        Bpc bpc = *map.bpc;
        Bpl bpl = *map.bpl;
        state.ResumeTiming();
        bma.from_image(bpc, bpl, &lower, two ? &upper : nullptr, true, 16);
        benchmark::DoNotOptimize(bma.layer0.data());
    }
}
BENCHMARK(BM_LargestMapImportBothLayers)->Unit(benchmark::kMillisecond);

void BM_LargestMapGifExport(benchmark::State& state) {
    const LargestMap& map = largest_map();
    // One file in the system temporary folder is overwritten by every iteration and removed at the
    // end.
    const auto file = std::filesystem::temp_directory_path() / "lanternox_map_bg_bench.gif";
    size_t frames = 0;
    for (auto _ : state) {
        auto images = map.bma->to_image(*map.bpc, *map.bpl, map.bpas, false, false);
        frames = images.size();
        lximage::save_animated_gif(file, images, 100);
    }
    state.counters["frames"] = static_cast<double>(frames);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LargestMapGifExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
