// The symbols page on the full-size demo ROM: building it with every row of every binary (the
// large struct table among them), and one search letter re-filtering it, with the time the view
// then needs on the main loop until it settles. Needs a display (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/symbols/module.h"
#include "lanternox/module/symbols/widget/main_page.h"
#include "lanternox_files/core/project_file_manager.h"

namespace {

namespace fs = std::filesystem;
using lanternox::symbols::LxSymbolsMainPage;

// A function-local static, so remove_symbols_bench_dir, registered with atexit, can still find the
// folder; it stays empty until DemoSymbols has made one.
fs::path& symbols_bench_dir() {
    static fs::path dir;
    return dir;
}

// Runs at process exit; an empty path means no folder was made, and the error_code overload keeps
// a failed removal from throwing during exit.
void remove_symbols_bench_dir() {
    std::error_code ignored;
    if (!symbols_bench_dir().empty()) fs::remove_all(symbols_bench_dir(), ignored);
}

// Runs every ready source without blocking and returns once none is ready, so the caller's timing
// includes the redraws and idle work the page queued.
void drain_main_loop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The demo ROM opened as a project with its item tree, plus the symbols module's tree entry, set
// up once per process. GTK and gtkmm are initialised before any widget type is touched, and the
// config folder variable is set before the settings store is made.
struct DemoSymbols {
    DemoSymbols() {
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display: run under xvfb-run");
        Gtk::Main::init_gtkmm_internals();
        gchar* made = g_dir_make_tmp("lanternox-symbols-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        symbols_bench_dir() = made;
        g_free(made);
        std::atexit(remove_symbols_bench_dir);
        const fs::path dir = symbols_bench_dir();
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        lanternox_demo::write_demo_rom(dir / "demo.nds", {});
        settings = std::make_unique<lanternox::LanternoxSettingsStore>();
        // Set on the store before load_modules, so it is in place before any module or page is
        // built.
        settings->set_show_symbols_screen_warning(false);
        lanternox::Modules::reset();
        lanternox::load_modules(*settings);
        project = std::make_shared<lanternox::RomProject>(dir / "demo.nds", nullptr);
        project->load();
        tree = std::make_unique<lanternox::ItemTree>();
        // The ROM module's items go in before the symbols module's, and finalize comes only after
        // both.
        lanternox::rom::rom_module_of(*project)->load_tree_items(*tree);
        module = std::dynamic_pointer_cast<lanternox::symbols::SymbolsModule>(project->get_module("symbols"));
        if (!module) throw std::runtime_error("no symbols module");
        module->load_tree_items(*tree);
        tree->finalize();
        // Keeps the entry of a root child owned by the symbols module; if several match, the last
        // one wins.
        for (const auto& root : tree->root()->children()) {
            if (root.entry().module == module.get()) entry = root.entry();
        }
    }

    // Ownership moves from the view class's widget pointer to a page pointer through a
    // dynamic_cast.
    std::unique_ptr<LxSymbolsMainPage> build_page() {
        auto widget = entry.view_class->create_widget(*module, entry.item_data);
        return std::unique_ptr<LxSymbolsMainPage>(dynamic_cast<LxSymbolsMainPage*>(widget.release()));
    }

    std::unique_ptr<lanternox::LanternoxSettingsStore> settings;
    std::shared_ptr<lanternox::RomProject> project;
    std::shared_ptr<lanternox::symbols::SymbolsModule> module;
    std::unique_ptr<lanternox::ItemTree> tree;
    lanternox::ItemTreeEntry entry;
};

// Builds DemoSymbols on the first call only; if its constructor throws, demo stays null, this
// benchmark is skipped with the message and the next call tries again.
DemoSymbols* demo_symbols(benchmark::State& state) {
    // Kept to the end of the process.
    static DemoSymbols* demo = nullptr;
    try {
        if (demo == nullptr) demo = new DemoSymbols();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return demo;
}

// Building the page and showing it until the main loop is idle. Target: under 1 s.
void BM_OpenSymbolsPage(benchmark::State& state) {
    DemoSymbols* demo = demo_symbols(state);
    if (demo == nullptr) return;
    size_t rows = 0;
    for (auto _ : state) {
        auto page = demo->build_page();
        Gtk::Window window;
        window.set_default_size(1200, 800);
        window.add(*page);
        window.show_all();
        drain_main_loop();
        // Read after the loop is drained, so it counts the rows the shown page holds; the counter
        // reports the last iteration.
        rows = page->entries().size();
        // Detaching and destroying the page are left out of the time, but the window is destroyed
        // at the end of the loop body, after ResumeTiming, so its teardown is timed.
        state.PauseTiming();
        window.remove();
        page.reset();
        drain_main_loop();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
// Fixed at three runs because each one builds and shows every row.
BENCHMARK(BM_OpenSymbolsPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// One search letter: the page re-filters every row, then the view settles. Target: under 100 ms.
void BM_SymbolsSearchLetter(benchmark::State& state) {
    DemoSymbols* demo = demo_symbols(state);
    if (demo == nullptr) return;
    auto page = demo->build_page();
    Gtk::Window window;
    window.set_default_size(1200, 800);
    window.add(*page);
    window.show_all();
    drain_main_loop();
    // The text alternates so each iteration changes it: iteration 0 sets "S", 1 clears it, 2 sets
    // "S" again, and so on.
    const std::vector<std::string> typed = {"S", ""};
    size_t next = 0;
    for (auto _ : state) {
        page->search_entry().set_text(typed[next++ % typed.size()]);
        // The drain is inside the timed loop, so each iteration covers the re-filter and the view
        // settling.
        drain_main_loop();
    }
    // The page is detached before the window goes away; the window was declared after the page, so
    // it is destroyed first.
    window.remove();
}
BENCHMARK(BM_SymbolsSearchLetter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
