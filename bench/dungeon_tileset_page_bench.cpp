// The dungeon tileset page on the full demo ROM. One animation frame of the rules tab of tileset 1
// (both palette animations on): every chunk renderer ticks once, then every cell of the five icon
// views is painted off screen (the tileset's views all fit the window). Goal: 2 ms a frame. And reload_all of the full-scale
// tileset (every chunk image rebuilt, every view refilled). Goal: 50 ms. Needs a display (run it
// under xvfb-run); without one it reports an error and measures nothing.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/iconview.h>
#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/window.h>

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
#include "lanternox/core/types/item_data.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon_graphics/chunk_drawer.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/module/dungeon_graphics/widget/tileset_page.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/dungeon_bin/dpc.h"

namespace {

namespace fs = std::filesystem;
using lanternox::dungeon_graphics::LxDungeonGraphicsTilesetPage;

using lxbench::run_dir;

struct Shown : lxbench::DemoProject {
    Shown() : DemoProject("lanternox-tileset-page-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<lanternox::dungeon_graphics::DungeonGraphicsModule>(
            project->get_module("dungeon_graphics"));
        if (!module) throw std::runtime_error("no dungeon graphics module");
        lanternox::rom::rom_module_of(*project)->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
    }

    LxDungeonGraphicsTilesetPage& show(size_t tileset) {
        page.reset();
        window.reset();
        page.reset(LxDungeonGraphicsTilesetPage::create(*module, lanternox::ItemData(static_cast<int64_t>(tileset))));
        page->notebook().set_current_page(LxDungeonGraphicsTilesetPage::RULES_TAB);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 800);
        window->add(*page);
        window->show_all();
        while (gtk_events_pending()) gtk_main_iteration();
        return *page;
    }

    std::shared_ptr<lanternox::dungeon_graphics::DungeonGraphicsModule> module;
    lanternox::ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxDungeonGraphicsTilesetPage> page;
};

Shown* shown(benchmark::State& state) {
    static Shown* instance = nullptr;
    try {
        if (instance == nullptr) instance = new Shown();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return instance;
}

// Paints an icon view as a redraw of it does (every cell through its renderer); its cell count.
size_t paint_cells(Gtk::IconView& view, const Cairo::RefPtr<Cairo::Context>& ctx) {
    ctx->save();
    gtk_widget_draw(GTK_WIDGET(view.gobj()), ctx->cobj());
    ctx->restore();
    return view.get_model()->children().size();
}

void BM_RulesTabAnimationFrame(benchmark::State& state) {
    Shown* s = shown(state);
    if (s == nullptr) return;
    auto& page = s->show(1);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1000, 800);
    auto ctx = Cairo::Context::create(surface);
    size_t cells = 0;
    for (auto _ : state) {
        for (auto* renderer : page.renderers()) renderer->tick();
        cells = 0;
        for (size_t v = 1; v <= 3; ++v) cells += paint_cells(page.variation_view(v), ctx);
        cells += paint_cells(page.extra_rules_view(), ctx);
        cells += paint_cells(page.chunk_picker(), ctx);
        surface->flush();
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_RulesTabAnimationFrame)->Unit(benchmark::kMillisecond);

void BM_ReloadAllOfTheFullScaleTileset(benchmark::State& state) {
    Shown* s = shown(state);
    if (s == nullptr) return;
    // The tileset with the most chunks.
    size_t largest = 0;
    size_t chunks = 0;
    for (size_t i = 0; i < lanternox::dungeon_graphics::NUMBER_OF_TILESETS; ++i) {
        const size_t n = s->module->get_dpc(i)->chunks.size();
        if (n > chunks) {
            chunks = n;
            largest = i;
        }
    }
    auto& page = s->show(largest);
    for (auto _ : state) page.reload_all();
    state.counters["chunks"] = static_cast<double>(chunks);
}
BENCHMARK(BM_ReloadAllOfTheFullScaleTileset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
