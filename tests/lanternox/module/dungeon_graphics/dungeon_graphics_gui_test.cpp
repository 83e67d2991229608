/*
 * Tests the dungeon graphics module on a demo project: the layout of its item tree, how it routes
 * open requests, its accessors into the dungeon container, how modification marks spread, and the
 * tileset properties table on its main page. The fixture reaches the tree through the root row. It
 * copies overlay 10's bytes so a test can compare them before and after an edit, and it finds the
 * TilesetProperties block so a test can locate a single record's byte. Table edits are driven by
 * emitting the cell renderers' GTK signals directly.
 */
#include "lanternox/module/dungeon_graphics/module.h"

#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/dungeon_graphics/widget/dungeon_bg_page.h"
#include "lanternox/module/dungeon_graphics/widget/main_page.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/img_trp.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using dungeon_graphics::DungeonGraphicsModule;
using dungeon_graphics::LxDungeonGraphicsMainPage;
using lanternox_files::ImgType;

class DungeonGraphicsTest : public test::DemoProjectTest<DungeonGraphicsModule> {
protected:
    DungeonGraphicsTest() : DemoProjectTest("dungeon_graphics") {}

    ItemTreeEntryRef root_row() const { return top_row("Dungeon Graphics"); }

    LxDungeonGraphicsMainPage& show_main_page() { return show_page<LxDungeonGraphicsMainPage>(root_row(), 900, 500); }

    // Returned by value, so each call is a separate snapshot that can be compared with a later
    // one.
    std::vector<uint8_t> overlay10() { return project->get_binary(BinaryName::OVERLAY_10); }
    // Its offset is where the tileset property records start inside overlay 10.
    const lanternox_files::Pmd2BinaryBlock& properties_block() {
        return project->load_rom_data()->bin_sections.overlay10().blocks.get("TilesetProperties");
    }
};

// Background rows are named from 170 up, after the 170 tilesets, but their item_data is their
// position among the backgrounds. For example, backgrounds[28] is "Background 198" with item_data
// 28. Traps and Items carry their ImgType value as item_data.
TEST_F(DungeonGraphicsTest, TreeListsTilesetsBackgroundsIconsAndTheColourMap) {
    const auto children = root_row().children();
    ASSERT_EQ(children.size(), 5u);
    const char* names[] = {"Tilesets", "Backgrounds", "Traps", "Items", "Color Map"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(children[i].entry().name, names[i]);
    EXPECT_EQ(root_row().entry().view_class->name(), "LxDungeonGraphicsMainPage");

    const auto tilesets = children[0].children();
    const auto backgrounds = children[1].children();
    ASSERT_EQ(tilesets.size(), 170u);
    ASSERT_EQ(backgrounds.size(), 29u);
    EXPECT_EQ(tilesets[169].entry().name, "Tileset 169");
    EXPECT_EQ(tilesets[169].entry().item_data, ItemData(169));
    EXPECT_EQ(backgrounds[0].entry().name, "Background 170");
    EXPECT_EQ(backgrounds[28].entry().name, "Background 198");
    EXPECT_EQ(backgrounds[28].entry().item_data, ItemData(28));
    EXPECT_EQ(children[2].entry().item_data, ItemData(static_cast<int>(ImgType::TRP)));
    EXPECT_EQ(children[3].entry().item_data, ItemData(static_cast<int>(ImgType::ITM)));
    ASSERT_EQ(module->entries().size(), 202u);

    // A background's page edits the container's members of that background.
    auto view = backgrounds[1].entry().view_class->create_widget(*module, backgrounds[1].entry().item_data);
    auto* bg_page = dynamic_cast<dungeon_graphics::LxDungeonGraphicsDungeonBgPage*>(view.get());
    ASSERT_NE(bg_page, nullptr);
    EXPECT_EQ(bg_page->menu_dbg(), module->get_bg_dbg(1));
}

// A "dungeon_tileset" request with an integer id selects a tileset for ids 0–169 and a background
// for 170–198. Any other id, a string id or another request type selects nothing.
TEST_F(DungeonGraphicsTest, TilesetRequestsSelectTheirEntryAndNothingElse) {
    struct Case {
        std::string type;
        ItemData id;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"dungeon_tileset", 171, "Background 171"},
        {"dungeon_tileset", 5, "Tileset 5"},
        {"dungeon_tileset", 198, "Background 198"},
        {"dungeon_tileset", 199, std::nullopt},  // "Traps" follows the backgrounds in the list
        {"dungeon_tileset", 500, std::nullopt},
        {"dungeon_tileset", -1, std::nullopt},
        {"dungeon_tileset", "5", std::nullopt},
        {"dungeon_music", 5, std::nullopt},
    };
    for (const Case& c : cases) {
        auto answer = module->handle_request(OpenRequest(c.type, c.id));
        // Printing the type and id names the failing case, and ASSERT stops the test at the first
        // mismatch.
        ASSERT_EQ(answer.has_value(), c.expected.has_value()) << c.type << " " << c.id.to_string();
        if (answer) {
            EXPECT_EQ(answer->entry().name, *c.expected);
        }
    }
    // Worked number: id 171 selects the background with item_data 171 - 170 = 1.
    EXPECT_EQ(module->handle_request(OpenRequest("dungeon_tileset", 171))->entry().item_data, ItemData(1));
}

// Opens the dungeon container directly and checks that the module's background accessors return
// the container's own members by file name, not copies. A background's dpc is a different object
// from the tileset dpc with the same index.
TEST_F(DungeonGraphicsTest, AccessorsHandOutTheContainersOwnModels) {
    auto context = project->open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH, lanternox_files::FileType::DUNGEON_BIN,
                                             THREADSAFE);
    EXPECT_EQ(module->get_dpc(1), module->get_dpc(1));
    EXPECT_EQ(module->get_bg_dbg(1).get(), context->enter()->get("dungeon_bg1.dbg").get());
    EXPECT_EQ(module->get_bg_dpc(1).get(), context->enter()->get("dungeon_bg1.dpc").get());
    EXPECT_NE(module->get_bg_dpc(1).get(), module->get_dpc(1).get());
    EXPECT_GT(module->get_dpc(3)->chunks.size(), 300u) << "the full-scale tileset";
    // Tileset indices stop at 169 and background indices at 28, so these are the first
    // out-of-range values.
    EXPECT_THROW(module->get_dma(170), std::out_of_range);
    EXPECT_THROW(module->get_bg_dpl(29), std::out_of_range);
    EXPECT_NE(module->get_icons(ImgType::TRP), nullptr);
    // Only TRP and ITM icon sets are accepted; CHR must throw invalid_argument with exactly this
    // message.
    try {
        module->get_icons(ImgType::CHR);
        ADD_FAILURE() << "another image type was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid item type");
    }
}

// mark_as_modified(3, true) marks background 3 ("Background 173"), its "Backgrounds" parent, the
// root and the container, while tileset 3 stays unmarked. Passing false marks tileset 3 instead.
TEST_F(DungeonGraphicsTest, MarksReachTheContainerAndTheEntry) {
    const auto children = root_row().children();
    EXPECT_FALSE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
    module->mark_as_modified(3, true);
    EXPECT_TRUE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
    EXPECT_EQ(label(children[1].children()[3]), "*Background 173");
    EXPECT_EQ(label(children[1]), "*Backgrounds");
    EXPECT_EQ(label(root_row()), "*Dungeon Graphics");
    EXPECT_EQ(label(children[0].children()[3]), "Tileset 3");
    module->mark_as_modified(3, false);
    EXPECT_EQ(label(children[0].children()[3]), "*Tileset 3");

    // Storing icons replaces the member and marks "Traps"; another type stores nothing.
    auto icons = std::make_shared<lanternox_files::ImgTrp>(
        dynamic_cast<const lanternox_files::ImgTrp&>(*module->get_icons(ImgType::TRP)));
    icons->sprites.pop_back();
    EXPECT_THROW(module->mark_icons_as_modified(ImgType::CHR, icons), std::invalid_argument);
    EXPECT_NE(module->get_icons(ImgType::TRP), icons);
    EXPECT_EQ(label(children[2]), "Traps");
    module->mark_icons_as_modified(ImgType::TRP, icons);
    EXPECT_EQ(module->get_icons(ImgType::TRP), icons);
    EXPECT_EQ(label(children[2]), "*Traps");
    EXPECT_EQ(label(children[3]), "Items");
}

// The store holds 199 rows, one per tileset and one per background. The name columns come from the
// TYPE_NAMES strings indexed by the enum value and from print_name of the weather effect.
TEST_F(DungeonGraphicsTest, MainPageListsEveryRecordWithTypeNamesAndLabels) {
    auto& shown = show_main_page();
    auto store = shown.get_store();
    ASSERT_EQ(store->children().size(), 199u);
    auto row_text = [&](size_t row, int column) {
        Glib::ustring text;
        store->children()[row].get_value(column, text);
        return text.raw();
    };
    EXPECT_EQ(row_text(169, LxDungeonGraphicsMainPage::COL_LABEL), "Tileset 169");
    EXPECT_EQ(row_text(170, LxDungeonGraphicsMainPage::COL_LABEL), "Background 170");
    EXPECT_EQ(row_text(198, LxDungeonGraphicsMainPage::COL_INDEX), "198");
    const auto records = module->get_tileset_properties();
    auto strings = project->get_string_provider();
    // Rows 0 and 5 are tilesets and row 180 is a background, so both kinds are sampled.
    for (size_t row : {0u, 5u, 180u}) {
        EXPECT_EQ(row_text(row, LxDungeonGraphicsMainPage::COL_CAMOUFLAGE_TYPE_NAME),
                  strings->get_value(StringType::TYPE_NAMES, static_cast<size_t>(records[row].camouflage_type)));
        EXPECT_EQ(row_text(row, LxDungeonGraphicsMainPage::COL_WEATHER_EFFECT_NAME),
                  lanternox_files::print_name(records[row].weather_effect));
    }
    EXPECT_EQ(shown.get_choices(LxDungeonGraphicsMainPage::COL_CAMOUFLAGE_TYPE)->children().size(), 18u);
    EXPECT_EQ(shown.get_choices(LxDungeonGraphicsMainPage::COL_MAP_COLOR)->children().size(), 8u);
}

// Emitting "changed" with path "5" and a choice iterator stands in for a user's pick in column 5.
// Row i of the choices model is type i, and the wanted type always differs from the current one.
TEST_F(DungeonGraphicsTest, ACamouflageChoiceRewritesOnlyItsRecordAndMarksOnlyTheRoot) {
    auto& shown = show_main_page();
    auto* view = test::find_child<Gtk::TreeView>(shown, "tileset_properties_tree");
    ASSERT_NE(view, nullptr);
    auto* combo = dynamic_cast<Gtk::CellRendererCombo*>(view->get_column(5)->get_first_cell());
    ASSERT_NE(combo, nullptr);
    const auto before = overlay10();
    const auto old = module->get_tileset_properties()[5].camouflage_type;
    const auto wanted =
        old == lanternox_files::PokeType::DRAGON ? lanternox_files::PokeType::ICE : lanternox_files::PokeType::DRAGON;
    auto choices = shown.get_choices(LxDungeonGraphicsMainPage::COL_CAMOUFLAGE_TYPE);
    const Gtk::TreeIter chosen = choices->children()[static_cast<size_t>(wanted)];
    g_signal_emit_by_name(combo->gobj(), "changed", "5", chosen.gobj());
    // The write is deferred, so overlay 10 is still unchanged until pending events are processed.
    EXPECT_EQ(overlay10(), before) << "the edit waits for the main loop";
    test::process_pending();

    const auto after = overlay10();
    const auto& block = properties_block();
    for (size_t i = 0; i < after.size(); ++i) {
        // Assumes 7-byte records with the camouflage type at byte 3, so for record 5 only byte
        // offset + 38 may change.
        if (i != block.offset + 5 * 7 + 3) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    EXPECT_EQ(module->get_tileset_properties()[5].camouflage_type, wanted);
    Glib::ustring text;
    shown.get_store()->children()[5].get_value(LxDungeonGraphicsMainPage::COL_CAMOUFLAGE_TYPE_NAME, text);
    EXPECT_EQ(text.raw(),
              project->get_string_provider()->get_value(StringType::TYPE_NAMES, static_cast<size_t>(wanted)));
    // Property edits live in overlay 10, so the root is marked but the dungeon container is not,
    // and no child's label gains a leading "*".
    EXPECT_EQ(label(root_row()), "*Dungeon Graphics");
    EXPECT_FALSE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
    for (const auto& child : root_row().children()) EXPECT_EQ(label(child).front(), child.entry().name.front());
}

// Toggling row 7's full water cell (column 8) twice must flip the flag and then restore overlay 10
// byte for byte. The project still reports modifications after the second toggle.
TEST_F(DungeonGraphicsTest, TwoFullWaterTogglesRestoreTheRecord) {
    auto& shown = show_main_page();
    auto* view = test::find_child<Gtk::TreeView>(shown, "tileset_properties_tree");
    auto* toggle = dynamic_cast<Gtk::CellRendererToggle*>(view->get_column(8)->get_first_cell());
    ASSERT_NE(toggle, nullptr);
    const auto before = overlay10();
    const bool first = module->get_tileset_properties()[7].full_water_floor;
    g_signal_emit_by_name(toggle->gobj(), "toggled", "7");
    EXPECT_EQ(module->get_tileset_properties()[7].full_water_floor, !first);
    EXPECT_NE(overlay10(), before);
    g_signal_emit_by_name(toggle->gobj(), "toggled", "7");
    EXPECT_EQ(overlay10(), before);
    EXPECT_TRUE(project->has_modifications());
}

}  // namespace
}  // namespace lanternox
