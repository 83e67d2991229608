// Reading and writing a cartridge image of the size of the real game (64 MiB, ~3,000 files in
// ~100 folders), next to a plain read and write of a file of the same size: the container should
// cost little more than the disk does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "nds/rom.h"

namespace {

constexpr size_t IMAGE_TARGET = 64u << 20;
constexpr size_t FILE_COUNT = 3000;
constexpr size_t FOLDER_COUNT = 100;

struct Fixture {
    std::filesystem::path folder;
    std::filesystem::path rom_path;
    std::filesystem::path plain_path;
    std::filesystem::path out_path;
    size_t size = 0;

    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("lanternox_nds_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        rom_path = folder / "bench.nds";
        plain_path = folder / "plain.bin";
        out_path = folder / "out.bin";
        std::vector<uint8_t> image = build_image();
        size = image.size();
        write(rom_path, image);
        write(plain_path, image);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<uint8_t> bytes(std::mt19937& rng, size_t size) {
        std::vector<uint8_t> out(size);
        uint32_t state = rng() | 1;
        for (auto& b : out) {  // xorshift: cheap filler that does not compress to nothing
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = static_cast<uint8_t>(state);
        }
        return out;
    }

    static std::vector<uint8_t> build_image() {
        std::mt19937 rng(20240611);
        nds::Rom rom;
        rom.set_header_fields("BENCHMARKROM", "LXBE", "01");
        rom.set_arm9(bytes(rng, 1u << 20));
        rom.set_arm7(bytes(rng, 128u << 10));
        size_t binaries = (1u << 20) + (128u << 10);
        for (uint32_t id = 0; id < 36; ++id) {
            nds::Overlay overlay;
            overlay.id = id;
            overlay.ram_address = 0x022DC240;
            overlay.data = bytes(rng, 20'000 + rng() % 80'000);
            binaries += overlay.data.size();
            rom.set_arm9_overlay(std::move(overlay));
        }
        std::vector<std::string> folders;
        for (size_t i = 0; i < FOLDER_COUNT; ++i) {
            // A third of the folders nest inside an earlier one.
            std::string name = "FOLDER_" + std::to_string(i);
            std::string path = (i >= 10 && i % 3 == 0) ? folders[rng() % folders.size()] + "/" + name : name;
            rom.create_folder(path);
            folders.push_back(path);
        }
        size_t average = (IMAGE_TARGET - binaries - 0x10000) / FILE_COUNT - 0x100;  // alignment takes ~0x100 each
        for (size_t i = 0; i < FILE_COUNT; ++i) {
            std::string path = folders[rng() % folders.size()] + "/file_" + std::to_string(i) + ".bin";
            rom.create_file(path, bytes(rng, 1 + rng() % (2 * average)));
        }
        return rom.save();
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void set_rate(benchmark::State& state) {
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(fixture().size) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MiB"] = static_cast<double>(fixture().size) / (1 << 20);
}

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(fixture().plain_path, std::ios::binary);
        std::vector<uint8_t> bytes(std::filesystem::file_size(fixture().plain_path));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    set_rate(state);
}

void BM_RomFromFile(benchmark::State& state) {
    size_t files = 0;
    for (auto _ : state) {
        nds::Rom rom = nds::Rom::from_file(fixture().rom_path);
        files = rom.all_files().size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = static_cast<double>(files);
    set_rate(state);
}

// The decoding alone, from bytes already in memory: what the container adds to the read.
void BM_RomFromBytes(benchmark::State& state) {
    std::ifstream in(fixture().rom_path, std::ios::binary);
    std::vector<uint8_t> image(fixture().size);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint8_t> copy = image;
        state.ResumeTiming();
        nds::Rom rom = nds::Rom::from_bytes(std::move(copy));
        benchmark::DoNotOptimize(rom.all_files().size());
        state.PauseTiming();
        rom = nds::Rom();  // the image is freed outside the timing
        state.ResumeTiming();
    }
    set_rate(state);
}

// Written in 1 MiB calls: one 64 MiB call swings between 50 ms and a second on some kernels
// (dirty-page throttling), which would make any comparison meaningless.
void BM_PlainWrite(benchmark::State& state) {
    std::vector<uint8_t> bytes = nds::Rom::from_file(fixture().rom_path).save();
    for (auto _ : state) {
        std::ofstream out(fixture().out_path, std::ios::binary | std::ios::trunc);
        for (size_t at = 0; at < bytes.size(); at += 1u << 20) {
            out.write(reinterpret_cast<const char*>(bytes.data() + at),
                      static_cast<std::streamsize>(std::min<size_t>(1u << 20, bytes.size() - at)));
        }
    }
    set_rate(state);
}

// The file is replaced crash-safely: this includes flushing it to the disk and the rename, which
// BM_PlainWrite does not do.
void BM_RomSaveToFile(benchmark::State& state) {
    nds::Rom rom = nds::Rom::from_file(fixture().rom_path);
    rom.set_file(rom.all_files().front(), {1, 2, 3});  // a changed file, as after an edit
    for (auto _ : state) rom.save_to_file(fixture().out_path);
    set_rate(state);
}

void BM_RomSaveToMemory(benchmark::State& state) {
    nds::Rom rom = nds::Rom::from_file(fixture().rom_path);
    for (auto _ : state) {
        auto bytes = rom.save();
        benchmark::DoNotOptimize(bytes.data());
    }
    set_rate(state);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RomFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RomFromBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RomSaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RomSaveToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();  // builds the image before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
