// The monster XML exchange and the sprite-size check on the full demo ROM. Goals: exporting one
// monster with every part and importing the document into another under 5 ms; one sprite-size
// check under 1 ms. Needs a display (run it under xvfb-run) for the modules the import reaches.
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_demo_project.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/monster_exchange.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/monster/monster_xml.h"
#include "lanternox_files/monster/sprite_size.h"

namespace {

struct ExchangeDemo : lxbench::DemoProject {
    ExchangeDemo() : DemoProject("lanternox-monster-exchange-bench-XXXXXX") {
        project->init_patch_properties();
        module = std::dynamic_pointer_cast<lanternox::monster::MonsterModule>(project->get_module("monster"));
        if (!module) throw std::runtime_error("no monster module");
    }
    std::shared_ptr<lanternox::monster::MonsterModule> module;
};

ExchangeDemo* demo(benchmark::State& state) {
    static ExchangeDemo* made = nullptr;
    try {
        if (made == nullptr) made = new ExchangeDemo();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return made;
}

// Monster 1 (both forms, names, both learnsets, level-up data, portraits) into monster 2.
void BM_ExportAndImportOneMonster(benchmark::State& state) {
    auto* d = demo(state);
    if (d == nullptr) return;
    for (auto _ : state) {
        const auto data = d->module->get_export_data(d->module->get_entry(1));
        const pugi::xml_document document = lanternox_files::monster_xml_export("LNX", data.parts());
        d->module->import_from_xml({2}, document.document_element());
    }
}
BENCHMARK(BM_ExportAndImportOneMonster)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The check of one consistent entry, as the entry page runs it at construction.
void BM_SpriteSizeCheck(benchmark::State& state) {
    auto* d = demo(state);
    if (d == nullptr) return;
    auto& module = *d->module;
    auto& entry = module.get_entry(1);
    size_t changes = 0;
    for (auto _ : state) {
        auto [form1, form2] = module.get_entry_both(1);
        auto rows = module.get_pokemon_sprite_data_table();
        auto monster_pack = module.monster_bin->enter();
        auto attack_pack = module.m_attack_bin->enter();
        changes += lanternox_files::check_and_correct_monster_sprite_size(entry, *form1, form2, *monster_pack,
                                                                          *attack_pack, rows, false)
                       .size();
    }
    // Zero: the demo's entry 1 is consistent.
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_SpriteSizeCheck)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
