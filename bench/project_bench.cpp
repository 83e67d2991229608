// Opening and saving the full-size demo ROM through the project, each next to the plain file
// operation it has to beat: opening (container read and static data) against reading the file's
// bytes, building the script scenes' tree on an opened project (the largest branch of the tree),
// saving (banner, crash-safe write with its backup copy) against writing the bytes twice.
// Then the dungeons: the open again with the "Dungeons" branch built (what it adds is the
// difference to the plain open), and a round trip of the floor lists.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/core/project/project_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "nds/rom.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run, with the demo ROM in it and a private configuration folder.
struct BenchFiles {
    BenchFiles() {
        gchar* made = g_dir_make_tmp("lanternox-project-bench-XXXXXX", nullptr);
        if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = made;
        g_free(made);
        fs::create_directory(dir / "config");
        ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (dir / "config").c_str(), 1);
        rom = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom, {});
        size = fs::file_size(rom);
    }
    ~BenchFiles() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    fs::path rom;
    size_t size = 0;
};

BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(fs::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

class SaveHost : public lanternox::ProjectHost {
public:
    Gtk::Window* window() override { return nullptr; }
    void load_view_main_list(const lanternox::ItemTreeEntryRef&) override {}
    void on_file_opened() override { done = true; }
    void on_file_opened_error(std::exception_ptr e) override { error = e, done = true; }
    void on_file_saved() override { done = true; }
    void on_file_saved_error(std::exception_ptr e) override { error = e, done = true; }
    bool done = false;
    std::exception_ptr error;
};

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(read_bytes(files().rom));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().size));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_ProjectOpen(benchmark::State& state) {
    for (auto _ : state) {
        lanternox::RomProject project(files().rom, nullptr);
        project.load();
        benchmark::DoNotOptimize(project.load_rom_data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().size));
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond);

// The script module of an opened project: reading the SCRIPT folder and the level list, then
// adding every map and scene to a fresh tree.
void BM_ScriptTree(benchmark::State& state) {
    lanternox::RomProject project(files().rom, nullptr);
    project.load();
    size_t maps = 0;
    for (auto _ : state) {
        lanternox::ItemTree tree;
        tree.set_root({.name = "ROM"});
        lanternox::script::ScriptModule module(project);
        module.load_tree_items(tree);
        maps = module.script_files().maps.size();
    }
    state.counters["maps"] = static_cast<double>(maps);
}
BENCHMARK(BM_ScriptTree)->Unit(benchmark::kMillisecond);

// What the save has to do at the least: the backup copy and the new file, written plainly.
void BM_PlainWriteTwice(benchmark::State& state) {
    const auto bytes = read_bytes(files().rom);
    const fs::path first = files().dir / "plain-1.nds";
    const fs::path second = files().dir / "plain-2.nds";
    for (auto _ : state) {
        write_bytes(first, bytes);
        write_bytes(second, bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().size));
}
BENCHMARK(BM_PlainWriteTwice)->Unit(benchmark::kMillisecond);

// The whole save task as the main window starts it, each time with the ROM marked modified.
void BM_ProjectSave(benchmark::State& state) {
    const fs::path target = files().dir / "saved.nds";
    fs::copy_file(files().rom, target, fs::copy_options::overwrite_existing);
    auto project = std::make_shared<lanternox::RomProject>(target, nullptr);
    project->load();
    auto context = Glib::MainContext::get_default();
    for (auto _ : state) {
        project->force_mark_as_modified();
        SaveHost host;
        project->save(&host);
        while (!host.done) context->iteration(true);
        if (host.error) std::rethrow_exception(host.error);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().size));
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);

// A fresh project each time: the floor lists are read when the module is made, and the branch
// (about 1300 entries) is built into a new tree.
void BM_ProjectOpenWithDungeonTree(benchmark::State& state) {
    for (auto _ : state) {
        lanternox::RomProject project(files().rom, nullptr);
        project.load();
        lanternox::dungeon::DungeonModule module(project);
        lanternox::ItemTree tree;
        tree.set_root({.name = "ROM"});
        module.load_tree_items(tree);
        if (module.is_errored()) throw std::runtime_error("the demo floor lists did not load");
        benchmark::DoNotOptimize(tree.store()->children().size());
    }
}
BENCHMARK(BM_ProjectOpenWithDungeonTree)->Unit(benchmark::kMillisecond);

void BM_MappaRoundTrip(benchmark::State& state) {
    const auto bytes = nds::Rom::from_file(files().rom).get_file(lanternox_files::MAPPA_PATH);
    for (auto _ : state) {
        auto mappa = lanternox_files::FileType::MAPPA_BIN.deserialize(bytes);
        benchmark::DoNotOptimize(lanternox_files::FileType::MAPPA_BIN.serialize(*mappa));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MappaRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Glib::init();
    Gtk::Main::init_gtkmm_internals();  // the tree store of the dungeon branch; no display needed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("demo ROM: %zu bytes\n", files().size);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
