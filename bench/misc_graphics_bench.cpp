// Miscellaneous graphics on the full-size demo ROM: the module built with its project and its
// tree rows (the container already read); the largest character-table font decoded from its bytes; and that font's page built
// (every table rendered, the first one's characters listed and enlarged); a change of the
// selected rectangles on the largest texture's page (canvas rendered again and drawn with its
// outlines). Needs a display (xvfb-run).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/treeview.h>
#include <cairomm/context.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "demo_rom.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/misc_graphics/widget/font_page.h"
#include "lanternox/module/misc_graphics/widget/wte_wtu_page.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/font/font_handlers.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"

namespace {

namespace fs = std::filesystem;
using lanternox::misc_graphics::FontOpenDescription;
using lanternox::misc_graphics::LxMiscGraphicsFontPage;
using lanternox::misc_graphics::LxMiscGraphicsWteWtuPage;
using lanternox::misc_graphics::MiscGraphicsModule;
using lanternox::misc_graphics::WteOpenDescription;

constexpr const char* LARGEST_FONT = "FONT/kanji.dat";

struct BenchProject {
    BenchProject() {
        // g_dir_make_tmp swaps the XXXXXX for unique characters and returns a newly allocated
        // path, or nullptr on failure. The path is copied into dir and then freed with g_free.
        gchar* made = g_dir_make_tmp("lanternox-misc-graphics-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        // The configuration variable is set before the ROM is written and the project is built and
        // loaded. Every step from here on sees the private config folder.
        lanternox_demo::write_demo_rom(dir / "demo.nds", {});
        project = std::make_shared<lanternox::RomProject>(dir / "demo.nds", nullptr);
        project->load();
        // The module holds the project by reference. The shared_ptr kept in project therefore has
        // to outlive it, which the destructor's order keeps.
        module = std::make_unique<MiscGraphicsModule>(*project);
    }
    // The module is reset before the project it was built from. The folder is then removed through
    // the error_code overload, so a failed removal cannot throw out of a destructor.
    ~BenchProject() {
        module.reset();
        project.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    std::shared_ptr<lanternox::RomProject> project;
    std::unique_ptr<MiscGraphicsModule> module;
};

// This is a function-local static. It is built on the first call, so the first benchmark that
// needs it pays for ROM creation and load. It is destroyed after main returns.
BenchProject& bench_project() {
    static BenchProject instance;
    return instance;
}

// Each iteration builds a fresh module from the shared project. Only the constructor and
// load_tree_items are timed. The empty tree with its root row is made while timing is paused, and
// the shared module in bench_project is never touched.
void BM_ModuleAndTreeBuilt(benchmark::State& state) {
    auto& project = *bench_project().project;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<lanternox::ItemTree>();
        tree->set_root({.icon = "folder", .name = "ROM"});
        state.ResumeTiming();
        auto module = std::make_unique<MiscGraphicsModule>(project);
        module->load_tree_items(*tree);
        benchmark::DoNotOptimize(module->rom_rows().size());
        state.PauseTiming();
        // Taking the tree down is not what the user waits for at open.
        module.reset();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModuleAndTreeBuilt)->Unit(benchmark::kMillisecond);

// The font is serialized once before the loop, so only deserialize is timed. The dynamic_cast to a
// reference throws std::bad_cast if get_font returns any other type.
void BM_LargestFontDecoded(benchmark::State& state) {
    // The file's bytes: a font writes back exactly what it was read from.
    const FontOpenDescription description(LARGEST_FONT, std::nullopt, lanternox_files::FontType::FONT_SIR0);
    const auto& font_model =
        dynamic_cast<const lanternox_files::FontSir0&>(*bench_project().module->get_font(description));
    const auto bytes = lanternox_files::FileType::FONT_SIR0.serialize(font_model);
    for (auto _ : state) {
        auto font = lanternox_files::FileType::FONT_SIR0.deserialize(bytes);
        benchmark::DoNotOptimize(font->all_entries().size());
    }
}
BENCHMARK(BM_LargestFontDecoded)->Unit(benchmark::kMillisecond);

void BM_LargestFontPageBuilt(benchmark::State& state) {
    auto& module = *bench_project().module;
    const lanternox::ItemData item_data(
        std::make_shared<FontOpenDescription>(LARGEST_FONT, std::nullopt, lanternox_files::FontType::FONT_SIR0));
    for (auto _ : state) {
        std::unique_ptr<LxMiscGraphicsFontPage> page(LxMiscGraphicsFontPage::create(module, item_data));
        benchmark::DoNotOptimize(page->shown_surface());
        state.PauseTiming();
        page.reset();
        // With FALSE the call never blocks and returns whether it dispatched anything. The loop
        // therefore drains every pending event left by destroying the page before timing resumes.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
    }
}
// A fixed count of 30 iterations bounds the run, since every iteration builds a whole page.
BENCHMARK(BM_LargestFontPageBuilt)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_TextureSelectionChanged(benchmark::State& state) {
    auto& module = *bench_project().module;
    // The ROM's texture of the largest canvas that has a rectangle table of at least two rows.
    std::string largest;
    int largest_area = -1;
    for (const auto& path : module.list_of_wtes) {
        // The table's path is the texture's path with its last three characters replaced, for
        // example "X.wte" becomes "X.wtu".
        const std::string table = path.substr(0, path.size() - 3) + "wtu";
        if (std::find(module.list_of_wtus.begin(), module.list_of_wtus.end(), table) == module.list_of_wtus.end()) continue;
        // At least two rows are needed because the timed loop toggles row 1.
        if (module.get_wtu(table)->entries.size() < 2) continue;
        const auto wte = module.get_wte(path);
        // Strict greater-than keeps the first texture found among equal areas. Starting at -1 lets
        // even a zero-area texture be picked.
        if (wte->width * wte->height > largest_area) {
            largest_area = wte->width * wte->height;
            largest = path;
        }
    }
    if (largest.empty()) throw std::runtime_error("the demo ROM has no texture with a table");
    const std::string table = largest.substr(0, largest.size() - 3) + "wtu";
    const lanternox::ItemData item_data(std::make_shared<WteOpenDescription>(largest, table));
    std::unique_ptr<LxMiscGraphicsWteWtuPage> page(LxMiscGraphicsWteWtuPage::create(module, item_data));
    // The offscreen window realizes and allocates the page without putting it on screen. After
    // show_all, the events are drained so that sizing is finished before any drawing is timed.
    Gtk::OffscreenWindow window;
    window.add(*page);
    window.show_all();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    auto& area = page->canvas_area();
    // A drawing target sized to the page's shown surface, so the canvas draws into memory.
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, page->shown_surface()->get_width(),
                                              page->shown_surface()->get_height());
    auto selection = page->table_list().get_selection();
    // Row 0 stays selected throughout, so each timed change only adds or removes row 1. Odd
    // iterations select it and even ones unselect it.
    selection->select(Gtk::TreePath("0"));
    // One selection change an iteration: row 1 joins the selection, then leaves it.
    bool joined = false;
    for (auto _ : state) {
        if (joined) {
            selection->unselect(Gtk::TreePath("1"));
        } else {
            selection->select(Gtk::TreePath("1"));
        }
        joined = !joined;
        // The canvas is drawn synchronously into a new Cairo context on the same target each
        // iteration.
        gtk_widget_draw(GTK_WIDGET(area.gobj()), Cairo::Context::create(target)->cobj());
        benchmark::DoNotOptimize(page->shown_surface());
    }
    state.SetLabel(largest);
    // The page is detached from the window before the locals go. The window, declared later, is
    // destroyed first, and then the unique_ptr destroys the page.
    window.remove();
}
BENCHMARK(BM_TextureSelectionChanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Without a display, gtk_init_check returns false. The program then prints a hint and exits
    // with status 1 instead of running any benchmark.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    // GTK was initialized through the C call rather than a Gtk::Main object, so gtkmm's wrapper
    // setup is run here before any C++ widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
