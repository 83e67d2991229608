// Applying every compatible patch of the demo edition to a fresh full-size demo ROM, one after
// the other in dependency order, as a user applying the whole list would wait for it. Each hunk
// runs the assembler, the linker and the copier as processes; the counter ms_per_hunk divides
// the time by the hunks written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace {

using lanternox_files::Patcher;
using lanternox_files::PatchParameters;

const nds::Rom& full_demo() {
    static const nds::Rom rom = lanternox_demo::build_demo_rom({});
    return rom;
}

void BM_ApplyEveryCompatiblePatch(benchmark::State& state) {
    const auto data = lanternox_files::get_orvik_config_for_rom(full_demo());
    size_t hunks = 0;
    size_t patches = 0;
    double applying_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nds::Rom rom = full_demo();
        Patcher patcher(rom, data);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        hunks = 0;
        patches = 0;
        // The static data lists dependencies before the patches that need them.
        for (const auto& patch : data->asm_patches_constants.patches) {
            bool applied = false;
            try {
                applied = patcher.is_applied(patch.name);
            } catch (const lanternox_files::PatchNotImplementedError&) {
                continue;
            }
            if (applied || patch.hunks.empty()) continue;
            std::optional<PatchParameters> parameters;
            if (!patch.parameters.empty()) {
                parameters = PatchParameters{{"Title", std::string("Bench")}, {"Mode", std::string("1")}};
            }
            patcher.apply(patch.name, parameters);
            hunks += patch.hunks.size();
            ++patches;
        }
        applying_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["hunks"] = static_cast<double>(hunks);
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_per_hunk"] = hunks ? applying_ms / runs / static_cast<double>(hunks) : 0.0;
}
BENCHMARK(BM_ApplyEveryCompatiblePatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
