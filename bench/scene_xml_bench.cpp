// Importing a scene from XML as the scene page does it: parsing the file's text and handing its
// root element to the script module, which checks it completely, replaces the scene in place and
// repairs references. The scene is the richest of the full demo ROM (the most actors, objects,
// performers, trigger areas and events), exported once before timing. Reports the median and the
// worst import. Needs a display for the toolkit's types (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench_demo_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/ssa/ssa_xml.h"

namespace {

using lanternox::script::ScriptModule;

size_t richness(const lanternox_files::Ssa& ssa) {
    size_t count = ssa.triggers.size();
    for (const auto& layer : ssa.layer_list) {
        count += layer->actors.size() + layer->objects.size() + layer->performers.size() + layer->events.size();
    }
    return count;
}

struct RichestScene : lxbench::DemoProject {
    RichestScene() : DemoProject("lanternox-scene-xml-bench-XXXXXX") {
        module = std::dynamic_pointer_cast<ScriptModule>(project->get_module("script"));
        if (!module) throw std::runtime_error("no script module");
        tree = std::make_unique<lanternox::ItemTree>();
        lanternox::rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
        for (const auto& map : module->script_files().maps) {
            for (const auto& scene : module->get_scenes_for_map(map.name)) {
                const std::string file = "SCRIPT/" + map.name + "/" + scene;
                const size_t found = richness(*module->get_ssa(file));
                if (found > entities) {
                    entities = found;
                    map_name = map.name;
                    path = file;
                }
            }
        }
        if (path.empty()) throw std::runtime_error("the demo has no scene");
        type = path.substr(path.size() - 3);
        pugi::xml_document document;
        text = lanternox_files::ssa_xml::prettify(lanternox_files::ssa_to_xml(*module->get_ssa(path), document));
    }

    std::shared_ptr<ScriptModule> module;
    std::unique_ptr<lanternox::ItemTree> tree;
    std::string map_name;
    std::string path;
    std::string type;
    std::string text;
    size_t entities = 0;
};

void BM_ImportRichestScene(benchmark::State& state) {
    static RichestScene* scene = nullptr;
    try {
        if (scene == nullptr) scene = new RichestScene();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document document;
        if (!document.load_buffer(scene->text.data(), scene->text.size(), pugi::parse_default, pugi::encoding_utf8)) {
            state.SkipWithError("the exported scene does not parse");
            return;
        }
        // The exported scene repairs nothing, so no warning box runs.
        if (scene->module->import_from_xml(scene->map_name, scene->type, scene->path, document.document_element())) {
            state.SkipWithError("the exported scene needed repairs");
            return;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(millis.begin(), millis.end());
    if (!millis.empty()) {
        state.counters["median_ms"] = millis[millis.size() / 2];
        state.counters["worst_ms"] = millis.back();
    }
    state.counters["entities"] = static_cast<double>(scene->entities);
    state.counters["xml_bytes"] = static_cast<double>(scene->text.size());
    state.SetLabel(scene->path);
}
BENCHMARK(BM_ImportRichestScene)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
