// The monster module on the full-size demo ROM and its expanded variant (2048 entries): building
// the module (opening the monster files) with its branch of the tree, and decoding every level-up
// item as the level-up page and the XML export do.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <glibmm/init.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "demo_rom.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/level_bin_entry.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run with both demo ROMs and a private configuration folder.
struct BenchFiles {
    BenchFiles() {
        gchar* made = g_dir_make_tmp("lanternox-monster-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        plain = dir / "demo.nds";
        expanded = dir / "expanded.nds";
        lanternox_demo::write_demo_rom(plain, {});
        lanternox_demo::write_demo_rom(expanded, {.expanded = true});
    }
    ~BenchFiles() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir, plain, expanded;
};

BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

// A project read from the ROM with its patch switches set, as after a load; without modules
// registered it builds none, so the timed part is the monster module's own work.
std::shared_ptr<lanternox::RomProject> loaded_project(const fs::path& rom) {
    auto project = std::make_shared<lanternox::RomProject>(rom, nullptr);
    project->load();
    project->init_patch_properties();
    return project;
}

void BM_ModuleAndTree(benchmark::State& state) {
    const fs::path& rom = state.range(0) ? files().expanded : files().plain;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = loaded_project(rom);
        auto tree = std::make_unique<lanternox::ItemTree>();
        tree->set_root({.icon = "folder", .name = "ROM"});
        state.ResumeTiming();
        auto module = std::make_unique<lanternox::monster::MonsterModule>(*project);
        module->load_tree_items(*tree);
        state.PauseTiming();
        rows = static_cast<size_t>(tree->store()->children().size());
        benchmark::DoNotOptimize(rows);
        // Taking the tree down is not what the user waits for at open.
        module.reset();
        tree.reset();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(loaded_project(rom)->open_file_in_rom(
        lanternox::monster::MONSTER_MD_FILE, lanternox_files::FileType::MD)->size());
}
BENCHMARK(BM_ModuleAndTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The constructor alone (opening the six files), to tell it apart from building the tree.
void BM_ModuleConstruction(benchmark::State& state) {
    const fs::path& rom = state.range(0) ? files().expanded : files().plain;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = loaded_project(rom);
        state.ResumeTiming();
        auto module = std::make_unique<lanternox::monster::MonsterModule>(*project);
        benchmark::DoNotOptimize(module->monster_md);
        state.PauseTiming();
        module.reset();
        project.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModuleConstruction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DecodeEveryLevelItem(benchmark::State& state) {
    const fs::path& rom = state.range(0) ? files().expanded : files().plain;
    auto project = loaded_project(rom);
    auto pack = project->open_file_in_rom(lanternox::monster::M_LEVEL_BIN, lanternox_files::FileType::BIN_PACK);
    for (auto _ : state) {
        for (size_t i = 0; i < pack->size(); ++i) {
            benchmark::DoNotOptimize(lanternox_files::FileType::LEVEL_BIN_ENTRY.decode_item(pack->get(i)));
        }
    }
    state.counters["items"] = static_cast<double>(pack->size());
}
BENCHMARK(BM_DecodeEveryLevelItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Glib::init();
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
