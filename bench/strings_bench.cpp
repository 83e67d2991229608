// The strings page on the full-size demo ROM: building and filling it for the language with the
// most strings, and one search keystroke re-filtering it (the page's handler; the counter
// settled_ms adds the measuring of rows the view then does on the main loop). Needs a display
// (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/strings/language_item.h"
#include "lanternox/module/strings/module.h"
#include "lanternox/module/strings/widget/strings_page.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/str/str.h"

namespace {

namespace fs = std::filesystem;

fs::path& strings_bench_dir() {
    static fs::path dir;
    return dir;
}

void remove_strings_bench_dir() {
    std::error_code ignored;
    if (!strings_bench_dir().empty()) fs::remove_all(strings_bench_dir(), ignored);
}

void drain_main_loop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The demo project with its tree, and the entry of its largest language.
struct DemoStrings {
    DemoStrings() {
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display: run under xvfb-run");
        Gtk::Main::init_gtkmm_internals();
        gchar* made = g_dir_make_tmp("lanternox-strings-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        strings_bench_dir() = made;
        g_free(made);
        std::atexit(remove_strings_bench_dir);
        const fs::path dir = strings_bench_dir();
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
        module = std::dynamic_pointer_cast<lanternox::strings::StringsModule>(project->get_module("strings"));
        if (!module) throw std::runtime_error("no strings module");
        module->load_tree_items(*tree);
        tree->finalize();
        for (const auto& root : tree->root()->children()) {
            if (root.entry().module != module.get()) continue;
            for (const auto& language : root.children()) {
                const auto record = language.entry().item_data.record<lanternox::strings::LanguageItem>();
                const size_t count = module->get_string_file(record->language.filename)->strings.size();
                if (count > strings) {
                    strings = count;
                    largest = language.entry();
                }
            }
        }
        if (strings == 0) throw std::runtime_error("no language");
    }

    std::unique_ptr<lanternox::strings::LxStringsStringsPage> build_page() {
        auto widget = largest.view_class->create_widget(*module, largest.item_data);
        return std::unique_ptr<lanternox::strings::LxStringsStringsPage>(
            dynamic_cast<lanternox::strings::LxStringsStringsPage*>(widget.release()));
    }

    std::unique_ptr<lanternox::LanternoxSettingsStore> settings;
    std::shared_ptr<lanternox::RomProject> project;
    std::shared_ptr<lanternox::strings::StringsModule> module;
    // Made once gtkmm is set up.
    std::unique_ptr<lanternox::ItemTree> tree;
    lanternox::ItemTreeEntry largest;
    size_t strings = 0;
};

DemoStrings* demo_strings(benchmark::State& state) {
    // Kept to the end of the process.
    static DemoStrings* demo = nullptr;
    try {
        if (demo == nullptr) demo = new DemoStrings();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return demo;
}

void BM_BuildStringsPage(benchmark::State& state) {
    DemoStrings* demo = demo_strings(state);
    if (demo == nullptr) return;
    for (auto _ : state) {
        auto page = demo->build_page();
        state.PauseTiming();
        page.reset();
        drain_main_loop();
        state.ResumeTiming();
    }
    state.counters["strings"] = static_cast<double>(demo->strings);
}
BENCHMARK(BM_BuildStringsPage)->Unit(benchmark::kMillisecond);

// The page's search entry, found by its builder id.
Gtk::SearchEntry* strings_bench_search_entry(Gtk::Widget& widget) {
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
    if (name && std::string(name) == "search") return dynamic_cast<Gtk::SearchEntry*>(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (auto* found = strings_bench_search_entry(*child)) return found;
        }
    }
    return nullptr;
}

void BM_SearchKeystroke(benchmark::State& state) {
    DemoStrings* demo = demo_strings(state);
    if (demo == nullptr) return;
    auto page = demo->build_page();
    Gtk::Window window;
    window.set_default_size(1000, 700);
    window.add(*page);
    window.show_all();
    drain_main_loop();
    Gtk::SearchEntry* entry = strings_bench_search_entry(*page);
    if (entry == nullptr) {
        state.SkipWithError("no search entry");
        return;
    }
    // The entry reports a change after a pause; the clock starts when it does, before the page's
    // own handler (connected after the default one) re-filters.
    std::optional<std::chrono::steady_clock::time_point> started, filtered;
    auto before = entry->signal_search_changed().connect([&] { started = std::chrono::steady_clock::now(); }, false);
    auto after = entry->signal_search_changed().connect([&] { filtered = std::chrono::steady_clock::now(); });
    // Typing a word letter by letter and clearing it again.
    const std::vector<std::string> typed = {"s", "st", "sto", "ston", "stone", ""};
    size_t next = 0;
    double settled = 0;
    for (auto _ : state) {
        started.reset();
        entry->set_text(typed[next++ % typed.size()]);
        while (!started) g_main_context_iteration(nullptr, TRUE);
        state.SetIterationTime(std::chrono::duration<double>(*filtered - *started).count());
        drain_main_loop();
        settled += std::chrono::duration<double>(std::chrono::steady_clock::now() - *started).count();
    }
    // Until the view has measured every row it shows, in idle steps that leave the window responsive.
    state.counters["settled_ms"] = settled * 1000 / static_cast<double>(state.iterations());
    before.disconnect();
    after.disconnect();
    window.remove();
}
BENCHMARK(BM_SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
