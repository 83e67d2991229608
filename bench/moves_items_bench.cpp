// Items and moves on the full demo ROM. The tree build of the module: the "Items" branch with
// an entry per item (1,400) and the "Moves" branch with an entry per move, names read from the
// string file. Goal: 100 ms. And one mark_item_as_modified, which the item page runs on every
// keystroke: the marks and the rebuilt member lists of every item category. Goal: 1 ms. Needs a
// display (run it under xvfb-run): the tree's store is a GTK tree store.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "bench_demo_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/item/item_p.h"

namespace {

struct Items : lxbench::DemoProject {
    Items() : DemoProject("lanternox-moves-items-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<lanternox::moves_items::MovesItemsModule>(project->get_module("moves_items"));
        if (!module) throw std::runtime_error("no moves and items module");
    }

    // A tree with the ROM's root, as the main window has it when the modules add their branches.
    std::unique_ptr<lanternox::ItemTree> new_tree() {
        auto tree = std::make_unique<lanternox::ItemTree>();
        lanternox::rom::rom_module_of(*project)->load_tree_items(*tree);
        return tree;
    }

    std::shared_ptr<lanternox::moves_items::MovesItemsModule> module;
};

Items* items(benchmark::State& state) {
    static Items* instance = nullptr;
    try {
        if (instance == nullptr) instance = new Items();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return instance;
}

void BM_TreeBuild(benchmark::State& state) {
    Items* demo = items(state);
    if (demo == nullptr) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = demo->new_tree();
        state.ResumeTiming();
        demo->module->load_tree_items(*tree);
        tree->finalize();
        benchmark::DoNotOptimize(tree->store()->children().size());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(demo->module->get_item_p()->item_list.size());
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

void BM_MarkItemAsModified(benchmark::State& state) {
    Items* demo = items(state);
    if (demo == nullptr) return;
    auto tree = demo->new_tree();
    demo->module->load_tree_items(*tree);
    tree->finalize();
    int64_t id = 500;
    for (auto _ : state) {
        demo->module->mark_item_as_modified(id);
        id = id == 500 ? 20 : 500;
    }
}
BENCHMARK(BM_MarkItemAsModified)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
