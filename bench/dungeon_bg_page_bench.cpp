// The dungeon background page on the full demo ROM. One animation frame of background 0 (its
// palette animation on): the drawer ticks, then the 32 x 32 chunk map is painted off screen with
// the grids off, at zoom 1 and at zoom 4: the whole map, and the part a 1000 x 800 view shows.
// Goal: 2 ms a frame. The whole map at zoom 4 is 3072 x 3072 pixels (36 MiB): the solid fill of
// the same surface is measured beside it as the floor. Needs a display (run it under xvfb-run);
// without one it reports an error and measures nothing.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "bench_demo_project.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon_graphics/bg_drawer.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/module/dungeon_graphics/widget/dungeon_bg_page.h"
#include "lanternox/module/rom/module.h"

namespace {

using lanternox::dungeon_graphics::LxDungeonGraphicsDungeonBgPage;

struct BgShown : lxbench::DemoProject {
    BgShown() : DemoProject("lanternox-dungeon-bg-page-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<lanternox::dungeon_graphics::DungeonGraphicsModule>(
            project->get_module("dungeon_graphics"));
        if (!module) throw std::runtime_error("no dungeon graphics module");
        lanternox::rom::rom_module_of(*project)->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
        page.reset(LxDungeonGraphicsDungeonBgPage::create(*module, lanternox::ItemData(0)));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 800);
        window->add(*page);
        window->show_all();
        while (gtk_events_pending()) gtk_main_iteration();
        page->chunk_grid_toggle().set_active(false);
        page->tile_grid_toggle().set_active(false);
    }

    std::shared_ptr<lanternox::dungeon_graphics::DungeonGraphicsModule> module;
    lanternox::ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxDungeonGraphicsDungeonBgPage> page;
};

BgShown* bg_shown(benchmark::State& state) {
    static BgShown* instance = nullptr;
    try {
        if (instance == nullptr) instance = new BgShown();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return instance;
}

// Arguments: zoom; the whole map (1) or the part a 1000 x 800 view shows (0); every frame a step
// of the palette animation (1), or the ticks as they come (0; most hold the palette frame).
void BM_BackgroundAnimationFrame(benchmark::State& state) {
    BgShown* s = bg_shown(state);
    if (s == nullptr) return;
    auto& page = *s->page;
    while (page.get_scale_factor() > 1) page.on_zoom_out();
    while (page.get_scale_factor() < static_cast<double>(state.range(0))) page.on_zoom_in();
    const int side = static_cast<int>(32 * 24 * page.get_scale_factor());
    const bool whole = state.range(1) != 0;
    const bool palette_step = state.range(2) != 0;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, whole ? side : 1000, whole ? side : 800);
    auto ctx = Cairo::Context::create(surface);
    // The palette moves on once every pal_ani_durations ticks.
    const int ticks = palette_step ? std::max(1, page.pal_ani_durations()) : 1;
    for (auto _ : state) {
        for (int t = 0; t < ticks; ++t) page.drawer().tick();
        page.drawer().draw(ctx);
        surface->flush();
    }
    state.counters["pal_ani_durations"] = page.pal_ani_durations();
}
BENCHMARK(BM_BackgroundAnimationFrame)
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({4, 1, 0})
    ->Args({4, 1, 1})
    ->Args({4, 0, 0})
    ->Args({4, 0, 1})
    ->Unit(benchmark::kMillisecond);

// The floor under a frame: one solid colour painted over the same surface (the map's side at the
// zoom, or a 1000 x 800 view), with no map at all.
void BM_SolidFillOfTheSameSurface(benchmark::State& state) {
    const int side = static_cast<int>(32 * 24 * state.range(0));
    const bool whole = state.range(1) != 0;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, whole ? side : 1000, whole ? side : 800);
    auto ctx = Cairo::Context::create(surface);
    for (auto _ : state) {
        ctx->set_source_rgb(0, 0, 0);
        ctx->paint();
        surface->flush();
    }
}
BENCHMARK(BM_SolidFillOfTheSameSurface)->Args({1, 1})->Args({4, 1})->Args({4, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
