// The ASM patch page refreshing its tab with 20 patch packages in the project's patch folder: each
// refresh reads every package again (unzipping and checking it) and lists the tab's patches with
// their state. Goal: under 100 ms a refresh. The move effects page: building it (550 entries
// sorted by name, the effect choice, the users list and the pool), goal under 30 ms; and one
// import of a 200-line assembly source into an effect (the assembler and linker run), goal under
// 300 ms. Needs a display (run it under xvfb-run); without one it reports an error and measures
// nothing.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/liststore.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "demo_patch_packages.h"
#include "bench_demo_project.h"
#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/module/patch/module.h"
#include "lanternox/module/patch/widget/asm_page.h"
#include "lanternox/module/patch/widget/effects_page.h"
#include "lanternox_files/data_cd/data_cd.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/patch/patch_category.h"

namespace {

namespace fs = std::filesystem;

constexpr int PACKAGES = 20;

using lxbench::run_dir;

// The page on the demo ROM, in a window, with the packages trusted; once for the whole run.
struct PageWithPackages : lxbench::DemoProject {
    PageWithPackages() : DemoProject("lanternox-patch-page-bench-XXXXXX", {.small = true}) {
        module = std::dynamic_pointer_cast<lanternox::patch::PatchModule>(project->get_module("patch"));
        if (!module) throw std::runtime_error("no patch module");

        // Built on the empty folder, so the first refresh below is the one that asks.
        page.reset(lanternox::patch::LxPatchAsmPage::create(*module, lanternox::ItemData(0)));
        window.add(*page);
        window.set_default_size(1200, 800);
        window.show_all();
        const fs::path folder = page->patch_dir();
        fs::create_directories(folder);
        for (int i = 0; i < PACKAGES; ++i) {
            lanternox_demo::write_demo_patch_package(folder / ("bench_" + std::to_string(i) + ".vornpatch"),
                                                     "BenchPatch" + std::to_string(i));
        }
        // Trust the packages: the one prompt of the page is answered Yes.
        auto answer = Glib::signal_timeout().connect(
            [] {
                for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
                    if (auto* box = dynamic_cast<Gtk::MessageDialog*>(shown); box && box->get_mapped()) {
                        box->response(Gtk::RESPONSE_YES);
                    }
                }
                return true;
            },
            10);
        page->refresh(lanternox_files::PatchCategory::BUG_FIXES);
        answer.disconnect();
        if (page->store()->children().size() != PACKAGES + 1) throw std::runtime_error("the packages were not listed");
    }

    std::shared_ptr<lanternox::patch::PatchModule> module;
    Gtk::Window window;
    std::unique_ptr<lanternox::patch::LxPatchAsmPage> page;
};

// The one fixture of the program (one run folder, one project).
PageWithPackages* shared_fixture(benchmark::State& state) {
    static std::unique_ptr<PageWithPackages> fixture;
    try {
        if (!fixture) fixture = std::make_unique<PageWithPackages>();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return fixture.get();
}

void BM_RefreshWithPackages(benchmark::State& state) {
    PageWithPackages* fixture = shared_fixture(state);
    if (!fixture) return;
    for (auto _ : state) {
        fixture->page->refresh(lanternox_files::PatchCategory::BUG_FIXES);
        while (gtk_events_pending()) gtk_main_iteration();
    }
    state.counters["rows"] = static_cast<double>(fixture->page->store()->children().size());
}
BENCHMARK(BM_RefreshWithPackages)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_BuildMoveEffectsPage(benchmark::State& state) {
    PageWithPackages* fixture = shared_fixture(state);
    if (!fixture) return;
    size_t entries = 0;
    for (auto _ : state) {
        std::unique_ptr<lanternox::patch::LxPatchMoveEffectsPage> page(
            lanternox::patch::LxPatchMoveEffectsPage::create(*fixture->module, lanternox::ItemData(0)));
        entries = page->entries()->children().size();
        benchmark::DoNotOptimize(page->chosen_effect());
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildMoveEffectsPage)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ImportEffectSource(benchmark::State& state) {
    PageWithPackages* fixture = shared_fixture(state);
    if (!fixture) return;
    std::string source;
    for (int line = 0; line < 200; ++line) source += "add r0, r0, #" + std::to_string(line % 256) + "\n";
    auto table = fixture->module->get_move_effects();
    for (auto _ : state) table->import_armips_effect_code(1, source);
    state.counters["bytes"] = static_cast<double>(table->get_effect_code(1).size());
}
BENCHMARK(BM_ImportEffectSource)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
