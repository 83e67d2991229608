// Building the monster entry page of md index 1 on the full demo ROM, as the main window does when
// the entry is opened: every field, the name maps, the evolution lists, the sprite-size check, the
// previews and the holders of the three tabs (level-up page, portrait editor, sprite editor), which
// are built when first shown. The chart is not drawn: the page opens on its first tab. Goal:
// a median under 50 ms, the target for switching views. Needs a display (run it under xvfb-run);
// without one it reports an error and measures nothing.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_demo_project.h"
#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox_files/core/project_file_manager.h"

namespace {

namespace fs = std::filesystem;

using lxbench::run_dir;

struct FullDemo : lxbench::DemoProject {
    FullDemo() : DemoProject("lanternox-monster-page-bench-XXXXXX") {
        project->init_patch_properties();
        module = std::dynamic_pointer_cast<lanternox::monster::MonsterModule>(project->get_module("monster"));
        if (!module) throw std::runtime_error("no monster module");
    }

    std::shared_ptr<lanternox::monster::MonsterModule> module;
};

// state.range(0): 1 builds the level-up page's chart view as the application does (a web view
// where WebKit is there), 0 with the image path instead, to tell the two costs apart.
void BM_BuildMonsterEntryPage(benchmark::State& state) {
    static FullDemo* demo = nullptr;
    try {
        if (demo == nullptr) demo = new FullDemo();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    if (state.range(0) == 0) {
        lanternox::monster::set_chart_web_view_factory([]() -> std::unique_ptr<lanternox::monster::ChartWebView> {
            throw std::runtime_error("no web view in this run");
        });
    } else {
        lanternox::monster::set_chart_web_view_factory(nullptr);
    }
    int rendered = 0;
    for (auto _ : state) {
        lanternox::monster::LxMonsterMonsterPage::reset_shared_state();
        std::unique_ptr<lanternox::monster::LxMonsterMonsterPage> page(
            lanternox::monster::LxMonsterMonsterPage::create(*demo->module, lanternox::ItemData(int64_t{1})));
        state.PauseTiming();
        // Asking for the stats page builds its tab (tabs are built when first shown): untimed.
        if (page->stats_page() != nullptr) rendered += page->stats_page()->times_rendered();
        page.reset();
        while (gtk_events_pending()) gtk_main_iteration();
        state.ResumeTiming();
    }
    // Zero: no chart was drawn while building.
    state.counters["charts_drawn"] = rendered;
}
BENCHMARK(BM_BuildMonsterEntryPage)->Arg(1)->Arg(0)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
