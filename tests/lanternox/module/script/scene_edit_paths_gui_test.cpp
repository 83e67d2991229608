/*
 * Exercises the scene page's edits through its own widgets and signals. Choices in the entity
 * popovers update the entity and its list row, and an acting scene's script keeps id 0 through XML
 * export and import. List rows select entities and a double click opens the popover; sector
 * toggles change only what is drawn; the background tools open or keep the background being shown.
 * The helpers read combo models, whose column 0 holds the id and column 1 the label, and emit a
 * sector renderer's toggled signal with a row path, as a click on the check box would.
 */
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/treeviewcolumn.h>

#include "scene_fixture.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox_files/bg_list/bg_list.h"

namespace lanternox::script {
namespace {

using namespace scene_test;

// The scene page's everyday edits: the popovers' choices, the lists, the sector toggles and the
// background.
class SceneEditPathsTest : public ScenePageTest {
protected:
    // The label of row `row` of a choice.
    static std::string choice_label(LxScriptSsaPage& page, const char* combo, int row) {
        Glib::ustring label;
        // Rows are addressed by their index as a path string; column 1 holds the label text.
        widget<Gtk::ComboBox>(page, combo).get_model()->get_iter(std::to_string(row))->get_value(1, label);
        return label.raw();
    }
    // Column 0 holds the id that choosing the row stores; in the acting scene, row 1 is labelled
    // m02a0201.ssb and carries 0.
    static int choice_id(LxScriptSsaPage& page, const char* combo, int row) {
        int id = 0;
        widget<Gtk::ComboBox>(page, combo).get_model()->get_iter(std::to_string(row))->get_value(0, id);
        return id;
    }
    // What the sector list does when a toggle of column `column` ("V" 0, "S" 1) is clicked.
    static void toggle_sector(LxScriptSsaPage& page, int column, int sector) {
        // The column's first cell is its toggle renderer, and the sector's row index is the path
        // its toggled handler receives.
        auto* renderer = widget<Gtk::TreeView>(page, "ssa_layers").get_column(column)->get_first_cell();
        g_signal_emit_by_name(renderer->gobj(), "toggled", std::to_string(sector).c_str());
    }
    // Model columns are not view columns: the toggle in view column 0 drives model column 2 and
    // the one in view column 1 drives column 3, as the sector test reads them.
    static bool sector_flag(LxScriptSsaPage& page, int sector, int column) {
        bool flag = false;
        widget<Gtk::TreeView>(page, "ssa_layers").get_model()->get_iter(std::to_string(sector))->get_value(column, flag);
        return flag;
    }
};

TEST_F(SceneEditPathsTest, AnActingScenesScriptIsNumberZeroAndKeepsItThroughXml) {
    auto& page = show(ACTING);
    // The popover's and the event dialog's choices both give the scene's script as 0.
    const auto actor = layer(page, 0).actors.at(0);
    page.select(actor, 0);
    ASSERT_EQ(choice_label(page, "po_actor_script", 1), "m02a0201.ssb");
    EXPECT_EQ(choice_id(page, "po_actor_script", 1), 0);
    choose_row(page, "po_actor_script", 1);
    EXPECT_EQ(actor->script_id, 0);
    EXPECT_EQ(text_at(page, "ssa_actors", 0, 3), "m02a0201.ssb");

    auto& dialog = widget<Gtk::Dialog>(page, "dialog_event");
    {
        // The event dialog is answered with script row 1 before the new event is appended at the
        // end of triggers.
        test::ModalSteps steps({test::answer(dialog, Gtk::RESPONSE_OK, [&] {
            widget<Gtk::ComboBox>(page, "event_script").set_active(1);
        })});
        click_tool(page, "tool_events_add");
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    const auto event = page.get_ssa()->triggers.back();
    EXPECT_EQ(event->script_id, 0);
    const int last_event = static_cast<int>(page.get_ssa()->triggers.size()) - 1;
    EXPECT_EQ(text_at(page, "ssa_events", last_event, 2), "m02a0201.ssb");

    // Exported and imported again, nothing is taken for an invalid reference.
    const auto file = (temp_config->path() / "acting.xml").string();
    page.export_to(file);
    // Both ids are spoiled to -1 so the import has to bring back 0; the DialogDriver's empty
    // handler only records whether any message box showed.
    actor->script_id = -1;
    event->script_id = -1;
    {
        test::DialogDriver driver([](Gtk::MessageDialog&) {});
        page.import_from(file);
        EXPECT_FALSE(driver.saw_dialog());
    }
    const auto ssa = module->get_ssa(ACTING);
    EXPECT_EQ(ssa->layer_list.at(0)->actors.at(0)->script_id, 0);
    EXPECT_EQ(ssa->triggers.back()->script_id, 0);
}

TEST_F(SceneEditPathsTest, ThePopoversKindScriptAndEventChoicesEditTheEntityAndItsRow) {
    auto& page = show();
    const auto& data = static_data()->script_data;

    const auto actor = layer(page, 0).actors.at(0);
    page.select(actor, 0);
    // Row n of the actor kind choice stands for level_entities[n], and the row's kind column shows
    // that entity's name.
    choose_row(page, "po_actor_kind", 2);
    EXPECT_EQ(actor->actor.id, data.level_entities.at(2).id);
    EXPECT_EQ(text_at(page, "ssa_actors", 0, 2), data.level_entities.at(2).name);

    const auto object = layer(page, 0).objects.at(0);
    page.select(object, 0);
    choose_row(page, "po_object_kind", 1);
    EXPECT_EQ(object->object.id, data.objects.at(1).id);
    EXPECT_EQ(text_at(page, "ssa_objects", 0, 2), data.objects.at(1).unique_name());
    // Row 2 of the script choice is enter01.ssb, script 1.
    choose_row(page, "po_object_script", 2);
    EXPECT_EQ(object->script_id, 1);
    EXPECT_EQ(text_at(page, "ssa_objects", 0, 3), "enter01.ssb");
    // Row 0 is "None", which stores -1.
    choose_row(page, "po_object_script", 0);
    EXPECT_EQ(object->script_id, -1);
    EXPECT_EQ(text_at(page, "ssa_objects", 0, 3), "None");

    const auto performer = layer(page, 1).performers.at(0);
    page.select(performer, 1);
    // Performer kinds are plain numbers: row 4 stores 4 and is labelled "Type 4".
    choose_row(page, "po_performer_kind", 4);
    EXPECT_EQ(performer->type, 4);
    EXPECT_EQ(text_at(page, "ssa_performers", 0, 2), "Type 4");

    // The first trigger area names event 0; event 2 runs no script.
    const auto area = layer(page, 1).events.at(0);
    page.select(area, 1);
    choose_row(page, "po_trigger_id", 2);
    EXPECT_EQ(area->trigger_id, 2);
    EXPECT_EQ(text_at(page, "ssa_triggers", 0, 2), "None");
    // Choosing trigger row 2 sets trigger_id 2, and the edit marks the scene as modified.
    EXPECT_TRUE(project->is_modified(ENTER));
}

TEST_F(SceneEditPathsTest, AListRowSelectsItsEntityAndADoubleClickOpensItsPopover) {
    auto& page = show();
    // The main loop is drained after the tab switch so it takes effect before the lists are used.
    widget<Gtk::Notebook>(page, "ssa_utility").set_current_page(2);
    lxtest::drain_main_loop();
    auto& objects = widget<Gtk::TreeView>(page, "ssa_objects");
    auto& actors = widget<Gtk::TreeView>(page, "ssa_actors");
    // An actor row is selected first, so the check below shows that selecting an object clears it.
    actors.get_selection()->select(Gtk::TreeModel::Path("0"));
    const auto object = layer(page, 0).objects.at(1);

    objects.get_selection()->select(Gtk::TreeModel::Path("1"));
    ASSERT_TRUE(std::holds_alternative<ObjectPtr>(page.selected_entity()));
    EXPECT_EQ(std::get<ObjectPtr>(page.selected_entity()), object);
    // Selecting a row picks the entity and its sector (0 here) without opening a popover.
    EXPECT_EQ(page.selected_sector(), 0u);
    EXPECT_EQ(page.open_popover(), nullptr);
    EXPECT_FALSE(selected_path(page, "ssa_actors"));
    EXPECT_EQ(selected_path(page, "ssa_layers"), 0);

    ASSERT_TRUE(objects.get_bin_window());
    // A synthetic double click on the tree's bin window: the window is referenced because
    // gdk_event_free drops the event's reference, and the default seat's pointer is set as the
    // event's device.
    GdkEvent* event = gdk_event_new(GDK_2BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(objects.get_bin_window()->gobj()));
    event->button.button = 1;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(objects.gobj()), event);
    gdk_event_free(event);
    lxtest::drain_main_loop();
    ASSERT_EQ(page.open_popover(), &widget<Gtk::Popover>(page, "po_object"));
    EXPECT_TRUE(page.open_popover()->get_visible());
    EXPECT_EQ(std::get<ObjectPtr>(page.selected_entity()), object);
    // The popover's fields are filled from the selected object, for example its hitbox width.
    EXPECT_EQ(widget<Gtk::Entry>(page, "po_object_width").get_text(), std::to_string(object->hitbox_w));
}

TEST_F(SceneEditPathsTest, TheSectorTogglesHideAndSoloSectorsWithoutMarkingTheScene) {
    auto& page = show();
    const auto performer = layer(page, 1).performers.at(0);
    // Hidden sector 1: drawn no more, and a click there finds nothing.
    toggle_sector(page, 0, 1);
    EXPECT_FALSE(sector_flag(page, 1, 2));
    EXPECT_FALSE(page.get_drawer()->is_sector_shown(1));
    click(page, 24, 144);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(page.selected_entity()));
    toggle_sector(page, 0, 1);
    EXPECT_TRUE(page.get_drawer()->is_sector_shown(1));
    click(page, 24, 144);
    EXPECT_TRUE(std::holds_alternative<PerformerPtr>(page.selected_entity()));

    // Sector 2 solo: only it is drawn, whatever the others' flags.
    toggle_sector(page, 1, 2);
    EXPECT_TRUE(sector_flag(page, 2, 3));
    EXPECT_TRUE(page.get_drawer()->is_sector_shown(2));
    EXPECT_FALSE(page.get_drawer()->is_sector_shown(0));
    EXPECT_FALSE(page.get_drawer()->is_sector_shown(1));
    // Turning solo off brings the other sectors back; neither toggle marks the scene as modified.
    toggle_sector(page, 1, 2);
    EXPECT_TRUE(page.get_drawer()->is_sector_shown(0));
    EXPECT_FALSE(project->is_modified(ENTER));
}

TEST_F(SceneEditPathsTest, GoToBackgroundOpensTheBackgroundShownAndOneThatFailsToLoadChangesNothing) {
    // The map background module's tree items are loaded before the page is shown; go_to_background
    // expects one open request for the shown background.
    auto map_bg_module = std::dynamic_pointer_cast<map_bg::MapBgModule>(project->get_module("map_bg"));
    map_bg_module->load_tree_items(*tree);
    auto& page = show();
    const int mapid = page.get_mapbg_id();
    ASSERT_GE(mapid, 0);
    const auto surface = page.get_map_bg_surface();
    const auto size = page.get_map_bg_size();

    // Clears the recorded requests, clicks the tool and gives the single request's item data, or
    // an empty ItemData so the comparison fails instead of reading an empty list.
    auto go_to_background = [&] {
        opened.clear();
        click_tool(page, "tool_scene_goto_bg");
        EXPECT_EQ(opened.size(), 1u);
        return opened.empty() ? ItemData() : opened.front().entry().item_data;
    };
    EXPECT_EQ(go_to_background(), ItemData(static_cast<int64_t>(mapid)));

    // A background whose map file does not decode.
    const auto& bgs = map_bg_module->bgs().level;
    int broken = -1;
    // Picks the first other background whose map file name differs from the shown one, so
    // corrupting that file leaves the shown background loadable.
    for (size_t i = 0; i < bgs.size(); ++i) {
        if (static_cast<int>(i) != mapid && bgs[i].bma_name != bgs[static_cast<size_t>(mapid)].bma_name) {
            broken = static_cast<int>(i);
            break;
        }
    }
    ASSERT_GE(broken, 0);
    std::string name = bgs[static_cast<size_t>(broken)].bma_name;
    // The name is lowercased before MAP_BG_PATH and the extension are put around it to build the
    // file path.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string bma_path = map_bg::MAP_BG_PATH + name + lanternox_files::BMA_EXT;
    ASSERT_TRUE(project->file_exists(bma_path));
    // Three bytes that do not decode as a map file.
    project->save_file_manually(bma_path, {1, 2, 3});

    std::string title;
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { title = box.get_title(); });
        // Row 0 is "None": background i is row i + 1.
        widget<Gtk::ComboBox>(page, "tool_choose_map_bg_cb").set_active(broken + 1);
        EXPECT_TRUE(driver.saw_dialog());
    }
    EXPECT_EQ(title, "Error loading the map background.");
    // After the error box the id, the combo's row, both surfaces and the size are unchanged, and
    // going to the background still opens the old one.
    EXPECT_EQ(page.get_mapbg_id(), mapid);
    EXPECT_EQ(widget<Gtk::ComboBox>(page, "tool_choose_map_bg_cb").get_active_row_number(), mapid + 1);
    EXPECT_EQ(page.get_map_bg_surface()->cobj(), surface->cobj());
    EXPECT_EQ(page.get_drawer()->map_bg->cobj(), surface->cobj());
    EXPECT_EQ(page.get_map_bg_size(), size);
    EXPECT_EQ(go_to_background(), ItemData(static_cast<int64_t>(mapid)));
}

}  // namespace
}  // namespace lanternox::script
