// The scene editor's canvas: one frame of T00P01's enter scene on its map background at zoom 1,
// with every sprite already in the provider's cache (goal 4 ms).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "demo_rom.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/module/map_bg/drawer.h"
#include "lanternox/module/map_bg/preparation.h"
#include "lanternox/module/script/drawer.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/ssa/ssa_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

namespace fs = std::filesystem;
using namespace lanternox_files;

// Level whose enter scene is drawn and whose background entry is looked up in the level list.
constexpr const char* MAP = "T00P01";

// Casts to unsigned char first, because passing a negative char to std::tolower is undefined; the
// background list's names are lowercased to form the ROM paths.
std::string lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Loaded once per process: project, scene and a pre-rendered background surface, all shared by
// every benchmark run.
struct Scene {
    fs::path dir;
    std::shared_ptr<lanternox::RomProject> project;
    std::shared_ptr<Ssa> ssa;
    Cairo::RefPtr<Cairo::ImageSurface> background;

    Scene() {
        gchar* made = g_dir_make_tmp("lanternox-scene-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        fs::create_directory(dir / "config");
        ::setenv(CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        lanternox_demo::write_demo_rom(dir / "demo.nds", {});
        project = std::make_shared<lanternox::RomProject>(dir / "demo.nds", nullptr);
        project->load();
        const auto data = project->load_rom_data();
        HandlerOptions options;
        // The scene handler receives the ROM's static data through the options.
        options.static_data = data;
        ssa = project->open_file_in_rom(std::string("SCRIPT/") + MAP + "/enter.sse", FileType::SSA, options);

        // The background the level names, drawn once as the scene page keeps it.
        const auto level = data->script_data.level_list_by_name().at(MAP);
        auto list = project->open_file_in_rom(BG_LIST_PATH, FileType::BG_LIST_DAT);
        const auto& entry = list->level.at(level.mapid);
        auto bma = project->open_file_in_rom(std::string(lanternox_files::DIR) + "/" + lower(entry.bma_name) + BMA_EXT, FileType::BMA);
        auto bpc = project->open_file_in_rom(std::string(lanternox_files::DIR) + "/" + lower(entry.bpc_name) + BPC_EXT, FileType::BPC);
        auto bpl = project->open_file_in_rom(std::string(lanternox_files::DIR) + "/" + lower(entry.bpl_name) + BPL_EXT, FileType::BPL);
        std::vector<std::shared_ptr<Bpa>> bpas;
        // Empty names stay as nullptr entries, so each animation file keeps its slot position for
        // init_chunk_imgs.
        for (const auto& name : entry.bpa_names) {
            bpas.push_back(name ? project->open_file_in_rom(std::string(lanternox_files::DIR) + "/" + lower(*name) + BPA_EXT,
                                                            FileType::BPA)
                                : nullptr);
        }
        lanternox::map_bg::MapBgPreparation preparation;
        preparation.init_chunk_imgs(*bpc, *bpl, bpas);
        // Built with no widget: it only draws into the context passed to draw().
        lanternox::map_bg::Drawer bg_drawer(nullptr, bma.get(), preparation.bpa_durations,
                                            preparation.pal_ani_durations, preparation.chunks_surfaces);
        // 24 pixels per chunk: a map of 40 × 30 chunks gives a 960 × 720 surface.
        background = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, bma->map_width_chunks * 24,
                                                 bma->map_height_chunks * 24);
        bg_drawer.draw(Cairo::Context::create(background));
    }
    // The scene and project are released before their folder is deleted.
    ~Scene() {
        ssa.reset();
        project.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

void BM_SceneDrawerFrame(benchmark::State& state) {
    // Static, so the ROM work happens on the first call only; it is built before the display check
    // and does not depend on one.
    static Scene scene;
    // A display is optional: without one no drawing area is made and the drawer gets a null
    // widget.
    const bool display = gtk_init_check(nullptr, nullptr);
    if (display) Gtk::Main::init_gtkmm_internals();
    std::unique_ptr<Gtk::DrawingArea> area;
    if (display) {
        area = std::make_unique<Gtk::DrawingArea>();
        area->set_size_request(scene.background->get_width(), scene.background->get_height());
    }
    // A new sprite provider for each run, so its cache starts empty and must be warmed below.
    auto provider = std::make_shared<lanternox::SpriteProvider>(*scene.project);
    provider->init_loader();
    lanternox::script::Drawer drawer(area.get(), scene.ssa, [](int i) { return "Event " + std::to_string(i); },
                                     provider);
    drawer.map_bg = scene.background;
    drawer.drawing_is_active = true;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, scene.background->get_width(),
                                               scene.background->get_height());
    // Warm the sprite cache: draw until no load task is started any more and the loads are done.
    for (int round = 0; round < 200; ++round) {
        const size_t started = provider->loads_started();
        drawer.draw(Cairo::Context::create(surface));
        auto context = g_main_context_default();
        for (int k = 0; k < 50; ++k) {
            while (g_main_context_iteration(context, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (round > 2 && provider->loads_started() == started) break;
    }
    // Actors, objects, performers and events across all layers; only reported as a counter.
    size_t entities = 0;
    for (const auto& layer : scene.ssa->layer_list) {
        entities += layer->actors.size() + layer->objects.size() + layer->performers.size() + layer->events.size();
    }
    // Timed part: a new context, one full frame, and a flush so the pixels are written to the
    // surface.
    for (auto _ : state) {
        auto ctx = Cairo::Context::create(surface);
        drawer.draw(ctx);
        surface->flush();
        benchmark::DoNotOptimize(surface->get_data());
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["width"] = surface->get_width();
    // Records whether a display was available, since that decides whether the drawer had a widget.
    state.counters["veil"] = display ? 1 : 0;
}
BENCHMARK(BM_SceneDrawerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
