// What a view switch costs: the main window on the full-size demo ROM, asked to show the entries of
// its item tree one after another, each until its view is on screen. Needs a display (run it under
// xvfb-run); without one it reports an error and measures nothing.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_quiet_start.h"
#include "demo_rom.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox_files/core/project_file_manager.h"

namespace {

namespace fs = std::filesystem;

// Runs the main loop until `done` holds; false after `limit`.
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// The folder of the run, removed when the process ends.
fs::path& run_dir() {
    static fs::path dir;
    return dir;
}

void remove_run_dir() {
    std::error_code ignored;
    if (!run_dir().empty()) fs::remove_all(run_dir(), ignored);
}

// The main window with the demo ROM open, once for the whole run.
struct DemoWindow {
    DemoWindow() {
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display: run under xvfb-run");
        Gtk::Main::init_gtkmm_internals();
        gchar* made = g_dir_make_tmp("lanternox-view-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        run_dir() = dir;
        std::atexit(remove_run_dir);
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        const fs::path rom = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom, {});

        settings = std::make_unique<lanternox::LanternoxSettingsStore>();
        lxbench::quiet_editor_start(*settings);
        lanternox::Modules::reset();
        lanternox::load_modules(*settings);

        builder = lanternox::make_builder(lanternox::application_dir() / "lanternox.glade");
        builder->get_widget("main_window", window);
        builder->get_widget("editor_stack", stack);
        builder->get_widget("main_item_list", tree);
        if (window == nullptr || stack == nullptr || tree == nullptr) throw std::runtime_error("no main window");
        controller = std::make_unique<lanternox::MainController>(builder, *window, *settings);
        window->set_default_size(900, 600);
        window->show();
        if (!lanternox::RomProject::open(rom, *controller) ||
            !iterate_until([&] { return lanternox::RomProject::get_current() && shown_view() != nullptr; })) {
            throw std::runtime_error("the demo ROM did not open");
        }
        std::function<void(const lanternox::ItemTreeEntryRef&)> collect = [&](const lanternox::ItemTreeEntryRef& entry) {
            entries.push_back(entry);
            for (const auto& child : entry.children()) collect(child);
        };
        const auto store = controller->views().item_tree().root()->store();
        for (const auto& row : store->children()) collect(lanternox::ItemTreeEntryRef(store, row));
    }

    // The view on screen once the tree takes input again, or nothing while one loads.
    Gtk::Widget* shown_view() const {
        auto* shown = stack->get_child_by_name("es__loaded_view");
        return tree->get_sensitive() && shown && stack->get_visible_child() == shown ? shown : nullptr;
    }

    fs::path dir;
    std::unique_ptr<lanternox::LanternoxSettingsStore> settings;
    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow* window = nullptr;
    Gtk::Stack* stack = nullptr;
    Gtk::TreeView* tree = nullptr;
    std::unique_ptr<lanternox::MainController> controller;
    std::vector<lanternox::ItemTreeEntryRef> entries;
};

void BM_SwitchView(benchmark::State& state) {
    // Kept to the end of the process: taking the window down at exit gains nothing.
    static DemoWindow* demo = nullptr;
    try {
        if (demo == nullptr) demo = new DemoWindow();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        // Marked, so that the next view is told apart even when it comes to lie at the same address.
        if (auto* old = demo->shown_view()) {
            g_object_set_data(G_OBJECT(old->gobj()), "lx-bench-replaced", GINT_TO_POINTER(1));
        }
        demo->controller->load_view_main_list(demo->entries[next++ % demo->entries.size()]);
        if (!iterate_until([&] {
                auto* shown = demo->shown_view();
                return shown && g_object_get_data(G_OBJECT(shown->gobj()), "lx-bench-replaced") == nullptr;
            })) {
            state.SkipWithError("a view did not show");
            break;
        }
    }
    state.counters["entries"] = static_cast<double>(demo->entries.size());
}
BENCHMARK(BM_SwitchView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
