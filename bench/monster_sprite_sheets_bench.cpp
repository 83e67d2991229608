// What the monster sprite page makes the user wait for: the sprite sheets of one demo sprite
// exported and imported again, as a folder and as a zip archive, and the preview's frames loaded
// from the dungeon sprite pack. Each exchange should take under 50 ms, the preview under 5 ms.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "demo_rom.h"
#include "lanternox/module/sprite/widget/monster_sprite_page.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/static_data/pmd2_sprite.h"
#include "lanternox_files/wan/wan_chara_handler.h"

namespace {

using namespace lanternox_files;
namespace fs = std::filesystem;

// The same entry index is read from every sprite pack and passed to the preview loader.
constexpr size_t SPRITE_ID = 3;

// A small demo ROM holding only the sprite content. The lambda runs once on the first call, and
// every later call returns the same ROM.
const nds::Rom& sprite_rom() {
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_sprite_content(context);
        return built;
    }();
    return rom;
}

// Each call reads the file from the ROM and deserializes the whole pack again.
std::shared_ptr<BinPack> pack(const char* path) {
    return FileType::BIN_PACK.deserialize(sprite_rom().get_file(path));
}

// The monster and attack entries are stored compressed and are decompressed before parsing, while
// the ground entry is parsed as stored. The three parts are merged in the order monster, ground,
// attack.
std::shared_ptr<WanFile> whole_sprite() {
    auto part = [](const char* path, bool compressed) {
        const std::vector<uint8_t> stored = pack(path)->get(SPRITE_ID);
        return FileType::WAN_CHARA.deserialize(compressed ? FileType::COMMON_AT.deserialize(stored)->decompress()
                                                          : stored);
    };
    return FileType::WAN_CHARA.merge_wan(*part(MONSTER_BIN, true), *part(M_GROUND_BIN, false),
                                         *part(M_ATTACK_BIN, true));
}

Pmd2Sprite names() {
    Pmd2Sprite sprite;
    // Animation names keyed by index 0, 1 and 25, handed to each export.
    sprite.indices = {{0, {0, {"Walk"}}}, {1, {1, {"Attack"}}}, {25, {25, {"Idle"}}}};
    return sprite;
}

fs::path scratch_folder() {
    std::string pattern = (fs::temp_directory_path() / "lanternox-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which needs the string's writable buffer, and returns
    // nullptr on failure.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    return pattern;
}

// Every iteration writes into the same folder, replacing the previous sheets, then reads them
// back. names() is rebuilt inside the timing.
void BM_SheetsToFolderAndBack(benchmark::State& state) {
    const auto sprite = whole_sprite();
    const fs::path folder = scratch_folder();
    for (auto _ : state) {
        FileType::WAN_CHARA.export_sheets(folder, *sprite, names());
        auto back = FileType::WAN_CHARA.import_sheets(folder);
        benchmark::DoNotOptimize(back.get());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SheetsToFolderAndBack)->Unit(benchmark::kMillisecond);

void BM_SheetsToZipAndBack(benchmark::State& state) {
    const auto sprite = whole_sprite();
    const fs::path folder = scratch_folder();
    for (auto _ : state) {
        // The archive path is the same each iteration, so each export replaces the previous zip.
        FileType::WAN_CHARA.export_sheets_as_zip(folder / "spritesheet.zip", *sprite, names());
        auto back = FileType::WAN_CHARA.import_sheets_from_zip(folder / "spritesheet.zip");
        benchmark::DoNotOptimize(back.get());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SheetsToZipAndBack)->Unit(benchmark::kMillisecond);

void BM_LoadPreviewFrames(benchmark::State& state) {
    // The pack and its context are built once. Only loading the frames of SPRITE_ID is timed.
    lanternox::sprite::PackContext context(pack(MONSTER_BIN));
    for (auto _ : state) {
        auto frames = lanternox::sprite::load_monster_sprite_preview(context, SPRITE_ID);
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(BM_LoadPreviewFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
