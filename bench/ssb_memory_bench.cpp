// Memory of a compiled script's model against the size of its file, for two large scripts of
// about 4 MiB made of the demo ROM's scripts:
// - mixed: the scripts appended again and again with their constants, texts and position marks
//   (indices moved along), so the mix of operations, parameters and texts is the demo's;
// - operations: the scripts appended once whole, then the operations of their routines again and
//   again at the end of the first copy's routines (referring to the first copy's lists), so
//   nearly all of the file is operations, in long routines.
// The model's heap is what malloc has in use after reading the file less what it had before.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/ssb/ssb_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "nds/rom.h"

namespace {

using lanternox_files::HandlerOptions;
using lanternox_files::Ssb;
using lanternox_files::SsbOpParamKind;
using lanternox_files::SsbRoutine;
using lanternox_files::FileType::SSB;

constexpr size_t TARGET_FILE_SIZE = 4u << 20;
constexpr size_t MAX_LIST = std::numeric_limits<uint16_t>::max();

enum class Mix { MIXED, OPERATIONS };

size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Where a part's routines, constants, texts and marks start in the large script.
struct Offsets {
    size_t routines = 0;
    int32_t constants = 0;
    int32_t texts = 0;
    int32_t marks = 0;
};

// `routine` with its index parameters moved by `offsets`.
SsbRoutine moved(SsbRoutine routine, const Offsets& offsets) {
    for (auto& op : routine.operations) {
        for (auto& param : op.params) {
            if (param.kind == SsbOpParamKind::CONSTANT) param.value += offsets.constants;
            if (param.kind == SsbOpParamKind::STRING) param.value += offsets.texts;
            if (param.kind == SsbOpParamKind::POSITION_MARK) param.value += offsets.marks;
        }
    }
    return routine;
}

// Appends the operations of `part`'s routines to the routines of its first copy.
void append_operations(Ssb& whole, const Ssb& part, const Offsets& offsets) {
    for (size_t i = 0; i < part.routines.size(); ++i) {
        auto& into = whole.routines[offsets.routines + i].operations;
        const auto more = moved(part.routines[i], offsets).operations;
        into.insert(into.end(), more.begin(), more.end());
    }
}

// Appends the whole of `part`. False (and nothing appended) when a list would outgrow what the
// file format counts.
bool append_whole(Ssb& whole, const Ssb& part, Offsets& offsets) {
    if (whole.routines.size() + part.routines.size() > MAX_LIST ||
        whole.constants.size() + part.constants.size() > MAX_LIST ||
        whole.string_count() + part.string_count() > MAX_LIST ||
        whole.position_marks.size() + part.position_marks.size() > MAX_LIST)
        return false;
    offsets = {whole.routines.size(), static_cast<int32_t>(whole.constants.size()),
               static_cast<int32_t>(whole.string_count()), static_cast<int32_t>(whole.position_marks.size())};
    for (const auto& routine : part.routines) whole.routines.push_back(moved(routine, offsets));
    whole.constants.insert(whole.constants.end(), part.constants.begin(), part.constants.end());
    for (const auto& [language, list] : part.strings) {
        auto& into = whole.strings[language];
        into.insert(into.end(), list.begin(), list.end());
    }
    whole.position_marks.insert(whole.position_marks.end(), part.position_marks.begin(), part.position_marks.end());
    return true;
}

struct LargeScript {
    explicit LargeScript(Mix mix) {
        const nds::Rom rom = lanternox_demo::build_demo_rom({});
        options.static_data = lanternox_files::get_orvik_config_for_rom(rom);
        std::vector<std::shared_ptr<Ssb>> scripts;
        for (const auto& path : rom.files_with_extension("ssb"))
            scripts.push_back(SSB.deserialize(rom.get_file(path), options));
        if (scripts.empty()) throw std::runtime_error("the demo ROM has no scripts");
        // The texts of appended scripts line up only between scripts of the same languages.
        Ssb whole;
        whole.strings = scripts.front()->strings;
        for (auto& [language, list] : whole.strings) list.clear();
        std::vector<const Ssb*> parts;
        for (const auto& script : scripts) {
            bool same_languages = script->strings.size() == whole.strings.size();
            for (const auto& [language, list] : script->strings)
                same_languages = same_languages && whole.strings.contains(language);
            if (same_languages) parts.push_back(script.get());
        }

        std::vector<Offsets> offsets(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!append_whole(whole, *parts[i], offsets[i])) throw std::runtime_error("the demo scripts are too many");
        }
        // Grow in steps of one pass over the parts, checking the real size after each.
        while (SSB.serialize(whole, options).size() < TARGET_FILE_SIZE) {
            bool grown = true;
            for (size_t i = 0; i < parts.size() && grown; ++i) {
                if (mix == Mix::MIXED) {
                    Offsets ignored;
                    grown = append_whole(whole, *parts[i], ignored);
                } else {
                    append_operations(whole, *parts[i], offsets[i]);
                }
            }
            if (!grown) break;
        }
        bytes = SSB.serialize(whole, options);
        for (const auto& routine : whole.routines) operations += routine.operations.size();
        texts = whole.string_count() * whole.strings.size();
    }

    HandlerOptions options;
    std::vector<uint8_t> bytes;
    size_t operations = 0;
    size_t texts = 0;
};

const LargeScript& large_script(Mix mix) {
    static const LargeScript mixed(Mix::MIXED);
    static const LargeScript operations(Mix::OPERATIONS);
    return mix == Mix::MIXED ? mixed : operations;
}

void BM_SsbModelMemory(benchmark::State& state, Mix mix) {
    const LargeScript& script = large_script(mix);
    size_t model_bytes = 0;
    for (auto _ : state) {
        const size_t before = heap_in_use();
        auto model = SSB.deserialize(script.bytes, script.options);
        model_bytes = heap_in_use() - before;
        benchmark::DoNotOptimize(model);
    }
    const double file_bytes = static_cast<double>(script.bytes.size());
    state.counters["file_bytes"] = file_bytes;
    state.counters["model_bytes"] = static_cast<double>(model_bytes);
    state.counters["model_per_file_byte"] = static_cast<double>(model_bytes) / file_bytes;
    state.counters["operations"] = static_cast<double>(script.operations);
    state.counters["texts"] = static_cast<double>(script.texts);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.bytes.size()));
}
BENCHMARK_CAPTURE(BM_SsbModelMemory, mixed, Mix::MIXED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SsbModelMemory, operations, Mix::OPERATIONS)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
