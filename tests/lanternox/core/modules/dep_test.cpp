/*
 * Checks how dependency lists are ordered: dep_layers groups module names so each appears in a
 * later layer than everything it depends on, and dep returns the same names flattened layer by
 * layer. The cases cover the builtin modules, small graphs with unknown or repeated dependencies,
 * and cycles, which must raise DependencyCycleError naming only the modules left unplaced.
 */
#include "lanternox/core/modules/dep.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/app/builtin_modules.h"

namespace lanternox {
namespace {

using Layers = std::vector<std::vector<std::string>>;

// Starts from the rom class and then adds each builtin class; operator[] means a later entry with
// the same name replaces an earlier one.
std::map<std::string, std::vector<std::string>> builtin_dependencies() {
    std::map<std::string, std::vector<std::string>> dependencies{{"rom", builtin_rom_module_class().depends_on}};
    for (const auto& module_class : builtin_module_classes()) dependencies[module_class.name] = module_class.depends_on;
    return dependencies;
}

TEST(DepTest, BuiltinModulesFallIntoFourLayers) {
    const Layers expected = {
        {"bgp", "dungeon", "gfxcrunch", "misc_graphics", "moves_items", "music", "patch", "portrait", "rom", "strings",
         "symbols", "tiled_img"},
        {"dungeon_graphics", "map_bg", "sprite"},
        {"monster", "script", "spritecollab"},
        {"lists"},
    };
    // Names inside each expected layer are in alphabetical order.
    EXPECT_EQ(dep_layers(builtin_dependencies()), expected);

    std::vector<std::string> flat;
    for (const auto& layer : expected) flat.insert(flat.end(), layer.begin(), layer.end());
    EXPECT_EQ(dep(builtin_dependencies()), flat);
}

TEST(DepTest, ResolvesSmallGraphs) {
    struct Case {
        const char* what;
        std::map<std::string, std::vector<std::string>> dependencies;
        Layers layers;
    };
    // A module's layer follows its longest dependency path: in the chain case c depends on both a
    // and b, but since b needs a, c lands in layer 2 rather than 1.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"an unknown dependency lands in the first layer, its module still loads",
         {{"a", {"ghost"}}, {"b", {}}},
         {{"b", "ghost"}, {"a"}}},
        {"a dependency declared twice counts once", {{"a", {"b", "b"}}, {"b", {}}}, {{"b"}, {"a"}}},
        {"a diamond",
         {{"top", {"l", "r"}}, {"l", {"base"}}, {"r", {"base"}}, {"base", {}}},
         {{"base"}, {"l", "r"}, {"top"}}},
        {"a chain waits for its longest path", {{"c", {"b", "a"}}, {"b", {"a"}}, {"a", {}}}, {{"a"}, {"b"}, {"c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dep_layers(c.dependencies), c.layers);
    }
}

TEST(DepTest, CycleEndsWithAnErrorNamingItsModules) {
    const std::vector<std::map<std::string, std::vector<std::string>>> cycles = {
        {{"a", {"a"}}},
        {{"a", {"b"}}, {"b", {"a"}}, {"c", {}}},
        {{"free", {}}, {"x", {"y"}}, {"y", {"z"}}, {"z", {"x"}}, {"after", {"x"}}},
    };
    for (const auto& dependencies : cycles) {
        try {
            dep(dependencies);
            ADD_FAILURE() << "no error for a cycle";
        } catch (const DependencyCycleError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("cycle"), std::string::npos) << message;
            for (const auto& [name, depends_on] : dependencies) {
                // Only the modules that could not be placed are named.
                if (name != "free" && name != "c") {
                    EXPECT_NE(message.find(name), std::string::npos) << message;
                }
            }
            EXPECT_EQ(message.find("free"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace lanternox
