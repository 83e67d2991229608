/*
 * Tests `collect_dependencies`, which walks a `PatchGraph` from a selected patch and returns the
 * patches that must be applied first, and tests the text produced by `format_patch_issues`. The
 * graph is two callbacks: `depends_on` lists what a patch needs and `is_applied` reports its
 * state. `FakeGraph` serves made-up nodes and records each name the walk expands, so a test can
 * show that applied branches are never looked into. The last walk test builds the same query on
 * the real patcher of the demo ROM.
 */
#include "lanternox/module/patch/dependency_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/module/patch/widget/asm_page.h"
#include "lanternox_files/patch/patch_errors.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/patch/unknown_patch_error.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "nds/rom.h"

namespace lanternox::patch {
namespace {

using Names = std::vector<std::string>;

// One made-up patch, with the names it needs and whether it counts as applied.
struct Node {
    Names needs;
    bool applied = false;
};

// A graph of made-up patches that records which patches the walk looked into.
struct FakeGraph {
    std::map<std::string, Node> nodes;
    // Each name that `depends_on` was asked for, which is how a test sees which nodes the walk
    // expanded.
    std::set<std::string> expanded;

    PatchGraph graph() {
        // The callbacks capture `this`, so the `FakeGraph` must outlive the walk. Each test calls
        // the walk synchronously on a local, which meets that.
        return {.depends_on =
                    [this](const std::string& name) {
                        expanded.insert(name);
                        return nodes.at(name).needs;
                    },
                .is_applied =
                    [this](const std::string& name) {
                        auto found = nodes.find(name);
                        // An unknown name throws `UnknownPatchError`. The missing-patch case
                        // expects the walk to report this as a `PatchDependencyError` that names
                        // both patches.
                        if (found == nodes.end()) throw lanternox_files::UnknownPatchError("no " + name);
                        return found->second.applied;
                    }};
    }
};

TEST(DependencyWalk, OrdersEveryUnappliedPatchAfterThoseItNeeds) {
    struct Case {
        const char* what;
        std::map<std::string, Node> nodes;
        Names expected;
        std::set<std::string> never_expanded;
    };
    // The selected patch "A" never appears in the result. In the diamond, D appears once and comes
    // before both B and C, which need it.
    const std::vector<Case> cases = {
        {"nothing needed", {{"A", {}}}, {}, {}},
        // A needs B and C, both need D: D comes before both.
        {"diamond", {{"A", {{"B", "C"}}}, {"B", {{"D"}}}, {"C", {{"D"}}}, {"D", {}}}, {"D", "C", "B"}, {}},
        // An applied patch is not looked into: what it needs (even a missing patch) is not asked.
        {"applied branch", {{"A", {{"B", "C"}}}, {"B", {{"Missing"}, true}}, {"C", {}}}, {"C"}, {"B"}},
        {"long chain", {{"A", {{"B"}}}, {"B", {{"C"}}}, {"C", {{"D"}}}, {"D", {}}}, {"D", "C", "B"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh graph for each case, so `expanded` starts empty.
        FakeGraph fake{c.nodes, {}};
        EXPECT_EQ(collect_dependencies("A", fake.graph()), c.expected);
        for (const std::string& name : c.never_expanded) EXPECT_FALSE(fake.expanded.contains(name)) << name;
    }
}

TEST(DependencyWalk, MissingPatchesAndCirclesFailNamingThem) {
    struct Case {
        const char* what;
        std::map<std::string, Node> nodes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing",
         {{"A", {{"B"}}}, {"B", {{"Gone"}}}},
         "The patch 'Gone' needs to be applied before you can apply 'A'. This patch could not be found."},
        {"circle below", {{"A", {{"B"}}}, {"B", {{"C"}}}, {"C", {{"B"}}}}, "'B' -> 'C' -> 'B'"},
        {"circle through the selected patch", {{"A", {{"B"}}}, {"B", {{"A"}}}}, "'A' -> 'B' -> 'A'"},
        {"needs itself", {{"A", {{"A"}}}}, "'A' -> 'A'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGraph fake{c.nodes, {}};
        try {
            collect_dependencies("A", fake.graph());
            // Reached only if no exception was thrown. An exception of another type escapes the
            // loop and fails the test on its own.
            ADD_FAILURE() << "walked through";
        } catch (const lanternox_files::PatchDependencyError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(DependencyWalk, TheEngineGraphOfTheDemoGivesTheDiamond) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    lanternox_files::Patcher patcher(rom, lanternox_files::get_orvik_config_for_rom(rom));
    // The demo's DemoQuestLog is wired like the fake diamond, and its result comes out in the same
    // D, C, B order.
    EXPECT_EQ(collect_dependencies("DemoQuestLog", patch_graph(patcher)),
              (Names{"DemoBaseRoutines", "DemoCameraShake", "DemoTextFilter"}));
    // The demo's one applied patch needs nothing.
    EXPECT_EQ(collect_dependencies("DemoFastText", patch_graph(patcher)), Names{});
}

// Each patch gets a heading and one ">> " line per issue, followed by two blank lines. A file with
// no line number is written without ":line". `expected_removal` {2, 1} is joined as "2.1" on its
// own "! " line. A non-empty source line is added, indented, under its issue, and an empty one
// adds nothing.
TEST(PatchIssueText, WarningsArePrefixedLineByLineAndDeprecationsNameTheVersion) {
    const PatchIssues issues = {
        {"Late",
         {{.kind = "DeprecatedToBeRemovedWarning",
           .message = "The patch 'Late' is deprecated.",
           .file = "late.vornpatch",
           .source_line = "",
           .expected_removal = std::vector<int>{2, 1}}}},
        {"Noisy", {{.kind = "AssemblerWarning", .message = "check this", .file = "a.s", .line = 2,
                    .source_line = ".warning \"check this\""}}},
    };
    EXPECT_EQ(format_patch_issues(issues),
              "Warnings generated while processing Late:\n"
              ">> late.vornpatch: DeprecatedToBeRemovedWarning: The patch 'Late' is deprecated.\n"
              ">> ! This will break in Lanternox Files 2.1\n"
              "\n"
              "\n"
              "Warnings generated while processing Noisy:\n"
              ">> a.s:2: AssemblerWarning: check this\n"
              ">>   .warning \"check this\"\n"
              "\n"
              "\n");
}

}  // namespace
}  // namespace lanternox::patch
