/*
 * Orders module names by their dependencies in passes: each pass gathers the names whose
 * dependencies are all placed, plus dependencies nobody declared, removes them from the rest and
 * repeats until nothing is left.
 */
#include "lanternox/core/modules/dep.h"

#include <set>

namespace lanternox {

// Example: {a: [b], b: [], c: [a, x]} gives [[b, x], [a], [c]]. Here x lands in the first layer
// because it is not a key, and it is added only once because every set loses it afterwards.
std::vector<std::vector<std::string>> dep_layers(const std::map<std::string, std::vector<std::string>>& dependencies) {
    std::map<std::string, std::set<std::string>> remaining;
    for (const auto& [name, depends_on] : dependencies) remaining[name].insert(depends_on.begin(), depends_on.end());

    std::vector<std::vector<std::string>> layers;
    while (!remaining.empty()) {
        std::set<std::string> layer;
        for (const auto& [name, depends_on] : remaining) {
            if (depends_on.empty()) layer.insert(name);
            for (const auto& dependency : depends_on) {
                if (!remaining.contains(dependency)) layer.insert(dependency);
            }
        }
        if (layer.empty()) {
            // Every name left waits for another one left: a cycle. Repeating the pass would change nothing.
            std::string names;
            for (const auto& [name, depends_on] : remaining) names += (names.empty() ? "" : ", ") + name;
            throw DependencyCycleError("The dependencies of these modules form a cycle: " + names + ".");
        }
        // Names that were already empty were placed in this pass and drop out. The others lose the
        // placed names, and any left with none join the next layer.
        std::map<std::string, std::set<std::string>> next;
        for (auto& [name, depends_on] : remaining) {
            if (depends_on.empty()) continue;
            for (const auto& done : layer) depends_on.erase(done);
            next.emplace(name, std::move(depends_on));
        }
        remaining = std::move(next);
        layers.emplace_back(layer.begin(), layer.end());
    }
    return layers;
}

std::vector<std::string> dep(const std::map<std::string, std::vector<std::string>>& dependencies) {
    std::vector<std::string> order;
    for (auto& layer : dep_layers(dependencies)) order.insert(order.end(), layer.begin(), layer.end());
    return order;
}

}  // namespace lanternox
