// The floor page's XML exchange on the small demo ROM: the export tree's ticks, the export dialog
// with and without a file, and imports that fail without touching the floor.
#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/treestore.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/read_file.h"
#include "lanternox/core/ui/ui_utils.h"
#include "floor_page_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/floor_xml.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox {
namespace {

using dungeon::FloorViewInfo;
using dungeon::LxDungeonFloorPage;
namespace lf = lanternox_files;

// The columns of the export tree.
constexpr int FLOOR_XML_DUNGEON = 0;
constexpr int FLOOR_XML_FLOOR = 1;
constexpr int FLOOR_XML_IS_FLOOR = 2;
// FLOOR_XML_SELECTED holds a row's tick, and FLOOR_XML_INCONSISTENT is set on a dungeon or group
// row whose floors are only partly ticked; in that case its own SELECTED is false, as the first
// test shows.
constexpr int FLOOR_XML_SELECTED = 5;
constexpr int FLOOR_XML_INCONSISTENT = 6;

// Adds helpers that read and tick the page's export tree, snapshot the floor data and the saved
// ROM, write scratch files, and count how often the page asks for its view to be rebuilt.
class FloorXmlExchangeTest : public test::FloorPageFixture {
protected:
    // Passing FALSE to g_setenv keeps a GSETTINGS_BACKEND already set in the environment. The
    // variable is set before the base SetUp runs.
    void SetUp() override {
        // File choosers keep their settings in memory.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        FloorPageFixture::SetUp();
        // Every call the page makes to rebuild its view only raises `reloads`, so the import tests
        // can assert exactly how many rebuilds an action caused (0 on failure, 1 on success).
        set_view_reloader([this] { ++reloads; });
    }
    void TearDown() override {
        // The reloader is cleared before the base teardown because the stored lambda captures
        // `this`.
        set_view_reloader(nullptr);
        FloorPageFixture::TearDown();
    }

    // Returns a copy of the floor, not a reference, so a value taken before an action can be
    // compared with one taken after it.
    lf::MappaFloor floor_at(int dungeon_id, int floor_key) {
        return *module->get_mappa_floor(FloorViewInfo(floor_key, std::make_shared<dungeon::DungeonViewInfo>(dungeon_id, true)));
    }
    // Serializes the whole mappa, so two equal results show that no floor in any dungeon changed,
    // not just the one under test.
    std::vector<uint8_t> mappa_bytes() { return lf::FileType::MAPPA_BIN.serialize(*module->get_mappa()); }
    // The ROM file as a save now writes it.
    std::vector<uint8_t> rom_bytes() {
        // Each modified path is prepared before the save so its changes reach the written file;
        // the bytes are then read back from the project's file.
        for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
        project->save_as_is();
        return lxbase::read_file(project->filename());
    }

    static bool flag(const Gtk::TreeModel::Row& row, int column) {
        bool value = false;
        row.get_value(column, value);
        return value;
    }
    static int number(const Gtk::TreeModel::Row& row, int column) {
        int value = 0;
        row.get_value(column, value);
        return value;
    }
    // Calls the page's own toggle handler with the row's path string, as the tick cell would, so
    // spreading to children and marking parents run through the page's code. A second tick on the
    // same row reverses the first.
    void tick(const Gtk::TreeModel::iterator& row) {
        page->on_cr_export_selected_toggled(page->get_export_store()->get_path(row).to_string());
    }
    // Ticks the floor row of (dungeon, floor) wherever it lies in the tree.
    void tick_floor(const Gtk::TreeNodeChildren& rows, int dungeon_id, int floor_id) {
        // Walks the whole tree and does not stop at the first match, so every floor row with this
        // dungeon and floor id is toggled, at any depth.
        for (const auto& row : rows) {
            if (flag(row, FLOOR_XML_IS_FLOOR) && number(row, FLOOR_XML_DUNGEON) == dungeon_id &&
                number(row, FLOOR_XML_FLOOR) == floor_id) {
                tick(row);
            }
            tick_floor(row.children(), dungeon_id, floor_id);
        }
    }
    // A root row with at least two dungeon rows below it, each with floors.
    std::optional<Gtk::TreeModel::iterator> group_row() {
        // Only the first dungeon row below a root is checked for floors. The first matching root
        // row in store order is returned.
        for (const auto& row : page->get_export_store()->children()) {
            if (row.children().size() >= 2 && !row.children().begin()->children().empty()) return row;
        }
        return std::nullopt;
    }
    std::filesystem::path write_file(const std::string& name, const std::string& text) {
        const auto path = temp_config->path() / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is handed back.
        std::ofstream(path) << text;
        return path;
    }

    // Counts reloader calls since SetUp.
    int reloads = 0;
};

// A tick on a dungeon spreads to all its floors. A parent is SELECTED only when all its children
// are ticked, and INCONSISTENT when only some are.
TEST_F(FloorXmlExchangeTest, TicksSpreadDownAndMarkParentsInconsistent) {
    open();
    build_page(1, 0);
    page->fill_export_store();
    const auto store = page->get_export_store();
    // The dojo dungeons come last, each with its own floors from 0.
    const auto dojo = store->children()[store->children().size() - 1];
    // The dojo range is inclusive, so FIRST..LAST gives LAST - FIRST + 1 dungeon rows.
    EXPECT_EQ(dojo.children().size(), static_cast<size_t>(dungeon::DOJO_DUNGEONS_LAST - dungeon::DOJO_DUNGEONS_FIRST + 1));
    EXPECT_EQ(number(*dojo.children().begin()->children().begin(), FLOOR_XML_DUNGEON), dungeon::DOJO_DUNGEONS_FIRST);
    EXPECT_EQ(number(*dojo.children().begin()->children().begin(), FLOOR_XML_FLOOR), 0);

    const auto group = group_row();
    ASSERT_TRUE(group.has_value()) << "the demo ROM has a group of dungeons";
    const auto first_dungeon = (*group)->children().begin();
    const auto second_dungeon = std::next(first_dungeon);
    // A group's later dungeon continues the floor numbering.
    EXPECT_GT(number(*second_dungeon->children().begin(), FLOOR_XML_FLOOR), 0);

    tick(first_dungeon);
    for (const auto& floor_row : first_dungeon->children()) {
        EXPECT_TRUE(flag(floor_row, FLOOR_XML_SELECTED));
        EXPECT_TRUE(flag(floor_row, FLOOR_XML_IS_FLOOR));
    }
    // One of two dungeons: the group disagrees.
    EXPECT_TRUE(flag(**group, FLOOR_XML_INCONSISTENT));
    EXPECT_FALSE(flag(**group, FLOOR_XML_SELECTED));

    tick(second_dungeon);
    EXPECT_FALSE(flag(**group, FLOOR_XML_INCONSISTENT));
    EXPECT_TRUE(flag(**group, FLOOR_XML_SELECTED));

    const auto one_floor = first_dungeon->children().begin();
    // Unticking one floor of a fully ticked dungeon makes both the dungeon and its group
    // inconsistent and unticked. Ticking it again restores both, so the marks are recomputed
    // upward on each toggle.
    tick(one_floor);
    EXPECT_FALSE(flag(*one_floor, FLOOR_XML_SELECTED));
    for (const auto& row : {first_dungeon, *group}) {
        EXPECT_TRUE(flag(*row, FLOOR_XML_INCONSISTENT));
        EXPECT_FALSE(flag(*row, FLOOR_XML_SELECTED));
    }
    tick(one_floor);
    for (const auto& row : {first_dungeon, *group}) {
        EXPECT_FALSE(flag(*row, FLOOR_XML_INCONSISTENT));
        EXPECT_TRUE(flag(*row, FLOOR_XML_SELECTED));
    }
    // Ticking only changes the export tree, never the project.
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(FloorXmlExchangeTest, TheExportAppliesToTickedFloorsOnlyWhenTheFileWasChosen) {
    open();
    build_page(1, 0);
    auto source = floor_at(1, 0);
    auto target_before = floor_at(2, 0);
    // The two floors must differ, or an apply to dungeon 2 could not be seen.
    ASSERT_NE(source.layout, target_before.layout);
    const auto is_export_dialog = [](Gtk::Window& w) { return w.get_title() == "Export floor"; };
    // Ticks dungeon 2's first floor, sets the file switch and applies.
    const auto apply_with = [&](bool tick_target, bool file) {
        // The ticks are made inside the step, while the export dialog is showing; the switch
        // decides whether a file chooser follows APPLY.
        return test::ModalSteps::Step{is_export_dialog, [this, tick_target, file](Gtk::Window& w) {
                                          if (tick_target) tick_floor(page->get_export_store()->children(), 2, 0);
                                          test::find_child<Gtk::Switch>(w, "export_file_switch")->set_active(file);
                                          static_cast<Gtk::Dialog&>(w).response(Gtk::RESPONSE_APPLY);
                                          return true;
                                      }};
    };
    // Matches any GTK file chooser dialog and answers it through the C API with CANCEL.
    const auto chooser_cancel = test::ModalSteps::Step{
        [](Gtk::Window& w) { return GTK_IS_FILE_CHOOSER_DIALOG(w.gobj()); },
        [](Gtk::Window& w) {
            gtk_dialog_response(GTK_DIALOG(w.gobj()), GTK_RESPONSE_CANCEL);
            return true;
        }};
    std::string cancelled_text;
    // Matches any message box, keeps its text and closes it with OK.
    const auto cancelled_box = test::ModalSteps::Step{
        [](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
        [&](Gtk::Window& w) {
            auto& box = static_cast<Gtk::MessageDialog&>(w);
            cancelled_text = box.property_text().get_value();
            box.response(Gtk::RESPONSE_OK);
            return true;
        }};

    // The file chooser cancelled: nothing is applied, even to the ticked floor.
    {
        // The steps run in order. steps_done of 3 shows that the export dialog, the chooser and
        // the cancel box all appeared.
        test::ModalSteps steps({apply_with(true, true), chooser_cancel, cancelled_box});
        page->on_btn_export_clicked();
        EXPECT_EQ(steps.steps_done(), 3u);
    }
    EXPECT_EQ(cancelled_text, "Export was canceled.");
    EXPECT_EQ(floor_at(2, 0), target_before);
    EXPECT_TRUE(project->get_modified_paths().empty());

    // No file and no floor ticked: nothing changes.
    {
        // With neither a file nor a tick, only the export dialog appears (steps_done 1).
        test::ModalSteps steps({apply_with(false, false)});
        page->on_btn_export_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(floor_at(2, 0), target_before);
    EXPECT_TRUE(project->get_modified_paths().empty());

    // No file, the floor ticked: the floor takes this floor's parts.
    {
        // Without a file no chooser appears, and the ticked floor is overwritten directly.
        test::ModalSteps steps({apply_with(true, false)});
        page->on_btn_export_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    const auto target_after = floor_at(2, 0);
    EXPECT_EQ(target_after.layout, source.layout);
    EXPECT_EQ(target_after.monsters, source.monsters);
    EXPECT_TRUE(project->is_modified(lf::MAPPA_PATH));
    // The floor exported from is left unchanged.
    EXPECT_EQ(floor_at(1, 0), source);
}

TEST_F(FloorXmlExchangeTest, AnExportWritesTheChosenFileOrSaysWhyItCouldNot) {
    open();
    build_page(1, 0);
    // The item categories are needed to read the written XML back into a floor.
    const auto categories = project->load_rom_data()->dungeon_data.item_categories;
    const auto source = floor_at(1, 0);
    // Ticks the floor of (dungeon, 0), asks for a file and applies.
    const auto export_to = [this](int dungeon_id) {
        return test::ModalSteps::Step{[](Gtk::Window& w) { return w.get_title() == "Export floor"; },
                                      [this, dungeon_id](Gtk::Window& w) {
                                          tick_floor(page->get_export_store()->children(), dungeon_id, 0);
                                          test::find_child<Gtk::Switch>(w, "export_file_switch")->set_active(true);
                                          static_cast<Gtk::Dialog&>(w).response(Gtk::RESPONSE_APPLY);
                                          return true;
                                      }};
    };
    // A file chosen: the file holds the floor (".xml" added to the name), the ticked floor takes it.
    {
        // The file is saved as "exported" in the temporary folder; the page adds ".xml" to the
        // name.
        test::ModalSteps steps({export_to(2), test::save_as(temp_config->path(), "exported")});
        page->on_btn_export_clicked();
    }
    const auto written = temp_config->path() / "exported.xml";
    ASSERT_TRUE(std::filesystem::exists(written));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(written.c_str()));
    // Reading the file back must give the source floor exactly, so the export loses nothing.
    EXPECT_EQ(lf::mappa_floor_from_xml(document.document_element(), categories), source);
    EXPECT_EQ(floor_at(2, 0).layout.tileset_id, source.layout.tileset_id);

    // A folder that cannot be written to: the user is told where, and nothing is applied.
    const auto target_before = floor_at(3, 0);
    ASSERT_NE(target_before.layout, source.layout);
    std::vector<std::pair<std::string, std::string>> boxes;
    {
        // Collects the title and text of every message box, so the count below shows exactly one
        // error was shown.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            boxes.emplace_back(box.get_title(), box.property_text().get_value());
        });
        // The file is to be written under /proc.
        test::ModalSteps steps({export_to(3), test::save_as("/proc", "exported")});
        page->on_btn_export_clicked();
        // Waits until a box has appeared or the 2.0 limit passes.
        test::iterate_until([&] { return !boxes.empty(); }, 2.0);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Error exporting the floor.");
    // rfind(prefix, 0) == 0 is a starts-with test. The text must open with this sentence, and
    // anything after the newline may vary.
    EXPECT_EQ(boxes[0].second.rfind("The floor could not be written to /proc/exported.xml. Nothing was applied to "
                                    "other floors.\n",
                                    0),
              0u)
        << boxes[0].second;
    // The ticked floor of dungeon 3 is left as it was after the failed write.
    EXPECT_EQ(floor_at(3, 0), target_before);
}

TEST_F(FloorXmlExchangeTest, ABadFileShowsTheParserMessageAndChangesNothing) {
    open();
    build_page(1, 0);
    const auto categories = project->load_rom_data()->dungeon_data.item_categories;
    const auto other = floor_at(2, 0);
    // A good layout with a monster list that cannot be read.
    auto document = lf::mappa_floor_to_xml(other, categories);
    // The first monster's md_index becomes "many", so the document parses but its monster list
    // cannot be read; the message must quote the bad value.
    document.document_element().child("MonsterList").first_child().attribute("md_index").set_value("many");
    const auto bad_monsters = write_file("bad_monsters.xml", lf::prettify(document.document_element()));
    const auto not_xml = write_file("not_xml.xml", "this is <no xml");
    const auto before = mappa_bytes();

    struct Case {
        std::filesystem::path file;
        const char* message_part;
    };
    // Each case picks its file in the chooser (one step) and catches the error box. The floor,
    // reload count and modified paths must stay as they were.
    for (const auto& c : {Case{not_xml, "no XML document"}, Case{bad_monsters, "many"}}) {
        SCOPED_TRACE(c.file.filename().string());
        std::string text;
        std::string title;
        test::ModalSteps steps({test::open_file(c.file)});
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            text = box.property_text().get_value();
            title = box.get_title();
        });
        page->on_btn_import_clicked();
        test::iterate_until([&] { return !text.empty(); }, 2.0);
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_NE(text.find(c.message_part), std::string::npos) << text;
        EXPECT_EQ(title, "Error importing the floor.");
        EXPECT_EQ(mappa_bytes(), before);
        EXPECT_EQ(reloads, 0);
        EXPECT_TRUE(project->get_modified_paths().empty());
    }

    // A good file changes the floor and asks for the view to be built again.
    const auto good = write_file("good.xml", lf::prettify(lf::mappa_floor_to_xml(other, categories).document_element()));
    // Calling import_floor_file directly skips the chooser. The floor the page shows, (1, 0),
    // takes dungeon 2's layout.
    page->import_floor_file(good.string());
    EXPECT_EQ(floor_at(1, 0).layout, other.layout);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(project->is_modified(lf::MAPPA_PATH));
}

TEST_F(FloorXmlExchangeTest, ValuesNoPageOffersAreRefusedAndTheFloorNumberStays) {
    open();
    const auto categories = project->load_rom_data()->dungeon_data.item_categories;
    // rom_bytes saves the project, so this snapshot and the one taken after the refusals are
    // written the same way.
    const auto rom_before = rom_bytes();
    const auto mappa_before = mappa_bytes();
    struct Case {
        const char* node;  // FloorLayout or Monster (the first of the list)
        const char* attribute;
        const char* value;
    };
    // Each would be stored, and the floor page (and the page of a fixed room the floor uses) would
    // never open again.
    const Case cases[] = {
        {"FloorLayout", "tileset_id", "250"},
        {"FloorLayout", "music_id", "40"},  // the demo ROM's music list has 40 entries
        {"FloorLayout", "structure", "77"},
        {"FloorLayout", "weather", "99"},
        {"FloorLayout", "darkness_level", "9"},
        {"Monster", "md_index", "0"},
        {"Monster", "md_index", "60000"},
    };
    // Each case starts from a fresh export of floor (1, 0) with one attribute changed, and imports
    // it into two floors at once.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        auto document = lf::mappa_floor_to_xml(floor_at(1, 0), categories);
        // For "Monster" the first Monster under MonsterList is edited; otherwise the named child
        // of the root is edited.
        auto node = std::string(c.node) == "Monster" ? document.document_element().child("MonsterList").child("Monster")
                                                     : document.document_element().child(c.node);
        node.attribute(c.attribute).set_value(c.value);
        try {
            // Reaching ADD_FAILURE means the import stored the value instead of throwing.
            module->import_from_xml({{2, 0}, {3, 0}}, document.document_element());
            ADD_FAILURE() << "imported";
        } catch (const lf::UserValueError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.attribute), std::string::npos) << message;
            // The value is searched with a leading space so it must stand as its own word. For
            // example, "...sets tileset_id to 250..." contains " 250".
            EXPECT_NE(message.find(std::string(" ") + c.value), std::string::npos) << message;
        }
        // A refused import into two floors leaves the mappa byte for byte unchanged and marks
        // nothing modified.
        EXPECT_EQ(mappa_bytes(), mappa_before);
        EXPECT_TRUE(project->get_modified_paths().empty());
    }

    // Through the page, the refusal is shown as the user's mistake and the floor stays.
    build_page(1, 0);
    // The file holds dungeon 2's floor with tileset 250 and is imported through the page's
    // chooser.
    auto document = lf::mappa_floor_to_xml(floor_at(2, 0), categories);
    document.document_element().child("FloorLayout").attribute("tileset_id").set_value("250");
    const auto file = write_file("tileset_250.xml", lf::prettify(document.document_element()));
    std::string text;
    std::string title;
    {
        test::ModalSteps steps({test::open_file(file)});
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            text = box.property_text().get_value();
            title = box.get_title();
        });
        page->on_btn_import_clicked();
        test::iterate_until([&] { return !text.empty(); }, 2.0);
    }
    EXPECT_EQ(title, "Error importing the floor.");
    EXPECT_EQ(text, "The floor sets tileset_id to 250, which the floor editor does not offer.");
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(mappa_bytes(), mappa_before);
    // Saved again after the refusals, the ROM bytes equal the snapshot taken at the start.
    EXPECT_EQ(rom_bytes(), rom_before) << "saved after the refusals, the ROM is as it was";

    // An import keeps the floor number of the floor it goes to: floor 1 of dungeon 1 into the
    // floor at position 5 of dungeon 3's list.
    const auto source = floor_at(1, 0);
    // The source's floor number is 1 and the target's is 6, so keeping or overwriting the number
    // can be told apart.
    ASSERT_EQ(source.layout.floor_number, 1);
    ASSERT_EQ(floor_at(3, 5).layout.floor_number, 6);
    module->import_from_xml({{3, 5}}, lf::mappa_floor_to_xml(source, categories).document_element());
    // Everything in the layout comes from the source except floor_number, which stays at the
    // target's 6.
    auto expected = source.layout;
    expected.floor_number = 6;
    EXPECT_EQ(floor_at(3, 5).layout, expected);
}

TEST_F(FloorXmlExchangeTest, AnImportIntoSeveralFloorsIsAllOrNothing) {
    open();
    const auto categories = project->load_rom_data()->dungeon_data.item_categories;
    const auto source = floor_at(1, 0);
    const auto before = mappa_bytes();
    const auto document = lf::mappa_floor_to_xml(source, categories);
    // The last floor does not exist: the first one is left as it was.
    EXPECT_THROW(module->import_from_xml({{2, 0}, {2, 999}}, document.document_element()), std::out_of_range);
    EXPECT_EQ(mappa_bytes(), before);
    EXPECT_TRUE(project->get_modified_paths().empty());
    // With only existing floors listed, every listed floor takes the source layout.
    module->import_from_xml({{2, 0}, {3, 0}}, document.document_element());
    EXPECT_EQ(floor_at(2, 0).layout, source.layout);
    EXPECT_EQ(floor_at(3, 0).layout, source.layout);
}

}  // namespace
}  // namespace lanternox
