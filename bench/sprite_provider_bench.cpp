// What a list of every monster costs: a fresh sprite provider on the full-size demo ROM is asked
// for each monster's sprite once, as the monster list does when it fills, and the main loop runs
// until every sprite has arrived. Prints the time per pass and the peak memory of the process.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <glibmm/init.h>
#include <glibmm/main.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "demo_rom.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/md/md_handler.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run: the demo ROM, its loaded project and a private configuration.
struct BenchProject {
    BenchProject() {
        gchar* made = g_dir_make_tmp("lanternox-sprite-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        const fs::path rom = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom, {});
        project = std::make_shared<lanternox::RomProject>(rom, nullptr);
        project->load();
        monsters = static_cast<int>(
            project->open_file_in_rom(lanternox_files::MONSTER_MD_PATH, lanternox_files::FileType::MD)->size());
    }
    ~BenchProject() {
        project.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    std::shared_ptr<lanternox::RomProject> project;
    int monsters = 0;
};

BenchProject& bench_project() {
    static BenchProject instance;
    return instance;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

void BM_EveryMonsterSpriteOnce(benchmark::State& state) {
    auto& bench = bench_project();
    auto context = Glib::MainContext::get_default();
    for (auto _ : state) {
        lanternox::SpriteProvider provider(*bench.project);
        provider.init_loader();
        int arrived = 0;
        for (int md_index = 0; md_index < bench.monsters; ++md_index) {
            provider.get_monster(md_index, 0, [&arrived] { ++arrived; });
        }
        while (arrived < bench.monsters) context->iteration(true);
    }
    state.counters["sprites"] = bench.monsters;
    state.counters["per_sprite_us"] =
        benchmark::Counter(static_cast<double>(bench.monsters) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_EveryMonsterSpriteOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Glib::init();
    // Two demo entries fail on purpose (a negative sprite index, one past the pack); their
    // warnings would repeat on every pass.
    spdlog::set_level(spdlog::level::err);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("monster data entries: %d, peak memory after loading the project: %.1f MiB\n", bench_project().monsters,
                peak_rss_mib());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("peak memory at the end: %.1f MiB\n", peak_rss_mib());
    benchmark::Shutdown();
    return 0;
}
