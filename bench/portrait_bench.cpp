// Portraits on the full-size demo ROM: the portrait page of index 24 from its construction until
// all 40 slots are drawn (loads included), and one index through a portrait sheet and back.
// Needs a display (xvfb-run).
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "demo_rom.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/portrait/portrait_provider.h"
#include "lanternox/module/portrait/widget/portrait_page.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/kao/spritebot_sheet.h"

namespace {

namespace fs = std::filesystem;
using lanternox::portrait::LxPortraitPortraitPage;
using lanternox::portrait::PortraitModule;

// Portrait index used by all three benchmarks; the page, the draw check and the sheet round trip
// all read this one index.
constexpr int64_t INDEX = 24;

// Shared set-up: a temporary folder, a private config folder exported through the config
// environment variable, the demo ROM written and loaded, and a portrait module over that project.
// Throws if the folder cannot be made.
struct BenchProject {
    BenchProject() {
        gchar* made = g_dir_make_tmp("lanternox-portrait-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        lanternox_demo::write_demo_rom(dir / "demo.nds", {});
        project = std::make_shared<lanternox::RomProject>(dir / "demo.nds", nullptr);
        project->load();
        module = std::make_unique<PortraitModule>(*project);
    }
    // The module is built from a reference to *project, so it is released first; the folder is
    // then removed, ignoring errors.
    ~BenchProject() {
        module.reset();
        project.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    std::shared_ptr<lanternox::RomProject> project;
    std::unique_ptr<PortraitModule> module;
};

// Function-local static: built on the first benchmark that calls it, shared by all later ones,
// destroyed at exit.
BenchProject& bench_project() {
    static BenchProject instance;
    return instance;
}

// Draws every slot's area once; true when none showed the loader.
bool draw_all(LxPortraitPortraitPage& page, lanternox::portrait::PortraitProvider& provider) {
    // One 80×80 surface serves every slot; each slot gets its own context on it, so only the draw
    // calls matter, not the pixels kept.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 80, 80);
    bool complete = true;
    for (int slot = 0; slot < lanternox_files::Kao::SUBENTRIES; ++slot) {
        auto context = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(page.drawing_area(slot).gobj()), context->cobj());
        // Checked after drawing: a slot whose portrait is still loading yields the provider's
        // loader image, which marks the page incomplete and makes the caller pump and redraw.
        if (provider.get(INDEX, slot, {}, false) == provider.get_loader()) complete = false;
    }
    return complete;
}

void BM_PortraitPageAllSlotsDrawn(benchmark::State& state) {
    PortraitModule& module = *bench_project().module;
    auto& provider = module.get_portrait_provider();
    for (auto _ : state) {
        // Each iteration starts from a reset provider, so the timed part includes loading the
        // portraits again.
        provider.reset();
        std::unique_ptr<Gtk::Widget> page_widget = module.get_editor(INDEX, [] {});
        auto& page = dynamic_cast<LxPortraitPortraitPage&>(*page_widget);
        // An offscreen window lets the page be realized and drawn without a visible window.
        Gtk::OffscreenWindow window;
        window.add(page);
        window.show_all();
        // Draw, let the loads run, draw again until nothing shows the loader.
        while (!draw_all(page, provider)) {
            // Runs every ready main-loop source without blocking, so finished loads are delivered
            // before the next draw.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
        // Teardown runs untimed; the pump afterwards lets work queued by the destruction finish
        // before the next timed iteration.
        state.PauseTiming();
        window.remove();
        page_widget.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PortraitPageAllSlotsDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

// The part of the above that builds the page from its template.
void BM_PortraitPageConstruction(benchmark::State& state) {
    PortraitModule& module = *bench_project().module;
    for (auto _ : state) {
        std::unique_ptr<Gtk::Widget> page_widget = module.get_editor(INDEX, [] {});
        // Only the get_editor call is timed; destroying the page is excluded.
        state.PauseTiming();
        page_widget.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PortraitPageConstruction)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SheetCreateAndLoad(benchmark::State& state) {
    auto& kao = *bench_project().module->kao;
    // Target archive sized like the source, so the loaded slots of INDEX fit; it is reused, so
    // later iterations overwrite the same slots.
    lanternox_files::Kao target(kao.n_entries());
    for (auto _ : state) {
        const auto png = lanternox_files::SpriteBotSheet::create(kao, INDEX).to_png();
        const auto pairs = lanternox_files::SpriteBotSheet::load_image(lximage::Image::read_png(png), {});
        for (const auto& [slot, image] : pairs) target.set_from_img(INDEX, slot, image);
        benchmark::DoNotOptimize(target.filled_count());
    }
}
BENCHMARK(BM_SheetCreateAndLoad)->Unit(benchmark::kMillisecond);

}  // namespace

// Without a display gtk_init_check fails and the program exits with 1 before any benchmark runs;
// gtkmm's internals are set up only after GTK is initialised.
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
