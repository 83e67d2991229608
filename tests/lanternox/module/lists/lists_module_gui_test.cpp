/*
 * Checks how the lists module lays out its entries in the item tree, which open requests it
 * answers, and how marking the misc settings as modified shows in the tree. Each test runs on the
 * fixture's demo ROM project, whose tree already holds the module's entries. The expected children
 * come from a table kept in display order.
 */
#include "lanternox/module/lists/module.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox/core/types/open_request.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/lists/widget/misc_settings_page.h"
#include "lists_fixture.h"

namespace lanternox {
namespace {

using lists::LxListsMiscSettingsPage;

// Expected look of one child entry: its label, its icon name and the name of the view class that
// builds its page.
struct Row {
    const char* label;
    const char* icon;
    const char* view_class;
};

// The children of "Lists", all of them, in their order.
const std::vector<Row> LIST_ROWS = {
    {"Actors", "lanternox-e-actor-symbolic", "ActorListController"},
    {"Starters", "lanternox-e-monster-symbolic", "StartersListController"},
    {"Objects", "lanternox-e-object-symbolic", "ObjectListController"},
    {"Recruitment List", "lanternox-e-monster-symbolic", "RecruitmentListController"},
    {"World Map Markers", "lanternox-e-worldmap-symbolic", "LxListsWorldMapPage"},
    {"Rank List", "lanternox-view-list-symbolic", "LxListsRankListPage"},
    {"Menu List", "lanternox-view-list-symbolic", "LxListsMenuListPage"},
    {"Dungeon Interruptions", "lanternox-view-list-symbolic", "LxListsDungeonInterruptPage"},
    {"Animations", "lanternox-view-list-symbolic", "LxListsAnimationsPage"},
    {"Dungeon Music", "lanternox-e-music-symbolic", "LxListsDungeonMusicPage"},
    {"Guest Pokémon", "lanternox-e-monster-symbolic", "GuestPokemonController"},
    {"Special Episode PCs", "lanternox-e-monster-symbolic", "SpecialPcsController"},
    {"Tactics", "lanternox-view-list-symbolic", "LxListsTacticsPage"},
    {"IQ", "lanternox-view-list-symbolic", "LxListsIqPage"},
    {"Misc. Settings", "lanternox-view-list-symbolic", "LxListsMiscSettingsPage"},
};

using ListsModuleTest = test::ListsTest;

// The folder itself is a status page with fixed texts. Each child must match a table row in icon,
// view class and module, and must have zero item data.
TEST_F(ListsModuleTest, TheListsFolderHoldsItsPagesInTheirOrder) {
    const ItemTreeEntry folder = lists_row().entry();
    EXPECT_EQ(folder.name, "Lists");
    EXPECT_EQ(folder.icon, "lanternox-view-list-symbolic");
    ASSERT_NE(folder.view_class, nullptr);
    EXPECT_EQ(folder.view_class->name(), "LxStatusPage");
    auto status = folder.item_data.record<LxStatusPageData>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->icon_name, "lanternox-illust-bboard");
    EXPECT_EQ(status->title, "Lists");
    EXPECT_EQ(status->description, "This section lets you edit various lists of the game.");

    size_t next = 0;  // every child stands after the previous one in the table
    std::vector<std::string> present;
    for (const ItemTreeEntryRef& row : lists_row().children()) {
        const ItemTreeEntry entry = row.entry();
        // The search starts after the last matched row, so children can only move forward in the
        // table. For example, with Actors then Objects, Actors matches row 0, Objects is found at
        // row 2 and Starters is skipped, which the count check after the loop then reports.
        size_t at = next;
        while (at < LIST_ROWS.size() && entry.name != LIST_ROWS[at].label) ++at;
        ASSERT_LT(at, LIST_ROWS.size()) << entry.name << " is unknown or out of order";
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.icon, LIST_ROWS[at].icon);
        ASSERT_NE(entry.view_class, nullptr);
        EXPECT_EQ(entry.view_class->name(), LIST_ROWS[at].view_class);
        EXPECT_EQ(entry.module, module.get());
        EXPECT_EQ(entry.item_data, ItemData(0));
        EXPECT_EQ(label(row), entry.name);
        present.push_back(entry.name);
        next = at + 1;
    }
    EXPECT_EQ(present.size(), LIST_ROWS.size()) << "every page has its entry";
    // Building the tree alone must not mark the project as modified.
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(ListsModuleTest, OnlyDungeonMusicRequestsAreAnsweredWithTheirEntry) {
    std::optional<ItemTreeEntryRef> music;
    for (const auto& row : lists_row().children()) {
        if (row.entry().name == "Dungeon Music") music = row;
    }
    // Both an empty identifier and 3 must yield the same Dungeon Music entry, so the identifier
    // does not pick the answer. If that entry is absent, no answer is expected for either.
    for (const ItemData& identifier : {ItemData(), ItemData(3)}) {
        const auto answer = module->handle_request(OpenRequest(REQUEST_TYPE_DUNGEON_MUSIC, identifier));
        ASSERT_EQ(answer.has_value(), music.has_value());
        if (music) {
            EXPECT_TRUE(*answer == *music);
        }
    }
    // Requests of these other types get no answer from this module.
    for (std::string_view type : {REQUEST_TYPE_MAP_BG, REQUEST_TYPE_DUNGEON_TILESET, REQUEST_TYPE_DUNGEONS}) {
        EXPECT_FALSE(module->handle_request(OpenRequest(type, 0)).has_value()) << type;
    }
}

TEST_F(ListsModuleTest, MarkingTheMiscSettingsMarksItsEntryAndTheFolderOnly) {
    auto& shown = show_page<LxListsMiscSettingsPage>("Misc. Settings");
    // The shown misc settings page gives no debugging info.
    EXPECT_FALSE(module->collect_debugging_info(OpenView(static_cast<Gtk::Widget*>(&shown))).has_value());

    // After marking, only the Misc. Settings row and its Lists folder carry a leading '*'; the
    // sibling rows keep their plain names.
    module->mark_misc_settings_as_modified();
    EXPECT_EQ(label(child_row("Misc. Settings")), "*Misc. Settings");
    EXPECT_EQ(label(lists_row()), "*Lists");
    for (const auto& row : lists_row().children()) {
        if (row.entry().name != "Misc. Settings") {
            EXPECT_EQ(label(row), row.entry().name);
        }
    }
    // Top-level rows other than Lists must stay unmarked, so the mark climbs only as far as the
    // module's own folder.
    for (const auto& row : tree->root()->children()) {
        if (!(row == lists_row())) {
            EXPECT_NE(label(row).front(), '*') << label(row);
        }
    }
}

}  // namespace
}  // namespace lanternox
