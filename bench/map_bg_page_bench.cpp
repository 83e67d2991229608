// The map background page's rectangle tool on the largest map background of the full demo ROM (the
// world map, 42 x 56 chunks): one pointer motion while the button is held, which puts the map back
// as it was at the press, paints every chunk of the rectangle and hands the map to the drawer.
// Rectangles of the whole map and of a quarter of it alternate. Goal: 2 ms an event. Needs a
// display (run it under xvfb-run); without one it reports an error and measures nothing.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/iconview.h>
#include <gtkmm/main.h>
#include <gtkmm/toggletoolbutton.h>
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
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/widget/bg_page.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/core/project_file_manager.h"

namespace {

namespace fs = std::filesystem;

using lxbench::run_dir;

template <typename W>
W* find_by_id(Gtk::Widget& widget, const std::string& id) {
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
    if (name && id == name) return dynamic_cast<W*>(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (auto* found = find_by_id<W>(*child, id)) return found;
        }
    }
    return nullptr;
}

// The page of the largest map, in a window, with the rectangle tool on; once for the whole run.
struct LargestMapPage : lxbench::DemoProject {
    LargestMapPage() : DemoProject("lanternox-map-bg-page-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<lanternox::map_bg::MapBgModule>(project->get_module("map_bg"));
        if (!module) throw std::runtime_error("no map background module");
        int64_t largest = 0;
        size_t largest_cells = 0;
        for (size_t i = 0; i < module->bgs().level.size(); ++i) {
            const auto bma = module->get_bma(static_cast<int64_t>(i));
            const size_t cells = size_t{bma->map_width_chunks} * bma->map_height_chunks;
            if (cells > largest_cells) {
                largest_cells = cells;
                largest = static_cast<int64_t>(i);
            }
        }
        page.reset(lanternox::map_bg::LxMapBgBgPage::create(*module, lanternox::ItemData(largest)));
        window = std::make_unique<Gtk::Window>();
        window->add(*page);
        window->show_all();
        while (gtk_events_pending()) gtk_main_iteration();
        auto* rectangle = find_by_id<Gtk::ToggleToolButton>(*page, "tb_rectangle");
        if (!rectangle) throw std::runtime_error("no rectangle tool");
        rectangle->set_active(true);
        auto* chunks = find_by_id<Gtk::IconView>(*page, "bg_chunks_view");
        if (!chunks) throw std::runtime_error("no chunk view");
        Gtk::TreeModel::Path path;
        path.push_back(PAINTED_CHUNK);
        chunks->select_path(path);
    }

    static constexpr int PAINTED_CHUNK = 5;

    std::shared_ptr<lanternox::map_bg::MapBgModule> module;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<lanternox::map_bg::LxMapBgBgPage> page;
};

void BM_RectangleToolMotion(benchmark::State& state) {
    static LargestMapPage* shown = nullptr;
    try {
        if (shown == nullptr) shown = new LargestMapPage();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    auto& page = *shown->page;
    const auto& bma = *page.get_bma();
    const double width = bma.map_width_chunks * bma.tiling_width * 8.0;
    const double height = bma.map_height_chunks * bma.tiling_height * 8.0;
    page.press_at(1, 1);
    bool whole = false;
    for (auto _ : state) {
        whole = !whole;
        page.move_to(whole ? width - 1 : width / 2, whole ? height - 1 : height / 2);
    }
    page.release();
    size_t painted = 0;
    for (const auto chunk : bma.layer0) painted += chunk == LargestMapPage::PAINTED_CHUNK ? 1 : 0;
    state.counters["chunks"] = bma.map_width_chunks * bma.map_height_chunks;
    // After the last motion (a quarter of the map), at least that quarter shows the brush's chunk.
    state.counters["painted"] = static_cast<double>(painted);
}
BENCHMARK(BM_RectangleToolMotion)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
