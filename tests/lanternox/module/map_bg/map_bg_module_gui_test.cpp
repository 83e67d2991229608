/*
 * GUI tests of the map background module, run against a demo project. The fixture reads the
 * module's item tree: a "Map Backgrounds" root, a row of folders under it, and one entry for each
 * level of the background list. Small helpers find rows and list indices by name, collect the
 * project's marked paths, and capture the text of the single message box that an action shows. The
 * tests check the tree layout, open requests, shared file models, how edits mark files and rows,
 * BPA slot shifting, the tile and palette providers, adding a map from the main page and its
 * reused input dialog, and the logo stamp. The last two tests compare the bundled data files
 * without the fixture.
 */
#include "lanternox/module/map_bg/module.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/map_bg/add_created_with_logo.h"
#include "lanternox/module/map_bg/map_bg_animated_tile_provider.h"
#include "lanternox/module/map_bg/map_bg_palette_provider.h"
#include "lanternox/module/map_bg/map_bg_static_tile_provider.h"
#include "lanternox/module/map_bg/widget/main_page.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using map_bg::AddCreatedWithLogo;
using map_bg::LxMapBgMainPage;
using map_bg::MapBgModule;
namespace fs = std::filesystem;
namespace lf = lanternox_files;

// Folder labels in the expected tree order. The tests place a map by comparing its name's first
// character with the first character of each label except the last, so "Others" collects every
// name that matches no letter.
const std::vector<std::string> FOLDERS = {"S - System", "T - Town",   "D - Dungeon", "G - Guild", "H - Habitat",
                                          "P - Places", "V - Visual", "W - Weather", "Others"};

// The fixture's helpers use the inherited module, project, tree, page and window members.
class MapBgModuleTest : public test::DemoProjectTest<MapBgModule> {
protected:
    MapBgModuleTest() : DemoProjectTest("map_bg") {}

    ItemTreeEntryRef root_row() const { return top_row("Map Backgrounds"); }
    // Linear scan of the root's children by name. It throws instead of returning a default row, so
    // a folder that is missing makes the calling test fail at once.
    ItemTreeEntryRef folder_row(const std::string& label) const {
        for (const auto& row : root_row().children()) {
            if (row.entry().name == label) return row;
        }
        throw std::logic_error("No folder " + label);
    }
    // Copies the row's path and moves it up one level. For a map entry this reads the label of its
    // folder; for a folder it reads the root's name.
    std::string parent_label(const ItemTreeEntryRef& row) const {
        Gtk::TreeModel::Path path = row.path();
        path.up();
        return Glib::ustring((*tree->store()->get_iter(path))[ItemTree::columns().name]).raw();
    }
    bool row_modified(const ItemTreeEntryRef& row) const { return (*row.iter())[ItemTree::columns().modified]; }
    // Returns the first level whose BMA name matches, so a duplicate name resolves to the lower
    // index. The result is int64_t because the module's getters take that type.
    int64_t index_of(const std::string& name) const {
        const auto& level = module->bgs().level;
        for (size_t i = 0; i < level.size(); ++i) {
            if (level[i].bma_name == name) return static_cast<int64_t>(i);
        }
        throw std::logic_error("No map " + name);
    }
    // A set, so that comparisons ignore the order and repeats of get_modified_paths.
    std::set<std::string> marked() const {
        const auto paths = project->get_modified_paths();
        return {paths.begin(), paths.end()};
    }

    // The page beside the project's tree.
    LxMapBgMainPage& show_main_page() {
        // Called first so that each call starts from a fresh page and window.
        close_page();
        const ItemTreeEntry entry = root_row().entry();
        // The page is built by the root entry's own view class from its item data.
        page = entry.view_class->create_widget(*module, entry.item_data);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 480);
        auto* pane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_size_request(240, -1);
        // The tree view shares the fixture tree's store, so marks and new rows the module makes
        // show up in this window.
        auto* view_w = Gtk::make_managed<Gtk::TreeView>(tree->store());
        view_w->append_column("", ItemTree::columns().final_label);
        view_w->expand_all();
        scrolled->add(*view_w);
        pane->pack_start(*scrolled, false, true);
        pane->pack_start(*page, true, true);
        window->add(*pane);
        window->show_all();
        // Lets GTK handle pending events so the widgets are realised before a test drives them.
        test::process_pending();
        // A reference dynamic_cast throws std::bad_cast if the root's view class built some other
        // widget.
        return dynamic_cast<LxMapBgMainPage&>(*page);
    }

    // Runs `action`, which shows one message box; the box's text (empty when none showed).
    std::string message_of(const std::function<void()>& action, Gtk::Window** transient = nullptr) {
        std::string text;
        // The driver is built before action() runs, so it is in place when the box appears. The
        // transient window is written only when the caller passes somewhere to store it.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            text = box.property_text().get_value().raw();
            if (transient) *transient = box.get_transient_for();
        });
        action();
        return text;
    }
};

TEST_F(MapBgModuleTest, TreeListsFoldersInOrderAndEveryMapUnderItsLetter) {
    const ItemTreeEntry root = root_row().entry();
    EXPECT_EQ(root.icon, "lanternox-e-mapbg-symbolic");
    ASSERT_NE(root.view_class, nullptr);
    EXPECT_EQ(root.view_class->name(), "LxMapBgMainPage");
    EXPECT_EQ(root.item_data, ItemData(0));

    // Only children with the folder icon are counted, so any map rows directly under the root
    // would not disturb the order check.
    std::vector<std::string> labels;
    for (const auto& row : root_row().children()) {
        if (row.entry().icon == "lanternox-folder-symbolic") labels.push_back(row.entry().name);
    }
    EXPECT_EQ(labels, FOLDERS);

    auto system = folder_row("S - System").entry();
    EXPECT_EQ(system.view_class->name(), "LxStatusPage");
    auto system_data = system.item_data.record<LxStatusPageData>();
    ASSERT_NE(system_data, nullptr);
    EXPECT_EQ(system_data->icon_name, "lanternox-illust-map");
    EXPECT_EQ(system_data->title, "Map Background category \"S - System\"");
    EXPECT_EQ(system_data->description, "This section contains all the map backgrounds, that start with the letter S.");
    auto others_data = folder_row("Others").entry().item_data.record<LxStatusPageData>();
    ASSERT_NE(others_data, nullptr);
    EXPECT_EQ(others_data->title, "Map Backgrounds for other maps");

    // tree_entries runs parallel to the level list: entry i names level i and carries ItemData(i).
    const auto& level = module->bgs().level;
    ASSERT_EQ(module->tree_entries().size(), level.size());
    for (size_t i = 0; i < level.size(); ++i) {
        const ItemTreeEntryRef& row = module->tree_entries()[i];
        const ItemTreeEntry entry = row.entry();
        EXPECT_EQ(entry.name, level[i].bma_name);
        EXPECT_EQ(entry.icon, "lanternox-e-mapbg-symbolic");
        EXPECT_EQ(entry.view_class->name(), "LxMapBgBgPage");
        EXPECT_EQ(entry.item_data, ItemData(i));
        const std::string& name = level[i].bma_name;
        // The search stops before "Others" and compares case-sensitively; an empty name matches
        // nothing. For example, "S05P01A" has 'S' and lands in "S - System", "Z01P01A10" lands in
        // "Others" because no folder starts with 'Z', and "e01p01a_free" lands in "Others" because
        // 'e' differs from 'E'.
        const auto letter = std::find_if(FOLDERS.begin(), FOLDERS.end() - 1,
                                         [&](const std::string& f) { return !name.empty() && f[0] == name[0]; });
        EXPECT_EQ(parent_label(row), letter == FOLDERS.end() - 1 ? "Others" : *letter) << name;
    }
    // The demo ROM's names outside the letters, and a lower-case one.
    EXPECT_EQ(parent_label(module->tree_entries()[index_of("Z01P01A10")]), "Others");
    EXPECT_EQ(parent_label(module->tree_entries()[index_of("e01p01a_free")]), "Others");
    EXPECT_EQ(parent_label(module->tree_entries()[index_of("S05P01A")]), "S - System");

    // Until its editor page exists, an entry shows a status page naming the map.
    const ItemTreeEntry s05 = module->tree_entries()[index_of("S05P01A")].entry();
    // Only checks that the status view class returns some widget.
    std::unique_ptr<Gtk::Widget> shown = s05.view_class->create_widget(*module, s05.item_data);
    EXPECT_NE(shown, nullptr);
}

// Only an integer identifier in [0, size) with the "map_bg" type is answered. The end index, -1, a
// map's name given as text, and another request type all give no answer.
TEST_F(MapBgModuleTest, OpenRequestsAnswerOnlyIndicesOfTheList) {
    const auto size = static_cast<int64_t>(module->bgs().level.size());
    struct Case {
        std::string type;
        ItemData identifier;
        std::optional<int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"map_bg", 0, 0},
        {"map_bg", size - 1, size - 1},
        {"map_bg", size, std::nullopt},
        {"map_bg", -1, std::nullopt},
        {"map_bg", "S05P01A", std::nullopt},
        {"scene", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = module->handle_request(OpenRequest(c.type, c.identifier));
        ASSERT_EQ(answer.has_value(), c.expected.has_value()) << c.type << " " << c.identifier.to_string();
        if (answer) {
            // An answer must be the tree entry at the requested index.
            EXPECT_TRUE(*answer == module->tree_entries()[static_cast<size_t>(*c.expected)]);
        }
    }
}

// S01P01A and S01P01B are expected to get the very same BPL and BPC objects but different BMA
// objects. Asking twice for one index returns the same pointer.
TEST_F(MapBgModuleTest, EntriesNamingOneFileShareItsModel) {
    const int64_t a = index_of("S01P01A");
    const int64_t b = index_of("S01P01B");
    EXPECT_EQ(module->get_bpl(a), module->get_bpl(b));
    EXPECT_EQ(module->get_bpc(a), module->get_bpc(b));
    EXPECT_NE(module->get_bma(a), module->get_bma(b));
    EXPECT_EQ(module->get_bma(a), module->get_bma(a));

    // Level 1 always has eight BPA slots; a slot's pointer is null exactly where its name is
    // unset.
    const auto bpas = module->get_bpas(1);
    ASSERT_EQ(bpas.size(), 8u);
    const auto& slots = module->get_level_entry(1).bpa_names;
    for (size_t s = 0; s < 8; ++s) EXPECT_EQ(bpas[s] != nullptr, slots[s].has_value()) << s;
    // An index equal to the list size throws std::out_of_range rather than reading past the end.
    EXPECT_THROW(module->get_bma(static_cast<int64_t>(module->bgs().level.size())), std::out_of_range);
}

TEST_F(MapBgModuleTest, ScriptLevelsOfAMapAreThoseWithItsMapid) {
    const auto levels = project->load_rom_data()->script_data.level_list_by_id();
    ASSERT_FALSE(levels.empty());
    // The expected levels follow the iteration order of level_list_by_id, and the first match is
    // what get_associated_script_map must return.
    const uint16_t mapid = levels.begin()->second.mapid;
    std::vector<std::string> expected;
    for (const auto& [id, level] : levels) {
        if (level.mapid == mapid) expected.push_back(level.name);
    }
    std::vector<std::string> found;
    for (const auto& level : module->get_all_associated_script_maps(mapid)) found.push_back(level.name);
    EXPECT_EQ(found, expected);
    ASSERT_TRUE(module->get_associated_script_map(mapid).has_value());
    EXPECT_EQ(module->get_associated_script_map(mapid)->name, expected.front());

    // The list index of Z01P01A10 is passed as the map id, and the test expects no script level
    // for it.
    const int64_t unused = index_of("Z01P01A10");
    EXPECT_TRUE(module->get_all_associated_script_maps(unused).empty());
    EXPECT_FALSE(module->get_associated_script_map(unused).has_value());
}

TEST_F(MapBgModuleTest, EditsMarkTheirFilesAndTheTreeUpwards) {
    const int64_t town = 1;
    const auto& entry = module->get_level_entry(town);
    ASSERT_TRUE(entry.bpa_names[1] && entry.bpa_names[5]) << "the demo's town animates slots 2 and 6";
    // Marked paths use lower-case file names, while list entries keep the case they were stored
    // with.
    const auto lower = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    // Every file a map shows must be opened before a mark; the editor page opens them.
    module->get_bma(town), module->get_bpc(town), module->get_bpl(town), module->get_bpas(town);

    struct Case {
        std::string what;
        std::function<void()> action;
        std::set<std::string> newly_marked;
        bool tree_marked;
    };
    const std::string list = "MAP_BG/bg_list.dat";
    // A map edit marks its BMA, BPC, BPL and both animated BPA files, plus the tree. A slot change
    // on level 0 marks only the list file and no map row.
    const std::vector<Case> cases = {
        {"map edit",
         [&] { module->mark_as_modified(town); },
         {"MAP_BG/" + lower(entry.bma_name) + ".bma", "MAP_BG/" + lower(entry.bpc_name) + ".bpc",
          "MAP_BG/" + lower(entry.bpl_name) + ".bpl", "MAP_BG/" + lower(*entry.bpa_names[1]) + ".bpa",
          "MAP_BG/" + lower(*entry.bpa_names[5]) + ".bpa"},
         true},
        {"slot change", [&] { module->set_level_entry_bpa(0, 7, std::nullopt); }, {list}, false},
    };
    for (const auto& c : cases) {
        // Only paths added by this case are compared, so marks left by earlier cases do not count.
        const auto before = marked();
        c.action();
        std::set<std::string> added;
        for (const auto& path : marked()) {
            if (!before.contains(path)) added.insert(path);
        }
        EXPECT_EQ(added, c.newly_marked) << c.what;
    }
    EXPECT_TRUE(row_modified(module->tree_entries()[town]));
    // The mark on an entry also spreads to its folder and to the root.
    EXPECT_TRUE(row_modified(folder_row(parent_label(module->tree_entries()[town]))));
    EXPECT_TRUE(row_modified(root_row()));
    EXPECT_FALSE(row_modified(module->tree_entries()[0])) << "a list change marks no map entry";
}

TEST_F(MapBgModuleTest, RemovingTheUpperLayerMovesItsAnimatedTilesDown) {
    const int64_t index = 0;
    lf::BgListEntry entry = module->get_level_entry(index);
    // Fills all eight slots with "A" to "H" so every move can be traced.
    for (size_t s = 0; s < 8; ++s) entry.bpa_names[s] = std::string(1, static_cast<char>('A' + s));
    module->set_level_entry(index, entry);
    module->remove_bpa_upper_layer(index);
    const auto& slots = module->get_level_entry(index).bpa_names;
    // Slots 4 to 7 move down to 0 to 3, and the upper four are cleared; for example, "E" goes from
    // slot 4 to slot 0.
    const std::vector<std::optional<std::string>> expected = {"E", "F", "G", "H", std::nullopt,
                                                              std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(std::vector<std::optional<std::string>>(slots.begin(), slots.end()), expected);
    // An exact vector comparison: setting and shifting slots marks the list file and nothing else.
    EXPECT_EQ(project->get_modified_paths(), std::vector<std::string>{"MAP_BG/bg_list.dat"});
}

TEST_F(MapBgModuleTest, ProvidersHandOutTheMapsTilesAndPalettes) {
    const int64_t town = 1;
    auto bpl = module->get_bpl(town);
    // Ensures the demo BPL has fewer than 16 palettes, so the next check shows that the provider
    // always reports 16.
    ASSERT_LT(bpl->number_palettes, 16u);
    map_bg::MapBgPaletteProvider palettes(bpl);
    EXPECT_EQ(palettes.number_of_palettes(), 16u);
    EXPECT_EQ(palettes.get(), bpl->palettes);
    EXPECT_EQ(palettes.animation_length(), bpl->animation_palette.size());
    EXPECT_EQ(palettes.apply_palette_animations(1), bpl->apply_palette_animations(1));

    auto bpc = module->get_bpc(town);
    // A provider for BPC layer 1. get_image with palette 2 returns one strip 8 pixels wide and 8
    // pixels tall per tile, with the tiles stacked vertically.
    map_bg::MapBgStaticTileProvider tiles(bpc, 1);
    EXPECT_EQ(tiles.count(), bpc->layers[1].tiles.size());
    const auto image = tiles.get_image(bpl->palettes, 2);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0].width(), 8);
    EXPECT_EQ(image[0].height(), static_cast<int>(8 * bpc->layers[1].tiles.size()));

    auto bpa = module->get_bpas(town)[1];
    ASSERT_NE(bpa, nullptr);
    map_bg::MapBgAnimatedTileProvider animated(bpa);
    EXPECT_EQ(animated.count(), bpa->number_of_tiles);
    // The animated provider returns one image per BPA frame.
    EXPECT_EQ(animated.get_image(bpl->palettes, 0).size(), bpa->number_of_frames());
}

// --- Adding a map background ------------------------------------------------------------------

TEST_F(MapBgModuleTest, AddingAMapChecksTheNameAndCreatesThreeFiles) {
    // The main page is shown so that message boxes come from the real page call.
    LxMapBgMainPage& shown = show_main_page();
    // A stray file of one name: the three checked extensions count one by one.
    project->create_file_manually("MAP_BG/onlybma.bma", lxbase::read_file(data_dir() / "empty.bma"));

    struct Case {
        std::string entered;
        std::string message;
        std::string folder;  // empty: refused
    };
    const std::string length = "The length of the map background name must be between 1-8 characters.";
    const std::string chars =
        "The map background name may only contain letters, digits and punctuation: no spaces, no \"/\" or \"\\\" and "
        "no control characters.";
    const std::string added = "Map background added successfully";
    // Accepted names are upper-cased before a folder is chosen, so "s99p01a" becomes S99P01A and
    // lands under "S - System". Eight characters pass and nine fail; an empty name fails; slash,
    // tab, DEL and space are refused.
    const std::vector<Case> cases = {
        {"abc", added, "Others"},
        {"s99p01a", added, "S - System"},
        {"ABCDEFGH", added, "Others"},
        {"", length, ""},
        {"abcdefghi", length, ""},
        {"a/b", chars, ""},
        {"a\tb", chars, ""},
        {"a\x7f", chars, ""},
        {"a b", chars, ""},
        {"onlybma", "A map background with this name already exists.", ""},
        {"S05P01A", "A map background with this name already exists.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        // Counts taken before each case, so a refused name can be shown to change neither the list
        // nor the files.
        const size_t entries = module->bgs().level.size();
        const auto files = project->get_files_with_ext("bma").size();
        EXPECT_EQ(message_of([&] { shown.add_map_background(c.entered); }), c.message);
        if (c.folder.empty()) {
            EXPECT_EQ(module->bgs().level.size(), entries);
            EXPECT_EQ(project->get_files_with_ext("bma").size(), files);
            continue;
        }
        // Files on disk are named in lower case, while the list entry stores the name in upper
        // case.
        std::string lower = c.entered, upper = c.entered;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (const char* ext : {".bpl", ".bma", ".bpc"}) EXPECT_TRUE(project->file_exists("MAP_BG/" + lower + ext));
        ASSERT_EQ(module->bgs().level.size(), entries + 1);
        const lf::BgListEntry& entry = module->bgs().level.back();
        // The new entry uses the upper-case name for BMA, BPC and BPL, and leaves every BPA slot
        // empty.
        EXPECT_EQ(entry, (lf::BgListEntry{upper, upper, upper, {}}));
        // The new entry comes last in its folder, and is marked with its files and the list.
        const ItemTreeEntryRef folder = folder_row(c.folder);
        ASSERT_FALSE(folder.children().empty());
        const ItemTreeEntryRef& row = module->tree_entries().back();
        EXPECT_TRUE(folder.children().back() == row);
        EXPECT_EQ(row.entry().name, upper);
        // The item data is the old list size, which is the new last index.
        EXPECT_EQ(row.entry().item_data, ItemData(entries));
        EXPECT_TRUE(row_modified(row));
        for (const char* ext : {".bpl", ".bma", ".bpc"}) EXPECT_TRUE(marked().contains("MAP_BG/" + lower + ext));
        EXPECT_TRUE(marked().contains("MAP_BG/bg_list.dat"));
        // The new files are the empty map background.
        EXPECT_EQ(module->get_bma(static_cast<int64_t>(entries))->map_width_chunks,
                  lf::FileType::BMA.deserialize(lxbase::read_file(data_dir() / "empty.bma"))->map_width_chunks);
    }
    EXPECT_FALSE(project->file_exists("MAP_BG/onlybma.bpl"));
}

// Answers the page's input dialog once it shows: types `text` and confirms with Enter, or cancels.
class InputDialogAnswer {
public:
    // Every 20 ms the timeout checks whether the page's dialog is mapped, and gives up after 250
    // polls (about 5 s). It is connected before the click, so it fires while the dialog waits for
    // an answer. The button labels are read before answering, and returning false stops the timer.
    InputDialogAnswer(LxMapBgMainPage& page, std::string text, bool confirm) {
        poll = Glib::signal_timeout().connect(
            [this, &page, text, confirm] {
                Gtk::Dialog& dialog = page.input_dialog();
                if (!dialog.get_mapped()) return ++polls < 250;
                buttons = test::button_labels(*dialog.get_action_area());
                auto* entry = test::find_child<Gtk::Entry>(dialog, "generic_input_dialog_entry");
                if (!confirm) {
                    dialog.response(Gtk::RESPONSE_CANCEL);
                } else {
                    entry->set_text(text);
                    // Activating the entry triggers the dialog's default button, as Enter would.
                    entry->activate();  // Enter: the default button
                }
                answered = true;
                return false;
            },
            20);
    }
    // Disconnecting here means the callback, which captures this, can never run after the object
    // is gone.
    ~InputDialogAnswer() { poll.disconnect(); }
    std::vector<std::string> buttons;
    bool answered = false;

private:
    sigc::connection poll;
    int polls = 0;
};

TEST_F(MapBgModuleTest, AddButtonAsksForTheNameInAReusedDialog) {
    LxMapBgMainPage& shown = show_main_page();
    auto* add = test::find_child<Gtk::Button>(shown, "btn_add");
    ASSERT_NE(add, nullptr);
    const size_t entries = module->bgs().level.size();
    {
        InputDialogAnswer answer(shown, "newmap", true);
        // The dialog scope ends before the checks that follow, so the poll is already disconnected
        // when they run.
        EXPECT_EQ(message_of([&] { add->clicked(); }), "Map background added successfully");
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.buttons, (std::vector<std::string>{"Cancel", "Create Background"}));
    }
    EXPECT_EQ(module->bgs().level.size(), entries + 1);
    EXPECT_EQ(module->bgs().level.back().bma_name, "NEWMAP");
    EXPECT_FALSE(shown.input_dialog().get_visible());
    // Once closed, the dialog is hidden and its action area is emptied. The same dialog object is
    // then reused for the next add.
    EXPECT_TRUE(test::button_labels(*shown.input_dialog().get_action_area()).empty());
    auto* entry = test::find_child<Gtk::Entry>(shown.input_dialog(), "generic_input_dialog_entry");
    EXPECT_EQ(entry->get_text(), "newmap") << "the entry keeps its last text";
    {
        InputDialogAnswer answer(shown, "", false);
        // Cancelling shows no message box, so message_of returns an empty string and the list
        // keeps its size.
        EXPECT_EQ(message_of([&] { add->clicked(); }), "");
        EXPECT_TRUE(answer.answered);
    }
    EXPECT_EQ(module->bgs().level.size(), entries + 1);
    // The screenshot is taken only when the environment variable is set.
    if (std::getenv("LANTERNOX_SCREENSHOT_DIR")) test::screenshot(*window, "map_bg_main_page");
}

// --- Logo -----------------------------------------------------------------------------------

struct MapModels {
    // Three whole models taken together, so one equality check can show that nothing changed.
    lf::Bma bma;
    lf::Bpc bpc;
    lf::Bpl bpl;
    bool operator==(const MapModels&) const = default;
};

TEST_F(MapBgModuleTest, LogoStampPlacesTheLogoAndMarksTheTitleMap) {
    const int64_t title = index_of("S05P01A");
    auto bma = module->get_bma(title);
    auto bpc = module->get_bpc(title);
    auto bpl = module->get_bpl(title);
    const MapModels before{*bma, *bpc, *bpl};
    const auto logo = lf::from_image(lximage::Image::read_png_file(AddCreatedWithLogo::logo_path()), 16, 16, 8, 264,
                                     192, 3, 3);

    // A non-null sentinel, so the check below proves that message_of overwrote it with nullptr:
    // the logo box has no transient parent.
    Gtk::Window* transient = reinterpret_cast<Gtk::Window*>(1);
    EXPECT_EQ(message_of([&] { module->add_created_with_logo(); }, &transient), "Logo added successfully. Thank you!");
    EXPECT_EQ(transient, nullptr);
    const uint16_t start = before.bpc.layers[0].chunk_tilemap_len;
    // The stamp appends 88 chunks, which is 11 x 8, to BPC layer 0.
    EXPECT_EQ(bpc->layers[0].chunk_tilemap_len, start + 88);
    EXPECT_EQ(bpc->layers[0].number_tiles, before.bpc.layers[0].number_tiles + logo.tiles.size());
    // The BMA layer is read as 24 cells per row. In rows 0 to 7, columns 11 to 21 point at the new
    // chunks row by row: cell (11,0) gets start and cell (21,7) gets start + 87. Every other cell
    // keeps its old value.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            const uint16_t cell = bma->layer0[static_cast<size_t>(y * 24 + x)];
            const uint16_t old = before.bma.layer0[static_cast<size_t>(y * 24 + x)];
            EXPECT_EQ(cell, x >= 11 && x < 22 ? start + y * 11 + (x - 11) : old) << x << "," << y;
        }
    }
    // Palettes 6 to 13 are replaced by the logo's eight palettes in order; the rest stay as they
    // were.
    for (size_t p = 0; p < 16; ++p) {
        EXPECT_EQ(bpl->palettes[p], p >= 6 && p < 14 ? logo.palettes[p - 6] : before.bpl.palettes[p]) << p;
    }
    const std::set<std::string> expected = {"MAP_BG/s05p01a.bma", "MAP_BG/s05p01a.bpc", "MAP_BG/s05p01a.bpl"};
    // Only the title map's three files are marked, under lower-case names.
    EXPECT_EQ(marked(), expected);
    EXPECT_TRUE(row_modified(module->tree_entries()[static_cast<size_t>(title)]));

    // A second stamp appends another copy and places it over the first.
    EXPECT_EQ(message_of([&] { module->add_created_with_logo(); }), "Logo added successfully. Thank you!");
    // A second stamp adds another 88 chunks, and cell 11 of row 0 now points at start + 88, the
    // first chunk of the second copy.
    EXPECT_EQ(bpc->layers[0].chunk_tilemap_len, start + 176);
    EXPECT_EQ(bma->layer0[11], start + 88);
}

TEST_F(MapBgModuleTest, LogoStampOnATooSmallMapChangesNothing) {
    const int64_t title = index_of("S05P01A");
    auto bma = module->get_bma(title);
    // 21 chunks wide, one short of the 22 the stamp reaches (columns 11 to 21). In every resize
    // call here, the third and fourth arguments are three times the first two.
    bma->resize(21, 8, 63, 24);
    auto bpc = module->get_bpc(title);
    auto bpl = module->get_bpl(title);
    const MapModels before{*bma, *bpc, *bpl};
    std::string title_text;
    // The refusal is recognised by the title of the message box, not by its text.
    test::DialogDriver driver([&](Gtk::MessageDialog& box) { title_text = box.get_title(); });
    module->add_created_with_logo();
    EXPECT_TRUE(driver.saw_dialog());
    EXPECT_EQ(title_text, "Error adding the logo.");
    // A refused stamp leaves all three models equal to the copies taken before it and marks no
    // path.
    EXPECT_EQ((MapModels{*bma, *bpc, *bpl}), before);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// A map whose chunks show animated tiles still shows the same pixels in every old chunk after the
// stamp, though the logo's tiles now come before the animated ones.
TEST_F(MapBgModuleTest, LogoStampKeepsAnimatedTilesInPlace) {
    const int64_t town = 1;  // two BPC layers: BMA layer 0 shows BPC layer 1, whose slot 6 animates
    // Works on copies, so the module's cached models are left untouched.
    lf::Bma bma = *module->get_bma(town);
    lf::Bpc bpc = *module->get_bpc(town);
    lf::Bpl bpl = *module->get_bpl(town);
    const auto bpas = module->get_bpas(town);
    bma.resize(22, 8, 66, 24);
    const lf::Bpc before = bpc;
    AddCreatedWithLogo(bma, bpc, bpl).process();
    // BPC layer 0 must stay unchanged because, on this map, the stamp goes into BPC layer 1.
    EXPECT_EQ(bpc.layers[0], before.layers[0]) << "BMA layer 0 shows BPC layer 1 here";
    // Each buffer holds one chunk of 24 x 24 palette indices.
    std::vector<uint8_t> old_pixels(24 * 24), new_pixels(24 * 24);
    // Every chunk that existed before the stamp is rendered for frames 0 and 1. The pixels must be
    // the same even though the logo's tiles now come before the animated ones.
    for (size_t chunk = 0; chunk < before.layers[1].chunk_tilemap_len; ++chunk) {
        for (size_t frame = 0; frame < 2; ++frame) {
            before.render_chunk_indices(1, chunk, bpas, frame, old_pixels.data());
            bpc.render_chunk_indices(1, chunk, bpas, frame, new_pixels.data());
            EXPECT_EQ(new_pixels, old_pixels) << "chunk " << chunk << " frame " << frame;
        }
    }
    // The first stamped cell points at the first appended chunk, which sits at the old chunk
    // count.
    EXPECT_EQ(bma.layer0[11], before.layers[1].chunk_tilemap_len);
}

// --- Data files -------------------------------------------------------------------------------

// The empty map background that new entries start from: one layer of 11 x 8 empty chunks (a
// screen), the blank tile and chunk, and a grey ramp as its one palette. Run with
// LANTERNOX_WRITE_MAP_BG_DATA=1 to write them into the data folder.
TEST(MapBgDataFiles, EmptyFilesAreTheEmptyMapBackground) {
    lf::Bma bma;
    // 11 x 8 chunks, the screen size the logo stamp also uses.
    bma.resize(11, 8, 33, 24);
    lf::Bpc bpc;
    lf::Bpl bpl;
    bpl.number_palettes = 1;
    for (size_t c = 0; c < 16; ++c) {
        // A grey ramp in palette 0: colour c gets c * 17 in each of its three channels, so c = 15
        // gives 255.
        for (size_t k = 0; k < 3; ++k) bpl.palettes[0][c * 3 + k] = static_cast<uint8_t>(c * 17);
    }
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"empty.bma", lf::FileType::BMA.serialize(bma)},
        {"empty.bpc", lf::FileType::BPC.serialize(bpc)},
        {"empty.bpl", lf::FileType::BPL.serialize(bpl)},
    };
    for (const auto& [name, bytes] : files) {
        const fs::path path = fs::path(LANTERNOX_SOURCE_APP_DIR) / "data" / name;
        // Files are written only when the variable is set; in every case the serialized bytes must
        // match the copies read from data_dir().
        if (std::getenv("LANTERNOX_WRITE_MAP_BG_DATA")) {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(lxbase::read_file(data_dir() / name), bytes) << name;
    }
}

TEST(MapBgDataFiles, LogoIsElevenByEightChunksOfEightPalettes) {
    const lximage::Image logo = lximage::Image::read_png_file(AddCreatedWithLogo::logo_path());
    ASSERT_TRUE(logo.is_indexed());
    // 88 chunks of 9 tile entries each give 792 tilemap entries.
    const auto tiled = lf::from_image(logo, 16, 8, 8, 264, 192, 3, 3);
    EXPECT_EQ(tiled.tilemap.size(), 88u * 9u);
    // The logo's tiles must leave room for at least one more tile under MAX_TILES.
    EXPECT_LE(tiled.tiles.size() + 1, lf::MAX_TILES);
}

}  // namespace
}  // namespace lanternox
