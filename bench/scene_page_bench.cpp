// Opening the scene editor page on T00P01's enter scene of the full demo ROM: building the page
// (scene, drawer, lists, background) and painting its first frame in a shown window. Every
// iteration opens a new page, as switching to the scene in the tree does; the background comes
// from the scene pages' cache after the first opening. Reports the median and the worst opening.
// Goal: within the 50 ms view budget. Needs a display (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_demo_project.h"
#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox_files/core/project_file_manager.h"

namespace {

namespace fs = std::filesystem;

using lxbench::run_dir;

void pump() {
    while (gtk_events_pending()) gtk_main_iteration();
}

struct DemoScene : lxbench::DemoProject {
    DemoScene() : DemoProject("lanternox-scene-page-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<lanternox::script::ScriptModule>(project->get_module("script"));
        if (!module) throw std::runtime_error("no script module");
        // The tree's store needs gtkmm's types, so it is made after they are set up.
        tree = std::make_unique<lanternox::ItemTree>();
        lanternox::rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
        auto [enter, acting, sub] = module->get_subnodes("T00P01");
        if (!enter) throw std::runtime_error("no enter scene of T00P01");
        item = enter->entry().item_data;
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 900);
        window->show();
    }

    std::shared_ptr<lanternox::script::ScriptModule> module;
    std::unique_ptr<lanternox::ItemTree> tree;
    lanternox::ItemData item;
    std::unique_ptr<Gtk::Window> window;
};

void BM_OpenScenePage(benchmark::State& state) {
    static DemoScene* scene = nullptr;
    try {
        if (scene == nullptr) scene = new DemoScene();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<lanternox::script::LxScriptSsaPage> page(
            lanternox::script::LxScriptSsaPage::create(*scene->module, scene->item));
        bool painted = false;
        // Connected before the page's own handler, which ends the emission: the page then draws in
        // the same main-loop iteration, so the frame is complete when that iteration returns.
        page->child("ssa_draw")->signal_draw().connect(
            [&painted](const Cairo::RefPtr<Cairo::Context>&) {
                painted = true;
                return false;
            },
            false);
        scene->window->add(*page);
        page->show_all();
        // The first frame: layout and painting of the canvas.
        while (!painted) g_main_context_iteration(nullptr, TRUE);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        scene->window->remove();
        page.reset();
        pump();
        state.ResumeTiming();
    }
    std::sort(millis.begin(), millis.end());
    if (!millis.empty()) {
        state.counters["median_ms"] = millis[millis.size() / 2];
        state.counters["worst_ms"] = millis.back();
    }
}
BENCHMARK(BM_OpenScenePage)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
