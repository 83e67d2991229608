// The stats chart of the level-up page: building its SVG for a 100-level monster with its moves,
// and a whole drawing on the image path (SVG, chart file, rasterised image). Needs a display
// (xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/monster/level_up_graph.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"

namespace {

namespace fs = std::filesystem;

// Setup runs once, outside the timed loop: base_hp 45, 100 level entries whose first field grows
// as i cubed (entry 10 gives 1000) and whose other fields cycle through i mod 9, 5, 4, 3 and 6,
// then 20 level-up moves built from the pair (i + 1, 1 + 4i), so the last is (20, 77), and 560
// move names.
void BM_BuildSvg(benchmark::State& state) {
    lanternox_files::MdEntry entry;
    entry.base_hp = 45;
    lanternox_files::LevelBinEntry levels;
    for (int i = 0; i < 100; ++i) {
        levels.levels.push_back({i * i * i, static_cast<uint16_t>(i % 9), static_cast<uint8_t>(i % 5),
                                 static_cast<uint8_t>(i % 4), static_cast<uint8_t>(i % 3),
                                 static_cast<uint8_t>(i % 6)});
    }
    lanternox_files::MoveLearnset learnset;
    for (uint16_t i = 0; i < 20; ++i)
        learnset.level_up_moves.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(1 + i * 4)});
    std::vector<std::string> names;
    for (int i = 0; i < 560; ++i) names.push_back("Move " + std::to_string(i));
    for (auto _ : state) {
        // A new provider is built on each iteration, so its construction is timed along with
        // provide and render.
        auto svg = lanternox::monster::LevelUpGraphProvider(entry, levels, learnset, names)
                       .provide(std::nullopt, false, true)
                       .render();
        // Keeps the rendered SVG observable so the whole render cannot be discarded as unused.
        benchmark::DoNotOptimize(svg);
    }
}
BENCHMARK(BM_BuildSvg)->Unit(benchmark::kMillisecond);

// md 1 of the full demo ROM: 100 levels and its level-up moves.
void BM_RenderGraphImagePath(benchmark::State& state) {
    // g_dir_make_tmp returns a newly allocated name; it is copied into a path and freed at once.
    gchar* made = g_dir_make_tmp("lanternox-chart-bench-XXXXXX", nullptr);
    if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
    const fs::path dir = made;
    g_free(made);
    fs::create_directory(dir / "config");
    ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
    // The `{}` gives the demo ROM its default options.
    lanternox_demo::write_demo_rom(dir / "demo.nds", {});
    {
        // The block ends the project, module and page before the folder they use is removed.
        auto project = std::make_shared<lanternox::RomProject>(dir / "demo.nds", nullptr);
        project->load();
        project->init_patch_properties();
        lanternox::monster::MonsterModule module(*project);
        // The factory throws on every call, so no web view can be made and render_graph is
        // measured on the image path.
        lanternox::monster::set_chart_web_view_factory([]() -> std::unique_ptr<lanternox::monster::ChartWebView> {
            throw lanternox_files::Error("the image path is measured");
        });
        std::unique_ptr<lanternox::monster::LxMonsterLevelUpPage> page(
            lanternox::monster::LxMonsterLevelUpPage::create(module, 1));
        // The page for md 1 is built before timing; each iteration draws the whole graph again.
        for (auto _ : state) page->render_graph();
        page.reset();
        // The page is released first, then the factory is cleared so nothing later gets the
        // throwing one.
        lanternox::monster::set_chart_web_view_factory(nullptr);
    }
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_RenderGraphImagePath)->Unit(benchmark::kMillisecond);

}  // namespace

// GTK must be initialised before any page exists, so main is written out; with no display
// gtk_init_check fails and the program exits with 1 before running anything.
int main(int argc, char** argv) {
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    // Sets up gtkmm's wrappers over the GTK that was just initialised, without a Gtk::Main object.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    // An unrecognised argument also ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
