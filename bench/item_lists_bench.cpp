// The item lists page on the full demo ROM: building it (which loads list 0) and loading each of
// the 26 lists through its selector; icons are asked for but the sprites that arrive later are
// not waited for. Goal: under 50 ms a list. And one refresh of the item sort keys page over a
// language with 1,400 keys (sorted by key, then name, then id). Goal: under 50 ms. Needs a
// display (run it under xvfb-run); without one it reports an error and measures nothing.
#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <memory>
#include <stdexcept>

#include "bench_demo_project.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox/module/moves_items/widget/item_keys_page.h"
#include "lanternox/module/moves_items/widget/item_lists_page.h"
#include "lanternox_files/item/item_list.h"

namespace {

using lanternox::moves_items::LxMovesItemsItemKeysPage;
using lanternox::moves_items::LxMovesItemsItemListsPage;

struct ItemListsDemo : lxbench::DemoProject {
    ItemListsDemo() : DemoProject("lanternox-item-lists-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<lanternox::moves_items::MovesItemsModule>(project->get_module("moves_items"));
        if (!module) throw std::runtime_error("no moves and items module");
        // Every list read once, so the loads below measure the page, not the file cache.
        for (int n = 0; n < lanternox_files::ITEM_LIST_COUNT; ++n) module->get_item_list(n);
    }
    std::shared_ptr<lanternox::moves_items::MovesItemsModule> module;
};

ItemListsDemo* item_lists_demo(benchmark::State& state) {
    static ItemListsDemo* instance = nullptr;
    try {
        if (instance == nullptr) instance = new ItemListsDemo();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return instance;
}

void BM_ItemListsPageBuild(benchmark::State& state) {
    ItemListsDemo* demo = item_lists_demo(state);
    if (demo == nullptr) return;
    for (auto _ : state) {
        std::unique_ptr<LxMovesItemsItemListsPage> page(
            LxMovesItemsItemListsPage::create(*demo->module, lanternox::ItemData(0)));
        benchmark::DoNotOptimize(page->shows_editor());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ItemListsPageBuild)->Unit(benchmark::kMillisecond);

// One iteration loads all 26 lists; seconds_per_list is the time of one.
void BM_ItemListsLoadEveryList(benchmark::State& state) {
    ItemListsDemo* demo = item_lists_demo(state);
    if (demo == nullptr) return;
    Gtk::Window window;
    std::unique_ptr<LxMovesItemsItemListsPage> page(
        LxMovesItemsItemListsPage::create(*demo->module, lanternox::ItemData(0)));
    window.add(*page);
    window.set_default_size(1200, 900);
    window.show_all();
    for (auto _ : state) {
        for (int n = 1; n <= lanternox_files::ITEM_LIST_COUNT; ++n) page->select_list(n % lanternox_files::ITEM_LIST_COUNT);
    }
    state.counters["seconds_per_list"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * lanternox_files::ITEM_LIST_COUNT,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    window.remove();
}
BENCHMARK(BM_ItemListsLoadEveryList)->Unit(benchmark::kMillisecond);

void BM_ItemSortKeysRefresh(benchmark::State& state) {
    ItemListsDemo* demo = item_lists_demo(state);
    if (demo == nullptr) return;
    Gtk::Window window;
    std::unique_ptr<LxMovesItemsItemKeysPage> page(
        LxMovesItemsItemKeysPage::create(*demo->module, lanternox::ItemData(0)));
    window.add(*page);
    window.set_default_size(900, 700);
    window.show_all();
    for (auto _ : state) page->on_lang_changed();
    state.counters["rows"] = static_cast<double>(page->shown_rows().size());
    window.remove();
}
BENCHMARK(BM_ItemSortKeysRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
