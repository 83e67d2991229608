// The map background editor's canvas on the largest map background of the full demo ROM (the
// world map: two animated layers, 1008 x 1344 pixels): one redraw of the whole map at zoom 1, as
// the page's timer asks for it 60 times a second (goal 2 ms), and the chunk images the page
// renders when it opens and after every menu action (goal: within the 50 ms of a view switch).
#include <benchmark/benchmark.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/module/map_bg/drawer.h"
#include "lanternox/module/map_bg/preparation.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpc/chunk_images.h"
#include "lanternox_files/bpl/bpl_handler.h"

namespace {

using namespace lanternox_files;
using lanternox::map_bg::Drawer;
using lanternox::map_bg::MapBgPreparation;

struct LargestMap {
    std::shared_ptr<Bma> bma;
    std::shared_ptr<Bpc> bpc;
    std::shared_ptr<Bpl> bpl;
    std::vector<std::shared_ptr<Bpa>> bpas;
};

std::string path(const std::string& name, const char* ext) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::string(DIR) + "/" + lower + ext;
}

const LargestMap& largest_map() {
    static const LargestMap map = [] {
        nds::Rom rom;
        const lanternox_demo::DemoOptions options{.small = false, .expanded = false};
        lanternox_demo::DemoContext context{rom, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_map_bg_content(context);
        auto list = FileType::BG_LIST_DAT.deserialize(rom.get_file(BG_LIST_PATH));
        LargestMap best;
        size_t best_cells = 0;
        for (const auto& entry : list->level) {
            auto bma = FileType::BMA.deserialize(rom.get_file(path(entry.bma_name, BMA_EXT)));
            const size_t cells = size_t{bma->map_width_chunks} * bma->map_height_chunks;
            if (cells <= best_cells) continue;
            best_cells = cells;
            best.bma = bma;
            best.bpc = FileType::BPC.deserialize(rom.get_file(path(entry.bpc_name, BPC_EXT)));
            best.bpl = FileType::BPL.deserialize(rom.get_file(path(entry.bpl_name, BPL_EXT)));
            best.bpas.clear();
            for (const auto& name : entry.bpa_names) {
                best.bpas.push_back(name ? FileType::BPA.deserialize(rom.get_file(path(*name, BPA_EXT))) : nullptr);
            }
        }
        return best;
    }();
    return map;
}

// Redraws in a mode: 0 none, 1 editing layer 1 (layer 2 translucent), 2 editing collision 1
// (veil and red tiles), 3 the data layer.
void BM_DrawerDrawLargestMap(benchmark::State& state) {
    const LargestMap& map = largest_map();
    MapBgPreparation preparation;
    preparation.init_chunk_imgs(*map.bpc, *map.bpl, map.bpas);
    Drawer drawer(nullptr, map.bma.get(), preparation.bpa_durations, preparation.pal_ani_durations,
                  preparation.chunks_surfaces);
    switch (state.range(0)) {
        case 1: drawer.set_edited_layer(0); break;
        case 2: drawer.set_edited_collision(0); break;
        case 3: drawer.set_edit_data_layer(); break;
        default: break;
    }
    const int width = map.bma->map_width_chunks * 24, height = map.bma->map_height_chunks * 24;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto ctx = Cairo::Context::create(surface);
    for (auto _ : state) {
        drawer.get_animation_context().advance();
        drawer.draw(ctx);
        surface->flush();
        benchmark::DoNotOptimize(surface->get_data());
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
}
BENCHMARK(BM_DrawerDrawLargestMap)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The library's part alone: every chunk in every frame as RGBA images.
void BM_RenderChunkImagesLargestMap(benchmark::State& state) {
    const LargestMap& map = largest_map();
    size_t images = 0;
    for (auto _ : state) {
        auto result = render_chunk_images(*map.bpc, *map.bpl, map.bpas);
        images = 0;
        for (const auto& collection : result.images) {
            for (const auto& chunk : collection) {
                for (const auto& frames : chunk) images += frames.size();
            }
        }
        benchmark::DoNotOptimize(result.images.data());
    }
    state.counters["images"] = static_cast<double>(images);
}
BENCHMARK(BM_RenderChunkImagesLargestMap)->Unit(benchmark::kMillisecond);

// What the page waits for: the same, wrapped in cairo surfaces, with the hold counts.
void BM_InitChunkImgsLargestMap(benchmark::State& state) {
    const LargestMap& map = largest_map();
    for (auto _ : state) {
        MapBgPreparation preparation;
        preparation.init_chunk_imgs(*map.bpc, *map.bpl, map.bpas);
        benchmark::DoNotOptimize(preparation.chunks_surfaces.data());
    }
}
BENCHMARK(BM_InitChunkImgsLargestMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
