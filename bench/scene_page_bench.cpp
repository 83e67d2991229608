// Opening the scene editor page on T00P01's enter scene of the full demo ROM: building the page
// (scene, drawer, lists, background) and painting its first frame in a shown window, as switching
// to the scene in the tree does. Every opening makes a new page; the background comes from the
// scene pages' cache after the first one. Goal: median and worst opening within the 50 ms view
// budget. Needs a display (run it under xvfb-run).
//
// The first opening in a process also meets the toolkit's one-time set-up (widget classes, icon
// loading, fonts), so the figures come from fresh processes of this program, each opening the page
// 40 times after one of two starts:
//   cold_process     the project alone is loaded, nothing of the toolkit has run: the first
//                    opening pays all of that set-up;
//   after_app_start  what a user goes through: the application started, its main window shown,
//                    the demo ROM opened in it and the main loop idle, so the start's work after
//                    the first frame has run; then the page.
// Per start: first_median_ms and first_worst_ms over the processes' first openings, median_ms and
// worst_ms over all openings; after_app_start also gives window_first_frame_ms, from making the
// application to the main window's first frame (median over the processes).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_demo_project.h"
#include "bench_quiet_start.h"
#include "demo_rom.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/lanternox_application.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_page.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* CHILD_FLAG = "--opening-process=";
constexpr int OPENINGS_PER_PROCESS = 40;
constexpr int PROCESSES = 5;

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the main loop until `done` holds; false after a minute.
bool iterate_until(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// Until nothing is ready to run.
void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Runs the main loop until `widget` has drawn a frame.
void wait_for_frame(Gtk::Widget& widget) {
    bool drawn = false;
    auto connection = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        false);
    widget.queue_draw();
    const bool ok = iterate_until([&drawn] { return drawn; });
    connection.disconnect();
    if (!ok) throw std::runtime_error("a window did not draw");
}

// Opens the page `count` times in a shown window and prints each opening's milliseconds.
void open_pages(lanternox::script::ScriptModule& module, const lanternox::ItemData& item, int count) {
    // The page goes into a window already on screen, as into the main window.
    Gtk::Window window;
    window.set_default_size(1400, 900);
    window.show();
    wait_for_frame(window);
    pump();
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        std::unique_ptr<lanternox::script::LxScriptSsaPage> page(lanternox::script::LxScriptSsaPage::create(module, item));
        bool painted = false;
        // Connected before the page's own handler, which ends the emission: the page then draws in
        // the same main-loop iteration, so the frame is complete when that iteration returns.
        page->child("ssa_draw")->signal_draw().connect(
            [&painted](const Cairo::RefPtr<Cairo::Context>&) {
                painted = true;
                return false;
            },
            false);
        window.add(*page);
        page->show_all();
        // The first frame: layout and painting of the canvas.
        while (!painted) g_main_context_iteration(nullptr, TRUE);
        std::printf("\n@opening %f\n", millis_since(start));
        window.remove();
        page.reset();
        pump();
    }
}

lanternox::ItemData enter_scene_of(lanternox::script::ScriptModule& module, const char* map) {
    auto [enter, acting, sub] = module.get_subnodes(map);
    if (!enter) throw std::runtime_error(std::string("no enter scene of ") + map);
    return enter->entry().item_data;
}

// The project alone: the first page meets the toolkit as it is after gtk_init.
void cold_process() {
    lxbench::DemoProject demo("lanternox-scene-page-bench-XXXXXX");
    auto module = std::dynamic_pointer_cast<lanternox::script::ScriptModule>(demo.project->get_module("script"));
    if (!module) throw std::runtime_error("no script module");
    // The tree's store needs gtkmm's types, so it is made after they are set up.
    lanternox::ItemTree tree;
    lanternox::rom::rom_module_of(*demo.project)->load_tree_items(tree);
    module->load_tree_items(tree);
    tree.finalize();
    open_pages(*module, enter_scene_of(*module, "T00P01"), OPENINGS_PER_PROCESS);
}

// The editor's start as a user meets it, then the page.
void after_app_start() {
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display: run under xvfb-run");
    lxbench::start_run_dir("lanternox-scene-page-bench-XXXXXX");
    const auto rom = lxbench::run_dir() / "demo.nds";
    lanternox_demo::write_demo_rom(rom, {});
    auto settings = std::make_shared<lanternox::LanternoxSettingsStore>();
    lxbench::quiet_editor_start(*settings);

    const auto start = Clock::now();
    auto app = lanternox::LanternoxApplication::create(lanternox::application_dir(), settings);
    auto& window = app->get_main_window();
    // What activation does; the bench runs the main loop itself.
    window.set_icon_name("lanternox");
    window.present();
    wait_for_frame(window);
    std::printf("\n@first_frame %f\n", millis_since(start));
    pump();

    Gtk::Stack* stack = nullptr;
    Gtk::TreeView* tree = nullptr;
    app->get_builder()->get_widget("editor_stack", stack);
    app->get_builder()->get_widget("main_item_list", tree);
    if (stack == nullptr || tree == nullptr) throw std::runtime_error("no main window");
    if (!lanternox::RomProject::open(rom, app->get_main_controller()) || !iterate_until([&] {
            auto* shown = stack->get_child_by_name("es__loaded_view");
            return lanternox::RomProject::get_current() && tree->get_sensitive() && shown &&
                   stack->get_visible_child() == shown;
        })) {
        throw std::runtime_error("the demo ROM did not open");
    }
    pump();
    auto project = lanternox::RomProject::get_current();
    auto module = std::dynamic_pointer_cast<lanternox::script::ScriptModule>(project->get_module("script"));
    if (!module) throw std::runtime_error("no script module");
    open_pages(*module, enter_scene_of(*module, "T00P01"), OPENINGS_PER_PROCESS);
}

struct ProcessFigures {
    std::vector<double> openings;
    std::optional<double> first_frame;
};

// Runs this program as a fresh process with `start` and reads its figures.
ProcessFigures run_process(const std::string& start) {
    const std::string flag = CHILD_FLAG + start;
    gchar* argv[] = {const_cast<gchar*>("/proc/self/exe"), const_cast<gchar*>(flag.c_str()), nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot start the bench process: " + message);
    }
    const std::string output = out ? out : "";
    const std::string errors = err ? err : "";
    g_free(out);
    g_free(err);
    if (!g_spawn_check_wait_status(status, nullptr)) throw std::runtime_error("the bench process failed: " + errors);
    ProcessFigures figures;
    // Figures are lines of their own starting with "@"; the editor's log may come between them.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        double value = 0;
        if (std::sscanf(line.c_str(), "@opening %lf", &value) == 1) figures.openings.push_back(value);
        if (std::sscanf(line.c_str(), "@first_frame %lf", &value) == 1) figures.first_frame = value;
    }
    if (figures.openings.empty()) throw std::runtime_error("the bench process opened no page: " + errors);
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_OpenScenePage(benchmark::State& state, const char* start) {
    std::vector<double> firsts;
    std::vector<double> all;
    std::vector<double> first_frames;
    for (auto _ : state) {
        ProcessFigures figures;
        try {
            figures = run_process(start);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        state.SetIterationTime(figures.openings.front() / 1000);
        firsts.push_back(figures.openings.front());
        all.insert(all.end(), figures.openings.begin(), figures.openings.end());
        if (figures.first_frame) first_frames.push_back(*figures.first_frame);
    }
    if (firsts.empty()) return;
    state.counters["first_median_ms"] = median(firsts);
    state.counters["first_worst_ms"] = *std::max_element(firsts.begin(), firsts.end());
    state.counters["median_ms"] = median(all);
    state.counters["worst_ms"] = *std::max_element(all.begin(), all.end());
    if (!first_frames.empty()) state.counters["window_first_frame_ms"] = median(first_frames);
}
BENCHMARK_CAPTURE(BM_OpenScenePage, cold_process, "cold")
    ->Iterations(PROCESSES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenScenePage, after_app_start, "app")
    ->Iterations(PROCESSES)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], CHILD_FLAG, std::strlen(CHILD_FLAG)) == 0) {
        const std::string start = argv[1] + std::strlen(CHILD_FLAG);
        try {
            if (start == "cold") {
                cold_process();
            } else if (start == "app") {
                after_app_start();
            } else {
                throw std::invalid_argument("unknown start " + start);
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        std::fflush(stdout);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
