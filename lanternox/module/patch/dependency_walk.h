#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lanternox_files {
class Patcher;
}

namespace lanternox::patch {

// What the walk asks about a patch: the names it needs in order, and whether it is applied.
// `is_applied` throws UnknownPatchError for a name no patch has.
struct PatchGraph {
    std::function<std::vector<std::string>(const std::string& name)> depends_on;
    std::function<bool(const std::string& name)> is_applied;
};

// The graph of the patch engine's patches.
PatchGraph patch_graph(const lanternox_files::Patcher& patcher);

// The patches that must be applied before `name`, in the order to apply them: every unapplied
// patch it needs, directly or through other unapplied ones, each after all patches it needs. An
// applied patch ends the walk along its branch. PatchDependencyError for a needed patch that
// does not exist, and for patches that need each other (naming the circle).
std::vector<std::string> collect_dependencies(const std::string& name, const PatchGraph& graph);

}  // namespace lanternox::patch
