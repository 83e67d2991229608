/*
 * Checks the scene page's script list, scene list and XML tools through their tool buttons and
 * dialogs. Scripts are added through the generic input dialog, which add_script answers while a
 * DialogDriver records the text of any error box. Script opening and script-added notices go
 * through static hooks on ScriptModule, which TearDown clears. Scenes are compared through
 * scene_xml, the scene's prettified XML, so an export, an import or a failed import can be checked
 * against the scene as it was.
 */
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "scene_fixture.h"
#include "lanternox_files/ssa/ssa_xml.h"

namespace lanternox::script {
namespace {

using namespace scene_test;
namespace fs = std::filesystem;

// The scene page's script, scene and XML tools.
class SceneFilesTest : public ScenePageTest {
protected:
    void TearDown() override {
        // The hooks are static on ScriptModule, so they are cleared before the base teardown to
        // keep a test's lambdas, which capture its locals, from outliving it.
        ScriptModule::set_script_opener({});
        ScriptModule::set_script_added_listener({});
        ScenePageTest::TearDown();
    }

    // Adds a script through the input dialog answered with `text` and `response`; gives the text
    // of the error box that followed, or empty when none showed.
    std::string add_script(LxScriptSsaPage& page, const std::string& text, int response = Gtk::RESPONSE_OK) {
        auto& input = widget<Gtk::Dialog>(page, "generic_input_dialog");
        std::string error;
        // The label is checked and the number typed inside the step, while the input dialog is
        // running.
        std::vector<test::ModalSteps::Step> steps{test::answer(input, response, [&] {
            EXPECT_EQ(widget<Gtk::Label>(page, "generic_input_dialog_label").get_text(), "Script Number");
            widget<Gtk::Entry>(page, "generic_input_dialog_entry").set_text(text);
        })};
        // The driver catches message boxes shown while the tool runs; error stays empty when none
        // appears.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { error = box.property_text().get_value(); });
        test::ModalSteps run(std::move(steps));
        click_tool(page, "tool_script_add");
        return error;
    }

    static std::string scene_xml(const lanternox_files::Ssa& ssa) {
        // The document owns the nodes ssa_to_xml builds, so prettify runs while it is still alive.
        pugi::xml_document document;
        return lanternox_files::ssa_xml::prettify(lanternox_files::ssa_to_xml(ssa, document));
    }
    static std::vector<std::string> column(LxScriptSsaPage& page, const char* list, int index) {
        std::vector<std::string> values;
        auto model = widget<Gtk::TreeView>(page, list).get_model();
        // Reads the given column of every row through text_at, in model order.
        for (size_t row = 0; row < model->children().size(); ++row)
            values.push_back(text_at(page, list, static_cast<int>(row), index));
        return values;
    }
    // Exported and imported files go in the temporary config directory.
    fs::path scratch() { return temp_config->path(); }
};

TEST_F(SceneFilesTest, ScriptsAreAddedByNumberAndRefusedWithTheirReasons) {
    std::vector<std::vector<std::string>> told;
    // Records each added script as path, map, type and scene; refusals and cancels must add
    // nothing.
    ScriptModule::set_script_added_listener(
        [&](const std::string& path, const std::string& map, const std::string& type, const std::string& scene) {
            told.push_back({path, map, type, scene});
        });
    auto& page = show();
    EXPECT_EQ(column(page, "ssa_scripts", 1), (std::vector<std::string>{"enter00.ssb", "enter01.ssb"}));

    // Numbers outside 1 to 99, including one too large for any integer type, share the range
    // message; empty text or text that is not wholly a number gets the other; 1 is already taken
    // by enter01.ssb.
    struct Refusal {
        std::string text;
        std::string error;
    } refusals[] = {
        {"100", "Please enter a valid number between 1 and 99."},
        {"0", "Please enter a valid number between 1 and 99."},
        {"99999999999999999999", "Please enter a valid number between 1 and 99."},
        {"x", "Please enter a valid number."},
        {"7a", "Please enter a valid number."},
        {"", "Please enter a valid number."},
        {"1", "This script already exists."},
    };
    for (const auto& refusal : refusals) {
        EXPECT_EQ(add_script(page, refusal.text), refusal.error) << refusal.text;
    }
    // Cancelled: nothing, not even an error.
    EXPECT_EQ(add_script(page, "7", Gtk::RESPONSE_CANCEL), "");
    EXPECT_FALSE(project->file_exists("SCRIPT/T00P01/enter07.ssb"));
    EXPECT_FALSE(project->is_modified(ENTER));
    EXPECT_TRUE(told.empty());

    // Script 7 is written as enter07.ssb, its number padded to two digits.
    EXPECT_EQ(add_script(page, "7"), "");
    EXPECT_TRUE(project->file_exists("SCRIPT/T00P01/enter07.ssb"));
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{"SCRIPT/T00P01/enter07.ssb", "T00P01", "sse", "enter.sse"}}));
    EXPECT_EQ(column(page, "ssa_scripts", 1), (std::vector<std::string>{"enter00.ssb", "enter01.ssb", "enter07.ssb"}));
    // The new script is the last script choice, with id 7.
    auto choices = widget<Gtk::ComboBox>(page, "po_actor_script").get_model();
    int number = 0;
    choices->children()[choices->children().size() - 1]->get_value(0, number);
    EXPECT_EQ(number, 7);
    const auto record = scene_item(ENTER).record<SceneItemData>();
    EXPECT_EQ(record->scripts.back(), "enter07.ssb");
    EXPECT_EQ(page.get_talk_script_name(7), "enter07.ssb");
    EXPECT_TRUE(project->is_modified(ENTER));
    widget<Gtk::Notebook>(page, "ssa_utility").set_current_page(6);
    // The tab shows the list.
    const test::Screenshot scripts_tab = test::screenshot(*windows.front(), "scene_page_scripts");
    EXPECT_GT(scripts_tab.part(widget<Gtk::TreeView>(page, "ssa_scripts")).colours(), 1u);
    // The entry keeps its text for the next use.
    EXPECT_EQ(widget<Gtk::Entry>(page, "generic_input_dialog_entry").get_text(), "7");

    // Removing always refuses.
    std::string error;
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { error = box.property_text().get_value(); });
        // The remove tool shows a "Not implemented." box, and the added file stays.
        click_tool(page, "tool_script_remove");
    }
    EXPECT_EQ(error, "Not implemented.");
    EXPECT_TRUE(project->file_exists("SCRIPT/T00P01/enter07.ssb"));

    // An acting scene has exactly one script: adding and removing refuse before asking anything.
    auto& acting = show(ACTING);
    // In an acting scene both tools refuse before any input dialog, and the listener stays at its
    // one notice.
    for (const char* tool : {"tool_script_add", "tool_script_remove"}) {
        error.clear();
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { error = box.property_text().get_value(); });
        click_tool(acting, tool);
        EXPECT_EQ(error, "Acting scenes must have exactly one script assigned to them.") << tool;
    }
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(SceneFilesTest, ScriptsOpenInTheDebuggerAndOtherScenesOpenTheirPages) {
    std::vector<std::string> opened_scripts;
    ScriptModule::set_script_opener([&](const std::string& path) { opened_scripts.push_back(path); });
    auto& page = show();
    // Nothing selected: nothing opens.
    click_tool(page, "tool_script_edit");
    widget<Gtk::TreeView>(page, "ssa_scripts").get_selection()->select(Gtk::TreeModel::Path("1"));
    click_tool(page, "tool_script_edit");
    EXPECT_EQ(opened_scripts, std::vector<std::string>{"SCRIPT/T00P01/enter01.ssb"});

    // The scene list: the map's scenes, this one selected without a request.
    EXPECT_EQ(column(page, "ssa_scenes", 0), (std::vector<std::string>{"enter.sse", "m02a0201.ssa", "t00p01a.sss"}));
    EXPECT_EQ(selected_path(page, "ssa_scenes"), 0);
    EXPECT_TRUE(opened.empty());
    widget<Gtk::Notebook>(page, "ssa_utility").set_current_page(7);
    const test::Screenshot scenes_tab = test::screenshot(*windows.front(), "scene_page_scenes");
    EXPECT_GT(scenes_tab.part(widget<Gtk::TreeView>(page, "ssa_scenes")).colours(), 1u);  // the tab shows the list
    auto& acting = show(ACTING);
    EXPECT_EQ(selected_path(acting, "ssa_scenes"), 1);
    EXPECT_TRUE(opened.empty());

    // Each kind of scene is asked for by its extension and answered with its tree entry.
    auto& scenes = widget<Gtk::TreeView>(page, "ssa_scenes");
    // The order ends at row 0, which is already selected on this page, so each select moves the
    // selection and sends exactly one request for that scene's file.
    for (const auto& [row, path] : {std::pair{2, "SCRIPT/T00P01/t00p01a.sss"}, std::pair{1, ACTING},
                                    std::pair{0, ENTER}}) {
        opened.clear();
        scenes.get_selection()->select(Gtk::TreeModel::Path(std::to_string(row)));
        ASSERT_EQ(opened.size(), 1u) << path;
        EXPECT_EQ(opened.front().entry().item_data.record<SceneItemData>()->file, path);
    }
}

TEST_F(SceneFilesTest, ExportThenImportGivesAnEqualScene) {
    auto& page = show();
    const std::string before = scene_xml(*page.get_ssa());

    // Saved through the chooser: a name without extension gets xml.
    {
        // save_as answers the chooser with the scratch directory and the bare name "town"; the
        // page adds .xml.
        test::ModalSteps steps({test::save_as(scratch(), "town")});
        click_tool(page, "tool_scene_export");
    }
    ASSERT_TRUE(fs::exists(scratch() / "town.xml"));
    {
        std::ifstream in(scratch() / "town.xml");
        std::stringstream text;
        text << in.rdbuf();
        // The file holds exactly the prettified XML of the scene before any change.
        EXPECT_EQ(text.str(), before);
    }

    // A changed scene gets its exported state back, the same objects' content included.
    page.get_ssa()->layer_list.at(0)->actors.clear();
    page.get_ssa()->triggers.pop_back();
    {
        // Nothing to repair: no warning.
        test::DialogDriver driver([](Gtk::MessageDialog&) {});
        page.import_from((scratch() / "town.xml").string());
        EXPECT_FALSE(driver.saw_dialog());
    }
    EXPECT_EQ(scene_xml(*module->get_ssa(ENTER)), before);
    EXPECT_TRUE(project->is_modified(ENTER));

    // A cancelled export says so.
    std::string warning;
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { warning = box.property_text().get_value(); });
        // The file chooser is recognised by its GTK type and answered with cancel, after which the
        // page shows its warning.
        test::ModalSteps steps({{[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
                                 [](Gtk::Window& window) {
                                     gtk_dialog_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_CANCEL);
                                     return true;
                                 }}});
        click_tool(page, "tool_scene_export");
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(warning, "Export was canceled.");
}

TEST_F(SceneFilesTest, AFailedImportShowsTheErrorAndLeavesTheSceneDrawn) {
    auto& page = show();
    const std::string before = scene_xml(*page.get_ssa());
    // Unterminated XML, a different root element, a scene cut short, and a file that is never
    // written.
    struct Bad {
        std::string name;
        std::string content;  // nothing written: the file does not exist
    } bad_files[] = {
        {"broken.xml", "<Scene><Events>"},
        {"other.xml", "<Floor/>"},
        {"half.xml", "<Scene><Events><Event coroutine=\"1\"/></Events><Sectors/></Scene>"},
        {"missing.xml", ""},
    };
    for (const auto& bad : bad_files) {
        const fs::path file = scratch() / bad.name;
        // Empty content leaves the file unwritten, so import_from meets a missing path.
        if (!bad.content.empty()) std::ofstream(file) << bad.content;
        std::string title;
        {
            test::DialogDriver driver([&](Gtk::MessageDialog& box) { title = box.get_title(); });
            page.import_from(file.string());
            EXPECT_TRUE(driver.saw_dialog()) << bad.name;
        }
        EXPECT_EQ(title, "Error importing the scene.") << bad.name;
        // Each failure shows the import error box and leaves the scene's XML and drawing state
        // unchanged; no case marks the scene modified.
        EXPECT_EQ(scene_xml(*page.get_ssa()), before) << bad.name;
        EXPECT_TRUE(page.get_drawer()->drawing_is_active) << bad.name;
    }
    EXPECT_FALSE(project->is_modified(ENTER));

    // The canvas paints the scene again.
    auto& area = widget<Gtk::DrawingArea>(page, "ssa_draw");
    // The drawer paints straight into an ARGB32 surface of the canvas's allocated size; any
    // nonzero byte after flush means something was drawn.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, area.get_allocated_width(),
                                               area.get_allocated_height());
    page.get_drawer()->draw(Cairo::Context::create(surface));
    surface->flush();
    const unsigned char* data = surface->get_data();
    EXPECT_TRUE(std::any_of(data, data + surface->get_stride() * surface->get_height(),
                            [](unsigned char byte) { return byte != 0; }));
}

}  // namespace
}  // namespace lanternox::script
