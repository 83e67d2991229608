// The tileset exchange package on the full-scale demo tileset: laying it out as sheets (what the
// tileset page's exchange tab and the colour map page do on every switch and render; goal 30 ms)
// and importing a written package (goal 0.5 s).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "demo_rom.h"
#include "grix/grix.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace {

using namespace lanternox_files;

// The demo tileset that is measured; its files are read as "dungeon3" with each extension.
constexpr size_t FULL_SCALE_TILESET = 3;

// The five files that ExplorersGrix reads and that ExplorersGrixImporter fills. The import
// benchmark default-constructs one as an empty target.
struct Tileset {
    Dma dma;
    Dpc dpc;
    Dpci dpci;
    Dpl dpl;
    Dpla dpla;
};

// Built once, on the first call. The files are copied out of the pack into the returned Tileset,
// so they outlive the pack.
const Tileset& full_scale_tileset() {
    static const Tileset tileset = [] {
        nds::Rom rom;
        const lanternox_demo::DemoOptions options{.small = false, .expanded = false};
        lanternox_demo::DemoContext context{rom, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_dungeon_graphics_content(context);
        HandlerOptions handler_options;
        handler_options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
        auto pack = FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), handler_options);
        const std::string base = "dungeon" + std::to_string(FULL_SCALE_TILESET);
        return Tileset{*pack->get_as<Dma>(base + ".dma"), *pack->get_as<Dpc>(base + ".dpc"),
                       *pack->get_as<Dpci>(base + ".dpci"), *pack->get_as<Dpl>(base + ".dpl"),
                       *pack->get_as<Dpla>(base + ".dpla")};
    }();
    return tileset;
}

void BM_LayOutTheFullScaleTilesetAsSheets(benchmark::State& state) {
    const Tileset& t = full_scale_tileset();
    for (auto _ : state) {
        // Each iteration builds the exchange object anew and lays out all its sheets; the first
        // sheet's pixels are kept alive so the work is not dropped.
        lxgrix::ExplorersGrix grix(t.dma, t.dpc, t.dpci, t.dpl, t.dpla);
        auto sheets = grix.get_tiles();
        benchmark::DoNotOptimize(sheets.front().data().data());
    }
    state.counters["chunks"] = static_cast<double>(t.dpc.chunks.size());
}
BENCHMARK(BM_LayOutTheFullScaleTilesetAsSheets)->Unit(benchmark::kMillisecond);

void BM_ImportTheFullScaleTilesetsPackage(benchmark::State& state) {
    const Tileset& t = full_scale_tileset();
    // The process id in the folder name keeps benchmark runs that happen at the same time from
    // sharing one folder.
    const auto folder = std::filesystem::temp_directory_path() / ("lanternox-grix-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    lxgrix::ExplorersGrix grix(t.dma, t.dpc, t.dpci, t.dpl, t.dpla);
    std::ofstream(folder / "tileset.grix.xml") << lxgrix::prettify(grix.get_xml());
    const auto sheets = grix.get_tiles();
    const auto names = grix.get_filenames();
    // The package is written once, before timing: each sheet is saved under the file name with the
    // same index.
    for (size_t i = 0; i < sheets.size(); ++i) sheets[i].save_png(folder / names[i]);
    for (auto _ : state) {
        // Each import fills a new, empty target, so one iteration never starts from the result of
        // the one before.
        Tileset target;
        lxgrix::ExplorersGrixImporter(target.dma, target.dpc, target.dpci, target.dpl, target.dpla)
            .do_import(folder, folder / "tileset.grix.xml", folder / lxgrix::VAR0_FN, folder / lxgrix::VAR1_FN,
                       folder / lxgrix::VAR2_FN);
        benchmark::DoNotOptimize(target.dpc.chunks.data());
    }
    // Removes the package folder once timing has ended.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ImportTheFullScaleTilesetsPackage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
