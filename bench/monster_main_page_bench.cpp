// The "Pokémon" root page's tools on the full demo ROM: each checker over every monster entry
// (goal: under 1 s), and the bulk export of every monster with every part into a folder (goal:
// under 3 s). Needs a display (run it under xvfb-run).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "bench_demo_project.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/main_page.h"
#include "lanternox_files/md/md.h"

namespace {

struct MainPageDemo : lxbench::DemoProject {
    MainPageDemo() : DemoProject("lanternox-monster-main-page-bench-XXXXXX") {
        project->init_patch_properties();
        module = std::dynamic_pointer_cast<lanternox::monster::MonsterModule>(project->get_module("monster"));
        if (!module) throw std::runtime_error("no monster module");
        page.reset(lanternox::monster::LxMonsterMainPage::create(*module, lanternox::ItemData(0)));
    }
    std::shared_ptr<lanternox::monster::MonsterModule> module;
    std::unique_ptr<lanternox::monster::LxMonsterMainPage> page;
};

MainPageDemo* demo(benchmark::State& state) {
    static MainPageDemo* made = nullptr;
    try {
        if (made == nullptr) made = new MainPageDemo();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return made;
}

// After the first round every entry is consistent: the rounds measure the check of all entries
// and the write of the table.
void BM_SpriteSizeCheckerAllEntries(benchmark::State& state) {
    auto* d = demo(state);
    if (d == nullptr) return;
    for (auto _ : state) d->page->on_btn_sprite_checker_fix_clicked();
    state.counters["entries"] = static_cast<double>(d->module->monster_md->size());
}
BENCHMARK(BM_SpriteSizeCheckerAllEntries)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_BodySizeCheckerAllEntries(benchmark::State& state) {
    auto* d = demo(state);
    if (d == nullptr) return;
    for (auto _ : state) d->page->on_btn_sprite_checker_body_size_clicked();
    state.counters["rows"] = static_cast<double>(d->page->checker_rows().size());
}
BENCHMARK(BM_BodySizeCheckerAllEntries)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Every monster with names, stats, both learnsets and portraits, one main loop step each, until
// the progress dialog closes.
void BM_BulkExportAllMonsters(benchmark::State& state) {
    auto* d = demo(state);
    if (d == nullptr) return;
    const auto folder = lxbench::run_dir() / "export";
    std::filesystem::create_directories(folder);
    for (auto _ : state) d->page->export_all(folder.string(), {});
    size_t files = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(folder)) ++files;
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_BulkExportAllMonsters)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
