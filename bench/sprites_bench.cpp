// Monster sprites as the sprite provider makes them: the full demo ROM's sprite content is built
// in memory, then every sprite of the dungeon sprite pack is decompressed, read and its first
// frame facing down rendered. Prints sprites per second; the whole set should take under a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "demo_rom.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/wan/static_wan.h"
#include "lanternox_files/wan/wan_handler.h"

namespace {

using namespace lanternox_files;

nds::Rom build_sprite_content() {
    nds::Rom rom;
    const lanternox_demo::DemoOptions options{.small = false, .expanded = false};
    lanternox_demo::DemoContext context{rom, options};
    lanternox_demo::add_sprite_content(context);
    return rom;
}

const nds::Rom& sprite_rom() {
    static const nds::Rom rom = build_sprite_content();
    return rom;
}

// One pass over the whole pack; returns the number of sprites rendered.
size_t render_all_monster_sprites(const std::vector<uint8_t>& pack_bytes) {
    auto pack = FileType::BIN_PACK.deserialize(pack_bytes);
    for (size_t id = 0; id < pack->size(); ++id) {
        auto wan = FileType::WAN.deserialize(FileType::COMMON_AT.deserialize(pack->get(id))->decompress());
        auto frame = wan->render_direction(0);
        benchmark::DoNotOptimize(frame.image.data().data());
    }
    return pack->size();
}

void BM_BuildSpriteContent(benchmark::State& state) {
    for (auto _ : state) {
        nds::Rom rom = build_sprite_content();
        benchmark::DoNotOptimize(&rom);
    }
}
BENCHMARK(BM_BuildSpriteContent)->Unit(benchmark::kMillisecond);

void BM_DecompressAndRenderAllMonsterSprites(benchmark::State& state) {
    const auto& bytes = sprite_rom().get_file(MONSTER_BIN);
    size_t sprites = 0;
    for (auto _ : state) sprites += render_all_monster_sprites(bytes);
    state.counters["sprites"] = static_cast<double>(sprites) / static_cast<double>(state.iterations());
    state.counters["sprites_per_second"] =
        benchmark::Counter(static_cast<double>(sprites), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecompressAndRenderAllMonsterSprites)->Unit(benchmark::kMillisecond);

// Importing an image as an object sprite: the largest image it takes, with a full 8-bit palette.
void BM_EncodeLargestImageAsObjectSprite(benchmark::State& state) {
    lximage::Image image = lximage::Image::new_rgba(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int c = (x / 16) * 16 + y / 16;  // 255 colours and one transparent corner
            if (c > 0) image.set_rgba(x, y, {uint8_t(c), uint8_t(255 - c), uint8_t(c * 3), 255});
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(lanternox_files::encode_image_to_static_wan_file(image));
}
BENCHMARK(BM_EncodeLargestImageAsObjectSprite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The figure users feel: one cold pass over the whole set.
    const auto& bytes = sprite_rom().get_file(MONSTER_BIN);
    const auto start = std::chrono::steady_clock::now();
    const size_t sprites = render_all_monster_sprites(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu monster sprites decompressed and rendered in %.1f ms: %.0f sprites per second\n", sprites,
                seconds * 1000.0, static_cast<double>(sprites) / seconds);
    return 0;
}
