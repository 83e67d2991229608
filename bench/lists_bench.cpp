// The animations page of the lists on the full-size demo ROM: building it with every table filled
// (traps and about 1,400 items sorted by name, the general, move and special tables, the move
// filter and the monster labels). Needs a display (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/lists/anim.h"

namespace {

namespace fs = std::filesystem;

fs::path& lists_bench_dir() {
    static fs::path dir;
    return dir;
}

void remove_lists_bench_dir() {
    std::error_code ignored;
    if (!lists_bench_dir().empty()) fs::remove_all(lists_bench_dir(), ignored);
}

void drain_main_loop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

struct DemoLists {
    DemoLists() {
        gchar* made = g_dir_make_tmp("lanternox-lists-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        lists_bench_dir() = made;
        g_free(made);
        std::atexit(remove_lists_bench_dir);
        const fs::path dir = lists_bench_dir();
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        lanternox_demo::write_demo_rom(dir / "demo.nds", {});
        settings = std::make_unique<lanternox::LanternoxSettingsStore>();
        lanternox::Modules::reset();
        lanternox::load_modules(*settings);
        project = std::make_shared<lanternox::RomProject>(dir / "demo.nds", nullptr);
        project->load();
        tree = std::make_unique<lanternox::ItemTree>();
        lanternox::rom::rom_module_of(*project)->load_tree_items(*tree);
        module = std::dynamic_pointer_cast<lanternox::lists::ListsModule>(project->get_module("lists"));
        if (!module) throw std::runtime_error("no lists module");
        module->load_tree_items(*tree);
        tree->finalize();
        for (const auto& root : tree->root()->children()) {
            if (root.entry().module != module.get()) continue;
            for (const auto& child : root.children()) {
                if (child.entry().name == "Animations") animations = child.entry();
            }
        }
        if (animations.view_class == nullptr) throw std::runtime_error("no Animations entry");
    }

    std::unique_ptr<lanternox::LanternoxSettingsStore> settings;
    std::shared_ptr<lanternox::RomProject> project;
    std::shared_ptr<lanternox::lists::ListsModule> module;
    std::unique_ptr<lanternox::ItemTree> tree;
    lanternox::ItemTreeEntry animations;
};

DemoLists* demo_lists(benchmark::State& state) {
    // Kept to the end of the process.
    static DemoLists* demo = nullptr;
    try {
        if (demo == nullptr) demo = new DemoLists();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return demo;
}

void BM_BuildAnimationsPage(benchmark::State& state) {
    DemoLists* demo = demo_lists(state);
    if (demo == nullptr) return;
    for (auto _ : state) {
        auto page = demo->animations.view_class->create_widget(*demo->module, demo->animations.item_data);
        state.PauseTiming();
        page.reset();
        drain_main_loop();
        state.ResumeTiming();
    }
    const auto anim = demo->module->get_animations();
    state.counters["items"] = static_cast<double>(anim->item_table.size());
    state.counters["moves"] = static_cast<double>(anim->move_table.size());
    state.counters["special"] = static_cast<double>(anim->special_move_table.size());
}
BENCHMARK(BM_BuildAnimationsPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
