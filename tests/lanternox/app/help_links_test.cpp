/*
 * Checks how help links are named. help_page_name builds a page name from a module class and a
 * view class, and for status pages also from the status title, which picks a subpage. class_slug
 * turns CamelCase into lowercase words joined by hyphens, module_slug also drops "-module", and
 * help_url joins a base address, a fixed wiki path and the page name.
 */
#include "lanternox/app/controller/help_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lanternox {
namespace {

// status_title is only set for status pages; other views are named from their class alone.
struct PageCase {
    const char* module_class;
    const char* view_class;
    std::optional<std::string> status_title;
    const char* page;
};

// Example from the table: MapBgModule with LxMapBgBgPage gives lanternox--map-bg--bg, while
// ListsModule with the same page keeps lx-map-bg-bg, since only a view class of its own module
// loses the module's name.
TEST(HelpLinks, PageNamesFromModuleAndViewClasses) {
    const PageCase cases[] = {
        {"MapBgModule", "LxStatusPage", "Map Backgrounds", "lanternox--map-bg--folder"},
        {"MapBgModule", "LxMapBgBgPage", std::nullopt, "lanternox--map-bg--bg"},
        {"DungeonModule", "LxStatusPage", "Dojo Dungeons", "lanternox--dungeon--dojos"},
        {"DungeonModule", "LxStatusPage", "Beach Cave", "lanternox--dungeon--group"},
        {"MovesItemsModule", "LxStatusPage", "Items", "lanternox--moves-items--main-items"},
        {"MovesItemsModule", "LxStatusPage", "Moves", "lanternox--moves-items--main-moves"},
        {"MovesItemsModule", "LxStatusPage", "Item Lists", "lanternox--moves-items--main"},
        {"ScriptModule", "LxStatusPage", "S00P01A", "lanternox--script--folder"},
        {"RomModule", "LxStatusPage", "demo.nds", "lanternox--rom--main"},
        // Older controllers and pages lose their suffixes; a view class of another module keeps
        // its full slug apart from the suffixes.
        {"MonsterModule", "MonsterController", std::nullopt, "lanternox--monster--monster"},
        {"ScriptModule", "LxScriptSsaPage", std::nullopt, "lanternox--script--ssa"},
        {"ListsModule", "LxMapBgBgPage", std::nullopt, "lanternox--lists--lx-map-bg-bg"},
        {"RomModule", "LxRomMainPage", std::nullopt, "lanternox--rom--main"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(help_page_name(c.module_class, c.view_class, c.status_title), c.page)
            << c.module_class << " / " << c.view_class;
    }
}

TEST(HelpLinks, ClassSlugs) {
    // Each uppercase letter after the first starts a new hyphenated lowercase word, so "ABC" gives
    // a-b-c; digits and underscores stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"MapBgModule", "map-bg-module"},
        {"lowerCase", "lower-case"},
        {"ABC", "a-b-c"},
        {"", ""},
        {"Dungeon_Graphics2", "dungeon_-graphics2"},
    };
    for (const auto& [name, slug] : cases) EXPECT_EQ(class_slug(name), slug) << name;
    // "-module" goes wherever it appears, not only at the end.
    EXPECT_EQ(module_slug("ModuleModule"), "module");
    EXPECT_EQ(module_slug("DungeonGraphicsModule"), "dungeon-graphics");
}

TEST(HelpLinks, UrlJoinsBasePathAndPage) {
    // The base ends in a slash, and the result has a single slash before index.php.
    EXPECT_EQ(help_url("lanternox", "https://example.org/wiki/"),
              "https://example.org/wiki/index.php/Lanternox:UI-Link/lanternox");
    const std::string page = "/index.php/Lanternox:UI-Link/lanternox--map-bg--folder";
    // The one-argument form joins the page to HELP_BASE_URL.
    EXPECT_EQ(help_url("lanternox--map-bg--folder"), HELP_BASE_URL + page);
}

}  // namespace
}  // namespace lanternox
