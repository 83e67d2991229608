// The world map marker page on the small demo: the marker list, the canvas, the edit dialog and
// what an applied edit writes into ARM9.
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/module/lists/widget/world_map_page.h"
#include "lanternox/module/lists/world_map_drawer.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "lanternox/support/modal_steps.h"

namespace lanternox {
namespace {

using lists::LxListsWorldMapPage;
using Marker = lanternox_files::MapMarkerPlacement;

// Label of the page's row in the item tree; a modified page shows it with a leading star.
constexpr const char* ROW = "World Map Markers";

// A left click at a position of the widget's own window.
void click(Gtk::Widget& widget, double x, double y) {
    // Coordinates are relative to the widget's own GDK window.
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // The window is referenced because gdk_event_free releases the event's window reference.
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.button = 1;
    event->button.x = x;
    event->button.y = y;
    // The pointer of the default seat is set as the event's device, since GTK handlers may read
    // the device from a button event.
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
    gdk_event_free(event);
}

class WorldMapPageTest : public test::ListsTest {
protected:
    LxListsWorldMapPage& open() { return show_page<LxListsWorldMapPage>(ROW); }

    // Reads the markers straight from ARM9, independent of the page, to check what an edit
    // actually wrote.
    std::vector<Marker> arm9_table() {
        return lanternox_files::HardcodedDungeons::get_marker_placements(project->get_binary(BinaryName::ARM9),
                                                                        *project->load_rom_data());
    }
    std::string cell(LxListsWorldMapPage& shown, size_t row, int column) {
        Glib::ustring text;
        shown.marker_tree().get_model()->children()[static_cast<unsigned>(row)]->get_value(column, text);
        return text.raw();
    }
    // Returns "" for an id not in the level list, as for a marker on no map (-1).
    std::string level_name(int level_id) {
        for (const auto& level : project->load_rom_data()->script_data.level_list) {
            if (level.id == level_id) return level.name;
        }
        return "";
    }
    void select(LxListsWorldMapPage& shown, size_t row) {
        shown.marker_tree().get_selection()->select(Gtk::TreeModel::Path(std::to_string(row)));
        test::process_pending();
    }
    // The row index of the selection, or nothing when no row is selected.
    std::optional<size_t> selected(LxListsWorldMapPage& shown) {
        auto iter = shown.marker_tree().get_selection()->get_selected();
        if (!iter) return std::nullopt;
        return static_cast<size_t>(shown.marker_tree().get_model()->get_path(iter)[0]);
    }
    std::pair<int, int> size_request(Gtk::Widget& widget) {
        int width = 0, height = 0;
        widget.get_size_request(width, height);
        return {width, height};
    }
    // Makes `level_id` the active map of the dialog's selector.
    void choose_map(LxListsWorldMapPage& shown, int level_id) {
        // Walks the selector's rows comparing column 0 with `level_id` and activates the first
        // match.
        int row = 0;
        for (const auto& choice : shown.map_selector().get_model()->children()) {
            int id = 0;
            choice->get_value(0, id);
            if (id == level_id) break;
            ++row;
        }
        shown.map_selector().set_active(row);
    }
    // Opens the dialog for `row`, lets `act` change it once it shows, and answers with `response`.
    // Returns whether the dialog showed.
    bool edit(LxListsWorldMapPage& shown, size_t row, const std::function<void()>& act, int response) {
        select(shown, row);
        test::ModalSteps steps({test::answer(shown.edit_dialog(), response, act)});
        shown.edit_selected();
        test::process_pending();
        return steps.steps_done() == 1;
    }
};

TEST_F(WorldMapPageTest, EveryMarkerIsListedWithItsMapPositionAndLocation) {
    auto& shown = open();
    const std::vector<Marker> markers = arm9_table();
    ASSERT_EQ(shown.get_markers(), markers);
    ASSERT_EQ(shown.marker_tree().get_model()->children().size(), markers.size());
    // Rows 180 and 181 are read below, so the table must be at least this long.
    ASSERT_GT(markers.size(), 181u);

    auto strings = project->get_string_provider();
    const auto ground = strings->get_all(StringType::GROUND_MAP_NAMES);
    const auto dungeons = strings->get_all(StringType::DUNGEON_NAMES_SELECTION);
    ASSERT_GE(ground.size(), 2u);
    ASSERT_FALSE(dungeons.empty());
    ASSERT_NE(ground[0], ground[1]);

    struct Case {
        size_t row;
        std::string location;
    };
    // Row 0 takes ground map name 0, rows 1 to 180 take dungeon name row - 1 (row 180 gives
    // dungeon 179), and row 181 takes ground map name 1.
    for (const Case& c : {Case{0, ground[0]}, Case{1, dungeons[0]}, Case{180, dungeons[179]}, Case{181, ground[1]},
                          Case{4, dungeons[3]}, Case{10, dungeons[9]}, Case{16, dungeons[15]}}) {
        SCOPED_TRACE(c.row);
        const Marker& marker = markers[c.row];
        EXPECT_EQ(shown.location_name(c.row), c.location);
        EXPECT_EQ(cell(shown, c.row, 0), std::to_string(c.row));
        EXPECT_EQ(cell(shown, c.row, 1), level_name(marker.level_id));
        EXPECT_EQ(cell(shown, c.row, 2), LxListsWorldMapPage::position_text(marker));
        EXPECT_EQ(cell(shown, c.row, 3), c.location);
    }
    // The demo's kinds of marker: on the world map, on a ground map, using another's position, on none.
    EXPECT_EQ(cell(shown, 0, 1), level_name(268));
    EXPECT_EQ(cell(shown, 0, 2), "(" + std::to_string(markers[0].x) + ", " + std::to_string(markers[0].y) + ")");
    EXPECT_EQ(cell(shown, 10, 2), "<Uses marker of entry 7>");
    EXPECT_EQ(cell(shown, 16, 1), "");
    EXPECT_EQ(cell(shown, 16, 2), "<Not on map>");

    EXPECT_EQ(shown.get_shown_level(), 268);
    EXPECT_EQ(shown.main_drawer().level_id, 268);
    // Level 268's canvas is 1008 by 672; the map image is at least 1008 by 1344.
    EXPECT_EQ(size_request(shown.main_canvas()), std::pair(1008, 672));
    ASSERT_TRUE(shown.main_drawer().map_bg);
    EXPECT_GE(shown.main_drawer().map_bg->get_width(), 1008);
    EXPECT_GE(shown.main_drawer().map_bg->get_height(), 1344);
    EXPECT_TRUE(shown.map_bg_button().get_sensitive());
    // Selecting a row before the screenshot puts a marker highlight on the map.
    select(shown, 5);
    // More than one colour in the canvas area means the map was drawn and not left blank.
    EXPECT_GT(test::screenshot(*window, "world_map_page").part(shown.main_canvas()).colours(), 1u);  // the map shows
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(WorldMapPageTest, WithoutTheWorldMapLevelThePageOpensOnLevelZero) {
    auto& levels = project->load_rom_data()->script_data.level_list;
    // Without level 268 in the level list, the page falls back to level 0 for its first map.
    levels.erase(std::remove_if(levels.begin(), levels.end(), [](const auto& level) { return level.id == 268; }),
                 levels.end());
    auto& shown = open();
    EXPECT_EQ(shown.get_shown_level(), 0);
    EXPECT_EQ(shown.main_drawer().level_id, 0);
    EXPECT_TRUE(shown.main_drawer().map_bg);
}

TEST_F(WorldMapPageTest, RowsAndCanvasClicksSelectEachOther) {
    auto& shown = open();
    const std::vector<Marker> markers = arm9_table();

    // Selecting a marker on another level switches the canvas to that level, which changes its
    // size.
    select(shown, 4);  // on ground level 4
    EXPECT_EQ(shown.get_shown_level(), 4);
    EXPECT_EQ(shown.main_drawer().selected(), 4u);
    EXPECT_NE(size_request(shown.main_canvas()), std::pair(1008, 672));
    // A marker on no map keeps the level shown, but it still becomes the drawer's selected marker.
    select(shown, 16);  // on no map: the canvas keeps its level
    EXPECT_EQ(shown.get_shown_level(), 4);
    EXPECT_EQ(shown.main_drawer().selected(), 16u);
    select(shown, 0);
    EXPECT_EQ(shown.get_shown_level(), 268);

    struct Case {
        double x, y;
        std::optional<size_t> row;
    };
    const Marker& five = markers[5];
    const Marker& seven = markers[7];
    // Canvas coordinates are map coordinates times 2. For marker 5, (x - 4, y + 3.5) lies inside
    // its box, which ends before x + 4, so that click misses.
    for (const Case& c : {Case{five.x * 2.0, five.y * 2.0, 5}, Case{(five.x - 4) * 2.0, (five.y + 3) * 2.0 + 1, 5},
                          Case{(five.x + 4) * 2.0, five.y * 2.0, std::nullopt},
                          Case{seven.x * 2.0 + 1, seven.y * 2.0 + 1, 7}}) {
        // Row 0 is selected again before each click, so a miss must leave row 0 selected.
        select(shown, 0);
        click(shown.main_canvas(), c.x, c.y);
        test::process_pending();
        // A miss keeps row 0; a hit selects the marker's row.
        EXPECT_EQ(selected(shown), c.row ? c.row : std::optional<size_t>(0)) << c.x << ", " << c.y;
    }
}

TEST_F(WorldMapPageTest, AnAppliedEditWritesTheTableAndTheRow) {
    struct Case {
        const char* name;
        size_t row;
        std::function<void(LxListsWorldMapPage&)> act;
        Marker expected;
        std::string position;
        int shown_level;
    };
    const std::vector<Case> cases = {
        {"a click snaps down to half tiles", 5,
         [](LxListsWorldMapPage& shown) { click(shown.dialog_canvas(), 13, 19); }, {268, -1, 4, 8}, "(4, 8)", 268},
        {"a marker on a ground map moved to the world map", 4,
         [this](LxListsWorldMapPage& shown) {
             choose_map(shown, 268);
             click(shown.dialog_canvas(), 101, 47);
         },
         {268, -1, 48, 20}, "(48, 20)", 268},
        {"reference mode with marker 5", 2,
         [](LxListsWorldMapPage& shown) {
             shown.reference_radio().set_active(true);
             shown.reference_selector().set_active(4);  // markers 0, 1, 3, 4, 5: row 4 is marker 5
             // In reference mode the canvas click is ignored: the stored position is (0, 0) and
             // marker 5 supplies the place.
             click(shown.dialog_canvas(), 40, 40);
         },
         {268, 5, 0, 0}, "<Uses marker of entry 5>", 268},
        {"not on any map", 6, [](LxListsWorldMapPage& shown) { shown.map_selector().set_active(0); },
         {-1, -1, -1, -1}, "<Not on map>", -1},
    };
    auto& shown = open();
    EXPECT_EQ(label(child_row(ROW)), ROW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt from ARM9 for each case, so the writes of earlier cases are part of the expected
        // table.
        std::vector<Marker> expected = arm9_table();
        expected[c.row] = c.expected;
        ASSERT_TRUE(edit(shown, c.row, [&] { c.act(shown); }, Gtk::RESPONSE_APPLY));
        EXPECT_EQ(shown.get_markers(), expected);
        EXPECT_EQ(arm9_table(), expected);
        EXPECT_EQ(cell(shown, c.row, 1), level_name(c.expected.level_id));
        EXPECT_EQ(cell(shown, c.row, 2), c.position);
        EXPECT_EQ(shown.get_shown_level(), c.shown_level);
        EXPECT_EQ(shown.map_bg_button().get_sensitive(), c.shown_level >= 0);
        if (c.shown_level < 0) {
            EXPECT_EQ(size_request(shown.main_canvas()), std::pair(1, 1));
        }
        // Every applied edit marks the page's row and the Lists row.
        EXPECT_EQ(label(child_row(ROW)), std::string("*") + ROW);
        EXPECT_EQ(label(lists_row()), "*Lists");
    }
}

TEST_F(WorldMapPageTest, TheDialogShowsTheEditedMarkerAndItsReference) {
    auto& shown = open();
    std::string title;
    std::optional<size_t> editing_at_open;
    bool selector_on = true;
    ASSERT_TRUE(edit(
        shown, 10,
        [&] {
            test::screenshot(shown.edit_dialog(), "world_map_dialog");
            title = shown.edit_dialog().get_title();
            // Read at opening, before the mode changes: row 10 uses marker 7's position, so the
            // edit drawer starts on marker 7.
            editing_at_open = shown.edit_drawer().editing();
            selector_on = shown.reference_selector().get_sensitive();
            // Switching to position mode disables the reference selector and makes the drawer edit
            // marker 10 itself.
            shown.position_radio().set_active(true);
            EXPECT_FALSE(shown.reference_selector().get_sensitive());
            EXPECT_EQ(shown.edit_drawer().editing(), 10u);
        },
        Gtk::RESPONSE_CANCEL));
    // The title names the marker's row and its location name.
    EXPECT_EQ(title, "Edit Marker 10 (" + shown.location_name(10) + ")");
    EXPECT_EQ(editing_at_open, 7u) << "reference mode draws the referenced marker";
    EXPECT_TRUE(selector_on);
}

TEST_F(WorldMapPageTest, CancelledOrRefusedEditsChangeNothing) {
    auto& shown = open();
    const std::vector<Marker> before = arm9_table();
    const std::string row_text = cell(shown, 5, 2);

    // A cancelled dialog drops the position clicked in it.
    ASSERT_TRUE(edit(shown, 5, [&] { click(shown.dialog_canvas(), 13, 19); }, Gtk::RESPONSE_CANCEL));

    struct Case {
        const char* name;
        std::function<void()> act;
        std::string message;
    };
    // Applying without a map, or in reference mode without a reference, shows a message box
    // instead of writing.
    for (const Case& c : {Case{"no map", [&] { shown.map_selector().unset_active(); }, "You need to select a map."},
                          Case{"no reference",
                               [&] {
                                   shown.reference_radio().set_active(true);
                                   shown.reference_selector().unset_active();
                               },
                               "You need to select a reference."}}) {
        SCOPED_TRACE(c.name);
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { seen = box.property_text().get_value(); });
        ASSERT_TRUE(edit(shown, 5, c.act, Gtk::RESPONSE_APPLY));
        // The message box comes after the dialog was answered, so the test waits for it before
        // reading its text.
        ASSERT_TRUE(test::iterate_until([&] { return driver.saw_dialog(); }));
        EXPECT_EQ(seen, c.message);
        test::process_pending();
    }
    // Neither the cancelled edit nor the two refused ones changed the page, ARM9 or the modified
    // marks.
    EXPECT_EQ(shown.get_markers(), before);
    EXPECT_EQ(arm9_table(), before);
    EXPECT_EQ(cell(shown, 5, 2), row_text);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(label(child_row(ROW)), ROW);
}

TEST_F(WorldMapPageTest, AnEditWhoseMapCannotBeShownChangesNothing) {
    auto& shown = open();
    const std::vector<Marker> before = arm9_table();
    const std::string row_text = cell(shown, 5, 2);
    const int ground = before[4].level_id;
    // The edit must move the marker to a ground map, so that map has to be rendered again on
    // applying.
    ASSERT_NE(ground, 268);
    auto map_bg = std::dynamic_pointer_cast<map_bg::MapBgModule>(project->get_module("map_bg"));
    std::string bma_name = map_bg->get_level_entry(project->load_rom_data()->script_data.level_list_by_id().at(
                                                       static_cast<uint16_t>(ground)).mapid).bma_name;
    // The file name is lower-cased to match the map file's path inside the ROM.
    std::transform(bma_name.begin(), bma_name.end(), bma_name.begin(), [](unsigned char c) { return std::tolower(c); });

    std::string title;
    test::DialogDriver driver([&](Gtk::MessageDialog& box) { title = box.get_title(); });
    ASSERT_TRUE(edit(
        shown, 5,
        [&] {
            choose_map(shown, ground);
            click(shown.dialog_canvas(), 13, 19);
            // The map's file breaks once the dialog showed it: applying has to render it again.
            project->save_file_manually(map_bg::MAP_BG_PATH + bma_name + lanternox_files::BMA_EXT, {1, 2, 3});
        },
        Gtk::RESPONSE_APPLY));
    ASSERT_TRUE(test::iterate_until([&] { return driver.saw_dialog(); }));
    // The failed render shows an error box; the markers, ARM9, the row text, the shown level and
    // the row label all stay as they were.
    EXPECT_EQ(title, "Error editing the marker.");
    EXPECT_EQ(shown.get_markers(), before);
    EXPECT_EQ(arm9_table(), before);
    EXPECT_EQ(cell(shown, 5, 2), row_text);
    EXPECT_EQ(shown.get_shown_level(), 268);
    EXPECT_EQ(label(child_row(ROW)), ROW);
}

TEST_F(WorldMapPageTest, WithoutASelectedRowNoDialogOpens) {
    auto& shown = open();
    // With no selected row edit_selected does nothing, so the answer step never runs and the
    // dialog stays hidden.
    shown.marker_tree().get_selection()->unselect_all();
    test::ModalSteps steps({test::answer(shown.edit_dialog(), Gtk::RESPONSE_CANCEL)});
    shown.edit_selected();
    test::process_pending();
    EXPECT_EQ(steps.steps_done(), 0u);
    EXPECT_FALSE(shown.edit_dialog().get_visible());
}

TEST_F(WorldMapPageTest, TheMapBackgroundButtonOpensTheShownMap) {
    // The map background item tree has to be loaded so the map_bg module can find the entry to
    // open.
    ItemTree map_tree;
    map_tree.set_root({.name = "demo.nds"});
    project->get_module("map_bg")->load_tree_items(map_tree);
    map_tree.finalize();
    std::vector<ItemTreeEntryRef> opened;
    // Records every view the page asks to open instead of opening it.
    on_open_view = [&](const ItemTreeEntryRef& entry) { opened.push_back(entry); };

    auto& shown = open();
    shown.map_bg_button().clicked();
    const auto levels = project->load_rom_data()->script_data.level_list_by_id();
    // The entry the map_bg module gives for the map id of level 268, the level the page shows at
    // opening; the button must open exactly this entry, once.
    const auto expected = project->get_module("map_bg")->handle_request(
        OpenRequest(REQUEST_TYPE_MAP_BG, ItemData(static_cast<int64_t>(levels.at(268).mapid))));
    ASSERT_TRUE(expected);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0] == *expected);
    // Cleared so the capturing lambda, which refers to this test's locals, is not called after the
    // test ends.
    on_open_view = nullptr;
}

}  // namespace
}  // namespace lanternox
