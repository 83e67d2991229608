// What a converter run with a lot of output costs: the stand-in converter writes 20,000 lines to
// each of its streams, and the run counts once every line is in the console dialog and the
// dialog could be closed. Needs a display (run it under xvfb-run); without one it reports an
// error and measures nothing.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox/module/gfxcrunch/widget/gfxcrunch_dialog.h"

namespace {

namespace fs = std::filesystem;
using lanternox::gfxcrunch::GfxcrunchModule;
using lanternox::gfxcrunch::LxGfxcrunchDialog;

constexpr int LINES_PER_STREAM = 20000;

struct Setup {
    fs::path dir;
    std::unique_ptr<lanternox::RomProject> project;
    std::unique_ptr<GfxcrunchModule> module;
    size_t console_lines = 0;

    Setup() {
        std::string pattern = (fs::temp_directory_path() / "lanternox-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "runs");
        std::ofstream(dir / "data" / GfxcrunchModule::GFXCRUNCH_BIN).flush();
        fs::create_symlink(LX_GFXCRUNCH_STANDIN, dir / "bin" / "wine");
        project = std::make_unique<lanternox::RomProject>(dir / "none.nds", nullptr);
        module = std::make_unique<GfxcrunchModule>(*project);
        module->set_environment(
            {.data_dir = dir / "data", .search_path = (dir / "bin").string(), .temp_root = dir / "runs"});
        module->set_dialog_observer([this](LxGfxcrunchDialog& dialog) {
            dialog.signal_ended().connect([this, &dialog] {
                const std::string text = dialog.console_text();
                console_lines = size_t(std::count(text.begin(), text.end(), '\n'));
                dialog.response(Gtk::RESPONSE_CLOSE);
            });
        });
        setenv("LX_STANDIN_MODE", "lines", 1);
        setenv("LX_STANDIN_LINES", std::to_string(LINES_PER_STREAM).c_str(), 1);
    }
    ~Setup() {
        module.reset();
        project.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void BM_ConverterRunWithFortyThousandLines(benchmark::State& state) {
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Gtk::Main::init_gtkmm_internals();
    Setup setup;
    for (auto _ : state) {
        setup.module->export_sprite({1, 2, 3}, setup.dir);
        if (setup.console_lines != 2 * LINES_PER_STREAM) {
            state.SkipWithError("lines went missing");
            return;
        }
    }
}
BENCHMARK(BM_ConverterRunWithFortyThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
