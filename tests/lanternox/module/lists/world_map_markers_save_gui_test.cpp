// World map markers edited on their page, saved into the ROM file and read back from a project
// opened on it again.
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lanternox/module/lists/widget/world_map_page.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lists_fixture.h"
#include "lanternox/support/modal_steps.h"

namespace lanternox {
namespace {

using lists::LxListsWorldMapPage;
using WorldMarker = lanternox_files::MapMarkerPlacement;

// Selects a marker row, answers the modal edit dialog and reads the marker list back as text.
class WorldMapMarkersSaveTest : public test::ListsTest {
protected:
    // Selects `row`, opens its dialog, lets `act` change it and applies.
    bool apply_marker_edit(LxListsWorldMapPage& shown, size_t row, const std::function<void()>& act) {
        // Processing pending events after selecting lets the page's selection handlers run before
        // the dialog opens.
        shown.marker_tree().get_selection()->select(Gtk::TreeModel::Path(std::to_string(row)));
        test::process_pending();
        // The step runs `act` once the dialog shows and answers it with APPLY; steps_done is 1
        // only if the dialog actually showed.
        test::ModalSteps steps({test::answer(shown.edit_dialog(), Gtk::RESPONSE_APPLY, act)});
        shown.edit_selected();
        test::process_pending();
        return steps.steps_done() == 1;
    }
    std::string marker_cell(LxListsWorldMapPage& shown, size_t row, int column) {
        Glib::ustring text;
        shown.marker_tree().get_model()->children()[static_cast<unsigned>(row)]->get_value(column, text);
        return text.raw();
    }
};

// Each edit covers one way of placing a marker: a new own position, the position of another
// marker, and no map at all.
TEST_F(WorldMapMarkersSaveTest, EditedMarkersAreReadBackFromTheSavedRom) {
    auto& shown = show_page<LxListsWorldMapPage>("World Map Markers");
    const std::vector<WorldMarker> demo = module->get_world_map_markers();
    struct Edit {
        const char* name;
        size_t row;
        std::function<void()> act;
        WorldMarker expected;
    };
    const std::vector<Edit> edits = {
        {"a new position, snapped to half tiles", 5, [&] { shown.click_dialog_canvas(13, 19); }, {268, -1, 4, 8}},
        {"the position of another marker", 2,
         [&] {
             shown.reference_radio().set_active(true);
             // The reference selector leaves out the edited marker 2 itself, so its row 4 is
             // marker 5.
             shown.reference_selector().set_active(4);  // markers 0, 1, 3, 4, 5: row 4 is marker 5
         },
         {268, 5, 0, 0}},
        {"not on any map", 6, [&] { shown.map_selector().set_active(0); }, {-1, -1, -1, -1}},
    };
    std::vector<WorldMarker> expected = demo;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // An edit that leaves the marker as it was would let the save check pass without testing
        // anything.
        ASSERT_NE(demo[edit.row], edit.expected) << "the edit must change the marker";
        ASSERT_TRUE(apply_marker_edit(shown, edit.row, edit.act));
        expected[edit.row] = edit.expected;
        EXPECT_EQ(module->get_world_map_markers(), expected);
    }
    EXPECT_EQ(label(child_row("World Map Markers")), "*World Map Markers");

    // The project is saved into its ROM file and opened again, so the markers below are read from
    // the written bytes.
    const auto reopened = save_and_reopen();
    ASSERT_TRUE(reopened);
    auto reopened_lists = std::dynamic_pointer_cast<lists::ListsModule>(reopened->get_module("lists"));
    ASSERT_TRUE(reopened_lists);
    EXPECT_EQ(reopened_lists->get_world_map_markers(), expected);

    // The page on the reopened ROM lists the saved markers.
    std::unique_ptr<LxListsWorldMapPage> again(LxListsWorldMapPage::create(*reopened_lists, ItemData(0)));
    EXPECT_EQ(again->get_markers(), expected);
    EXPECT_EQ(marker_cell(*again, 5, 2), "(4, 8)");
    EXPECT_EQ(marker_cell(*again, 2, 2), "<Uses marker of entry 5>");
    EXPECT_EQ(marker_cell(*again, 6, 2), "<Not on map>");
}

}  // namespace
}  // namespace lanternox
