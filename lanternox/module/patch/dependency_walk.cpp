/*
 * Finds which unapplied patches must be applied, and in what order, before a given patch.
 * patch_graph() puts a Patcher behind two functions, and collect_dependencies() walks that graph
 * depth-first from the patch, skipping applied ones, failing on an unknown dependency or a circle,
 * and returning the rest.
 */
#include "lanternox/module/patch/dependency_walk.h"

#include <algorithm>
#include <utility>

#include "lanternox_files/core/i18n.h"
#include "lanternox_files/patch/patch_errors.h"
#include "lanternox_files/patch/patch_handler.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/patch/unknown_patch_error.h"

namespace lanternox::patch {

using lanternox_files::_;
using lanternox_files::f;

// Both functions capture the patcher by reference, so the graph must not outlive it; a handler
// that is not a DependantPatch counts as needing nothing.
PatchGraph patch_graph(const lanternox_files::Patcher& patcher) {
    return {.depends_on =
                [&patcher](const std::string& name) {
                    auto handler = patcher.get(name);
                    if (const auto* dependant = dynamic_cast<const lanternox_files::DependantPatch*>(handler.get())) {
                        return dependant->depends_on();
                    }
                    return std::vector<std::string>{};
                },
            .is_applied = [&patcher](const std::string& name) { return patcher.is_applied(name); }};
}

std::vector<std::string> collect_dependencies(const std::string& name, const PatchGraph& graph) {
    // Each name on the stack carries the way it was reached, so a patch that comes back on its
    // own way is a circle instead of a walk without end.
    struct Pending {
        std::string name;
        std::vector<std::string> way;
    };
    // The start is the first step of every way, so a patch needing it again is reported as a
    // circle and the start never enters the result.
    std::vector<Pending> stack = {{name, {name}}};
    std::vector<std::string> collected;
    while (!stack.empty()) {
        Pending current = std::move(stack.back());
        stack.pop_back();
        for (const std::string& needed : graph.depends_on(current.name)) {
            bool applied = false;
            try {
                applied = graph.is_applied(needed);
            } catch (const lanternox_files::UnknownPatchError&) {
                // A dependency the patcher does not know is reported by its name together with the
                // patch asked for.
                throw lanternox_files::PatchDependencyError(
                    f(_("The patch '{patch_name}' needs to be applied before you can apply '{name}'. This patch could "
                        "not be found."),
                      fmt::arg("patch_name", needed), fmt::arg("name", name)));
            }
            if (applied) continue;
            if (std::find(current.way.begin(), current.way.end(), needed) != current.way.end()) {
                // The circle runs from where needed first appears on the way: way A, B, C needing
                // B gives 'B' -> 'C' -> 'B'.
                std::string circle;
                auto from = std::find(current.way.begin(), current.way.end(), needed);
                for (auto it = from; it != current.way.end(); ++it) circle += "'" + *it + "' -> ";
                circle += "'" + needed + "'";
                throw lanternox_files::PatchDependencyError(
                    f(_("The patches needed by '{name}' need each other: {circle}. None of them can be applied first."),
                      fmt::arg("name", name), fmt::arg("circle", circle)));
            }
            // A patch reached again is moved to the end instead of being listed twice.
            collected.erase(std::remove(collected.begin(), collected.end(), needed), collected.end());
            collected.push_back(needed);
            std::vector<std::string> way = current.way;
            way.push_back(needed);
            stack.push_back({needed, std::move(way)});
        }
    }
    // Reversed so needed patches come first: A needing B and B needing C collects B, C and returns
    // C, B.
    std::reverse(collected.begin(), collected.end());
    return collected;
}

}  // namespace lanternox::patch
