/*
 * Checks the built-in module registry. The first test compares the classes it returns with a fixed
 * table of names, class names, sort orders and dependencies, and checks that every dependency is
 * itself registered. The second calls each class's load and factory against a project with no ROM:
 * modules that open game files while being built must throw, and the rest must point back to the
 * project, report the registered name, class name and order, add no tree items and decline every
 * open request and the debugging query.
 */
#include "lanternox/app/builtin_modules.h"

#include <glibmm/init.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"

namespace lanternox {
namespace {

// One row of the registry table; depends_on is compared in order, so the order listed here is part
// of what is checked.
struct Expected {
    const char* name;
    const char* class_name;
    int sort_order;
    std::vector<std::string> depends_on;
};

// Every built-in module but the ROM module, which the registry adds itself.
const std::vector<Expected> EXPECTED = {
    {"patch", "PatchModule", 10, {}},
    {"lists", "ListsModule", 20, {"monster", "map_bg"}},
    {"strings", "StringsModule", 30, {}},
    {"script", "ScriptModule", 50, {"map_bg"}},
    {"monster", "MonsterModule", 70, {"portrait", "sprite"}},
    {"moves_items", "MovesItemsModule", 75, {}},
    {"map_bg", "MapBgModule", 120, {"tiled_img"}},
    {"sprite", "SpriteModule", 130, {"gfxcrunch"}},
    {"bgp", "BgpModule", 150, {}},
    {"dungeon", "DungeonModule", 210, {}},
    {"dungeon_graphics", "DungeonGraphicsModule", 220, {"tiled_img"}},
    {"misc_graphics", "MiscGraphicsModule", 800, {}},
    {"symbols", "SymbolsModule", 850, {}},
    {"music", "MusicModule", 900, {}},
    {"tiled_img", "TiledImgModule", 0, {}},
    {"gfxcrunch", "GfxcrunchModule", 0, {}},
    {"portrait", "PortraitModule", 0, {}},
    {"spritecollab", "SpritecollabModule", 0, {"sprite", "portrait"}},
};

// Linear lookup by module name; nullptr when no class has it, which both the presence and the
// dependency checks rely on.
const ModuleClass* find(const std::vector<ModuleClass>& classes, const std::string& name) {
    auto it = std::find_if(classes.begin(), classes.end(), [&](const ModuleClass& c) { return c.name == name; });
    return it == classes.end() ? nullptr : &*it;
}

TEST(BuiltinModulesTest, ListsEveryModuleWithItsClassOrderAndDependencies) {
    auto classes = builtin_module_classes();
    // With the size check, finding each expected name means the registry holds exactly these
    // modules and no others.
    ASSERT_EQ(classes.size(), EXPECTED.size());
    for (const auto& expected : EXPECTED) {
        SCOPED_TRACE(expected.name);
        const ModuleClass* module_class = find(classes, expected.name);
        ASSERT_NE(module_class, nullptr);
        EXPECT_EQ(module_class->class_name, expected.class_name);
        EXPECT_EQ(module_class->sort_order, expected.sort_order);
        EXPECT_EQ(module_class->depends_on, expected.depends_on);
        EXPECT_TRUE(module_class->load);
        EXPECT_TRUE(module_class->factory);
        // Every dependency is a built-in module.
        for (const auto& dependency : module_class->depends_on) EXPECT_NE(find(classes, dependency), nullptr);
    }
}

TEST(BuiltinModulesTest, EachClassBuildsAnInstanceThatAddsNothingAndAnswersNothing) {
    // Modules whose editor is built; their tree entries need a loaded ROM, so only the other
    // modules' trees are checked.
    const std::set<std::string> EDITORS_BUILT = {"bgp", "dungeon", "dungeon_graphics", "lists", "map_bg", "moves_items", "music",
                                                 "patch", "sprite", "strings", "symbols"};
    // Modules that open their game files when they are built, as the ROM loads; without a ROM
    // building them fails, which fails the load.
    const std::set<std::string> OPEN_FILES_WHEN_BUILT = {"lists", "misc_graphics", "monster", "portrait", "script"};
    // Glib must be initialised before gtkmm's internals, which the item store's column types need.
    Glib::init();
    // The item store needs gtkmm's types, not a display.
    Gtk::Main::init_gtkmm_internals();
    // A project that never loads its ROM, so modules that read game files while being built fail.
    RomProject project("unused.nds", nullptr);
    ItemTree tree;
    // Gives load_tree_items a root to add under; any child added shows up in the empty check
    // below.
    tree.set_root({.name = "unused.nds"});
    // One request of each listed type with plausible arguments; every module must decline each.
    const std::vector<OpenRequest> requests = {
        {REQUEST_TYPE_SCENE, "D01P11A"},
        {REQUEST_TYPE_SCENE_SSE, "D01P11A"},
        {REQUEST_TYPE_SCENE_SSA, ItemData::pair("D01P11A", "m01a0101.ssa")},
        {REQUEST_TYPE_SCENE_SSS, ItemData::pair("D01P11A", "m01a0101.sss")},
        {REQUEST_TYPE_MAP_BG, 0},
        {REQUEST_TYPE_DUNGEONS},
        {REQUEST_TYPE_DUNGEON_FIXED_FLOOR, 1},
        {REQUEST_TYPE_DUNGEON_FLOOR, ItemData::pair(1, 2)},
        {REQUEST_TYPE_DUNGEON_FIXED_FLOOR_ENTITY, 3},
        {REQUEST_TYPE_DUNGEON_TILESET, 4},
        {REQUEST_TYPE_DUNGEON_MUSIC},
    };

    for (const auto& module_class : builtin_module_classes()) {
        SCOPED_TRACE(module_class.name);
        EXPECT_NO_THROW(module_class.load());
        if (OPEN_FILES_WHEN_BUILT.contains(module_class.name)) {
            // The throw is the expected result for these modules, so nothing else is checked for
            // them.
            EXPECT_ANY_THROW(module_class.factory(project));
            continue;
        }
        std::unique_ptr<AbstractModule> module = module_class.factory(project);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(&module->get_project(), &project);
        EXPECT_EQ(module->module_name(), module_class.name);
        EXPECT_EQ(module->module_class_name(), module_class.class_name);
        EXPECT_EQ(module->module_sort_order(), module_class.sort_order);

        // Modules whose editor is built list what the ROM holds, which this project has not
        // loaded; their own tests cover their entries.
        if (!EDITORS_BUILT.contains(module_class.name)) {
            module->load_tree_items(tree);
            EXPECT_TRUE(tree.root()->children().empty());
        }
        // The request type is printed so a failure names the request a module accepted.
        for (const auto& request : requests) EXPECT_FALSE(module->handle_request(request)) << request.type;
        EXPECT_FALSE(module->collect_debugging_info(OpenView{}));
    }
}

}  // namespace
}  // namespace lanternox
