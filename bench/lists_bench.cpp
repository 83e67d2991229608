// Pages of the lists on the full-size demo ROM. The animations page: building it with every table
// filled (traps and about 1,400 items sorted by name, the general, move and special tables, the
// move filter and the monster labels). The actor and starters pages: building the controller and
// its view, with the monster name store of every md entry (about 1,150 names) and every row's
// icon requested from an emptied sprite cache, so the sprites are still loading when the page is
// shown; the recruitment page the same way with its 600-odd rows. Needs a display (run it under
// xvfb-run).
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
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/lists/anim.h"
#include "lanternox_files/md/md.h"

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
                if (child.entry().name == "Actors") actors = child.entry();
                if (child.entry().name == "Starters") starters = child.entry();
                if (child.entry().name == "Recruitment List") recruitment = child.entry();
            }
        }
        if (animations.view_class == nullptr) throw std::runtime_error("no Animations entry");
    }

    std::unique_ptr<lanternox::LanternoxSettingsStore> settings;
    std::shared_ptr<lanternox::RomProject> project;
    std::shared_ptr<lanternox::lists::ListsModule> module;
    std::unique_ptr<lanternox::ItemTree> tree;
    lanternox::ItemTreeEntry animations;
    lanternox::ItemTreeEntry actors;
    lanternox::ItemTreeEntry starters;
    lanternox::ItemTreeEntry recruitment;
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

// Builds the controller of `entry` and its view, as the view loader does.
void open_controller_page(benchmark::State& state, const lanternox::ItemTreeEntry DemoLists::*entry_of) {
    DemoLists* demo = demo_lists(state);
    if (demo == nullptr) return;
    const lanternox::ItemTreeEntry& entry = demo->*entry_of;
    if (entry.view_class == nullptr) {
        state.SkipWithError("no such entry");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        demo->project->get_sprite_provider()->reset();
        state.ResumeTiming();
        auto controller = entry.view_class->create_controller(*demo->module, entry.item_data);
        benchmark::DoNotOptimize(controller->get_view());
        state.PauseTiming();
        controller->unload();
        controller.reset();
        drain_main_loop();
        state.ResumeTiming();
    }
    state.counters["monsters"] = static_cast<double>(demo->module->get_monster_md()->entries.size());
}

void BM_OpenActorsPage(benchmark::State& state) {
    open_controller_page(state, &DemoLists::actors);
}
BENCHMARK(BM_OpenActorsPage)->Unit(benchmark::kMillisecond);

void BM_OpenStartersPage(benchmark::State& state) {
    open_controller_page(state, &DemoLists::starters);
}
BENCHMARK(BM_OpenStartersPage)->Unit(benchmark::kMillisecond);

// Over 600 rows, each with a monster name, a location name and an icon that is still loading.
void BM_OpenRecruitmentPage(benchmark::State& state) {
    open_controller_page(state, &DemoLists::recruitment);
}
BENCHMARK(BM_OpenRecruitmentPage)->Unit(benchmark::kMillisecond);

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
