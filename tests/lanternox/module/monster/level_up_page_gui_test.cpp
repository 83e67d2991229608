/*
 * Tests the GTK level-up page of the monster module against a small generated demo ROM. The page
 * shows the level stats in stats_store and the three move lists in level_up_store, hmtm_store and
 * egg_store. Cell edits are written back into the module's level entry and learnset, and the
 * matching project file is marked modified. The fixture saves and restores global state so that
 * tests stay independent. By default it makes the chart web view factory throw, so pages draw the
 * chart as an image. Helpers read stores as strings and find template widgets by builder id.
 */
#include "lanternox/module/monster/widget/level_up_page.h"

#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/module/monster/level_up_csv.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using monster::LxMonsterLevelUpPage;
using monster::MonsterModule;
using MoveList = LxMonsterLevelUpPage::MoveList;

class LevelUpPageTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        // The MD properties, the project components and the module registry are global. They are
        // saved here and restored in TearDown, so one test cannot change another.
        saved_md_properties = lanternox_files::FileType::MD.properties();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        // Modules are reset and loaded again before the project loads, so get_module("monster")
        // finds a fresh module.
        load_modules(*settings);
        const fs::path rom_path = temp_config->path() / "demo.nds";
        // A small ROM written fresh for every test, so edits made in one test never reach the
        // next.
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        module = std::dynamic_pointer_cast<MonsterModule>(project->get_module("monster"));
        ASSERT_NE(module, nullptr);
        // The image path unless a test asks for the web view.
        monster::set_chart_web_view_factory([]() -> std::unique_ptr<monster::ChartWebView> {
            throw lanternox_files::Error("no web view in this test");
        });
    }
    void TearDown() override {
        // The page and window go first, while the module and project they were built from still
        // exist. The global hooks are then cleared, and the saved globals restored in reverse
        // order of SetUp.
        page.reset();
        window.reset();
        monster::set_chart_web_view_factory(nullptr);
        LxMonsterLevelUpPage::set_browser_launcher(nullptr);
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        lanternox_files::FileType::MD.properties() = saved_md_properties;
        GtkTest::TearDown();
    }

    LxMonsterLevelUpPage& open(int64_t md_index) {
        // create returns a raw pointer that the fixture then owns. Resetting deletes any page
        // opened before.
        page.reset(LxMonsterLevelUpPage::create(*module, md_index));
        return *page;
    }

    // Integer columns are turned into decimal text and all others are read as strings, so whole
    // rows compare against string vectors.
    std::vector<std::vector<std::string>> rows(const char* store_id) {
        std::vector<std::vector<std::string>> out;
        auto store = page->store(store_id);
        for (const auto& row : store->children()) {
            std::vector<std::string> cells;
            for (int c = 0; c < store->get_n_columns(); ++c) {
                if (store->get_column_type(c) == G_TYPE_INT) {
                    int value = 0;
                    row.get_value(c, value);
                    cells.push_back(std::to_string(value));
                } else {
                    Glib::ustring text;
                    row.get_value(c, text);
                    cells.push_back(text.raw());
                }
            }
            out.push_back(cells);
        }
        return out;
    }

    std::string move_display(size_t id) {
        char digits[16];
        // Zero-padded to three digits, so ID 33 gives "<name> (033)", the form used by the page's
        // display column.
        std::snprintf(digits, sizeof digits, "%03zu", id);
        return project->get_string_provider()->get_value(StringType::MOVE_NAMES, id) + " (" + digits + ")";
    }

    // The widget of the template with the builder id `name`, searched below `widget`.
    static GtkWidget* find_named(Gtk::Widget& widget, const char* name) {
        // A depth-first search by builder name that descends only into containers. The first match
        // wins.
        const char* own = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
        if (own != nullptr && std::string(own) == name) return widget.gobj();
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) {
                if (GtkWidget* found = find_named(*child, name)) return found;
            }
        }
        return nullptr;
    }

    // Returns the text of a page that holds exactly one label, the form a page takes when there is
    // nothing to show. Anything else gives an empty string.
    static std::string label_text_of(Gtk::Widget& box) {
        auto* container = dynamic_cast<Gtk::Container*>(&box);
        if (container == nullptr) return {};
        auto children = container->get_children();
        if (children.size() != 1) return {};
        auto* label = dynamic_cast<Gtk::Label*>(children[0]);
        return label ? label->get_text().raw() : std::string();
    }

    lanternox_files::MdProperties saved_md_properties;
    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<MonsterModule> module;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxMonsterLevelUpPage> page;
};

TEST_F(LevelUpPageTest, ShowsTheStatsAndMovesOfTheMonster) {
    auto& p = open(1);
    EXPECT_TRUE(p.has_stats());
    // Monster 1 uses level entry 0 and learnset 1. Stats row 4 is level 5.
    const auto levels = module->get_m_level_bin_entry(0);
    const auto stats = rows("stats_store");
    ASSERT_EQ(stats.size(), levels->levels.size());
    EXPECT_EQ(stats[4], (std::vector<std::string>{"5", std::to_string(levels->levels[4].experience_required),
                                                  std::to_string(levels->levels[4].hp_growth),
                                                  std::to_string(levels->levels[4].attack_growth),
                                                  std::to_string(levels->levels[4].special_attack_growth),
                                                  std::to_string(levels->levels[4].defense_growth),
                                                  std::to_string(levels->levels[4].special_defense_growth)}));
    const auto& learnset = module->get_waza_p().learnsets[1];
    const auto level_up = rows("level_up_store");
    ASSERT_EQ(level_up.size(), learnset.level_up_moves.size());
    // Level-up rows hold the level, the move ID and the display text.
    EXPECT_EQ(level_up[0], (std::vector<std::string>{std::to_string(learnset.level_up_moves[0].level_id),
                                                     std::to_string(learnset.level_up_moves[0].move_id),
                                                     move_display(learnset.level_up_moves[0].move_id)}));
    EXPECT_EQ(rows("hmtm_store").size(), learnset.tm_hm_moves.size());
    EXPECT_EQ(rows("egg_store").size(), learnset.egg_moves.size());
}

TEST_F(LevelUpPageTest, MonstersWithoutLevelDataOrLearnset) {
    // Index 0 and one past the level entry count both have no level data.
    for (int64_t md_index : {int64_t{0}, static_cast<int64_t>(module->count_m_level_entries()) + 1}) {
        SCOPED_TRACE(md_index);
        auto& p = open(md_index);
        EXPECT_FALSE(p.has_stats());
        EXPECT_EQ(label_text_of(*p.get_nth_page(0)), "This Pokémon has no stats.");
        EXPECT_EQ(label_text_of(*p.get_nth_page(1)), "This Pokémon has no stats.");
        // Without level data, drawing is skipped and the counter stays at 0.
        p.render_graph();
        EXPECT_EQ(p.times_rendered(), 0);
    }
    // Level data but no learnset: the chart is still drawn.
    module->get_waza_p().learnsets.resize(1);
    auto& p = open(1);
    EXPECT_FALSE(p.has_stats());
    for (int n : {2, 3, 4}) EXPECT_EQ(label_text_of(*p.get_nth_page(n)), "This Pokémon has no moves.");
    p.render_graph();
    EXPECT_EQ(p.times_rendered(), 1);
    ASSERT_NE(p.graph_image(), nullptr);
}

TEST_F(LevelUpPageTest, StatEditsGoIntoTheLevelEntryAndRefuseWhatDoesNotFit) {
    auto& p = open(1);
    // The row is given as a path string, and column 3 is ATK+.
    p.edit_stat("2", 3, "200");
    EXPECT_EQ(module->get_m_level_bin_entry(0)->levels[2].attack_growth, 200);
    EXPECT_TRUE(project->is_modified(monster::M_LEVEL_BIN));
    EXPECT_EQ(rows("stats_store")[2][3], "200");
    // Not a number: nothing changes; too big for u8: refused.
    p.edit_stat("2", 3, "abc");
    EXPECT_THROW(p.edit_stat("2", 3, "256"), lanternox_files::OverflowError);
    // After both refusals, the store and the entry still hold 200.
    EXPECT_EQ(rows("stats_store")[2][3], "200");
    EXPECT_EQ(module->get_m_level_bin_entry(0)->levels[2].attack_growth, 200);
    // Experience takes a negative value beyond the 16-bit range, so it is a wider signed field.
    p.edit_stat("0", 1, "-70000");
    EXPECT_EQ(module->get_m_level_bin_entry(0)->levels[0].experience_required, -70000);
}

TEST_F(LevelUpPageTest, MoveCells) {
    auto& p = open(1);
    const auto before = rows("level_up_store");
    ASSERT_FALSE(before.empty());
    // The move ID is taken from the last parenthesised number, so a name with its own parentheses
    // still gives 33. A bare number also works.
    p.edit_move(MoveList::LEVEL_UP, "0", "Name (2) (033)");
    EXPECT_EQ(rows("level_up_store")[0][1], "33");
    EXPECT_EQ(rows("level_up_store")[0][2], move_display(33));
    EXPECT_EQ(module->get_waza_p().learnsets[1].level_up_moves.front().move_id, 33);
    p.edit_move(MoveList::LEVEL_UP, "0", "33");
    EXPECT_EQ(rows("level_up_store")[0][1], "33");
    // The number of move names is the first ID with no name. Keeping it below 65536 makes the
    // error a failed lookup rather than an overflow.
    const size_t no_move = project->get_string_provider()->get_all(StringType::MOVE_NAMES).size();
    ASSERT_LT(no_move, 65536u);
    try {
        p.edit_move(MoveList::HMTM, "0", "x (" + std::to_string(no_move) + ")");
        ADD_FAILURE() << "accepted";
    } catch (const lanternox_files::UserValueError& error) {
        EXPECT_STREQ(error.what(), "No move with this ID found.");
    }
    // 70000 does not fit in 16 bits.
    EXPECT_THROW(p.edit_move(MoveList::EGG, "0", "x (70000)"), lanternox_files::OverflowError);

    // New level-up rows start at level 1 with move 0, and the other lists start with move 0. Each
    // new row is appended to the learnset as well.
    p.add_move(MoveList::LEVEL_UP);
    p.add_move(MoveList::HMTM);
    p.add_move(MoveList::EGG);
    EXPECT_EQ(rows("level_up_store").back(), (std::vector<std::string>{"1", "0", move_display(0)}));
    EXPECT_EQ(rows("hmtm_store").back(), (std::vector<std::string>{"0", move_display(0)}));
    EXPECT_EQ(rows("egg_store").back(), (std::vector<std::string>{"0", move_display(0)}));
    const auto& learnset = module->get_waza_p().learnsets[1];
    EXPECT_EQ(learnset.tm_hm_moves.back(), 0u);
    EXPECT_EQ(learnset.egg_moves.back(), 0u);
    EXPECT_TRUE(project->is_modified(monster::WAZA_P_BIN));

    // Removing the selected row, and nothing without a selection.
    const size_t eggs = rows("egg_store").size();
    p.remove_selected_move(MoveList::EGG);
    EXPECT_EQ(rows("egg_store").size(), eggs);
    // Selecting the first row makes the next removal delete one entry from both the store and the
    // learnset.
    p.tree("egg_tree")->get_selection()->select(p.store("egg_store")->children().begin());
    p.remove_selected_move(MoveList::EGG);
    EXPECT_EQ(rows("egg_store").size(), eggs - 1);
    EXPECT_EQ(module->get_waza_p().learnsets[1].egg_moves.size(), eggs - 1);
}

TEST_F(LevelUpPageTest, LevelEditsSortTheLearnsetButNotTheRows) {
    auto& p = open(1);
    auto& learnset = module->get_waza_p().learnsets[1];
    // Three rows: levels 5, 5, 9 after the edits, the new row appended last.
    p.store("level_up_store")->clear();
    for (int i = 0; i < 3; ++i) p.add_move(MoveList::LEVEL_UP);
    p.edit_move(MoveList::LEVEL_UP, "0", "(001)");
    p.edit_move(MoveList::LEVEL_UP, "1", "(002)");
    p.edit_move(MoveList::LEVEL_UP, "2", "(003)");
    p.edit_level_up_level("0", "9");
    p.edit_level_up_level("1", "5");
    p.edit_level_up_level("2", "5");
    EXPECT_EQ(rows("level_up_store")[0][0], "9");
    // The learnset is ordered by level, with equal levels kept in row order: moves 2 and 3 at
    // level 5, then move 1 at level 9. Row 0 of the store still shows 9.
    EXPECT_EQ(learnset.level_up_moves, (std::vector<lanternox_files::LevelUpMove>{{2, 5}, {3, 5}, {1, 9}}));
    // 65536 overflows the 16-bit level, and the row keeps its value.
    EXPECT_THROW(p.edit_level_up_level("0", "65536"), lanternox_files::OverflowError);
    EXPECT_EQ(rows("level_up_store")[0][0], "9");
}

TEST_F(LevelUpPageTest, CsvExportThenImportLeavesTheLevelEntryEqual) {
    auto& p = open(1);
    const auto original = *module->get_m_level_bin_entry(0);
    const fs::path file = temp_config->path() / "stats.csv";
    p.export_csv_to(file);
    // Binary mode keeps the CRLF line ends exactly as written.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    p.import_csv_text(text.str());
    EXPECT_EQ(*module->get_m_level_bin_entry(0), original);
    // Importing marks the file modified even though the values end up equal.
    EXPECT_TRUE(project->is_modified(monster::M_LEVEL_BIN));
}

TEST_F(LevelUpPageTest, RefusedCsvLeavesTheModelsUnchanged) {
    auto& p = open(1);
    const auto original = *module->get_m_level_bin_entry(0);
    std::string good = monster::stats_to_csv(original);
    std::string wrong_level = good;
    // Level 100 becomes 101, leaving a gap.
    wrong_level.replace(wrong_level.find("\r\n100,"), 6, "\r\n101,");
    std::string too_big = good;
    too_big.replace(too_big.find("\r\n7,"), 4, "\r\n7,");  // keep row 7, then change its ATK+
    {
        // Spans from just after the CRLF before level 7 to the next CRLF, so the whole row is
        // replaced. Its ATK+ of 300 is over the u8 limit.
        const auto start = too_big.find("\r\n7,") + 2;
        const auto end = too_big.find("\r\n", start);
        too_big.replace(start, end - start, "7,0,0,300,0,0,0");
    }
    std::string other_language = good;
    // Only the header line changes, to other column names.
    other_language.replace(0, other_language.find("\r\n"), "Stufe,EP,KP+,ANG+,SpANG+,VER+,SpVER+");
    const std::string header_only = good.substr(0, good.find("\r\n") + 2);
    const auto store_before = rows("stats_store");
    // Each file is refused. The store, the module's entry and the page's own copy all keep their
    // values, and nothing is marked modified.
    for (const auto& csv : {wrong_level, too_big, other_language, header_only}) {
        EXPECT_THROW(p.import_csv_text(csv), lanternox_files::UserValueError);
        EXPECT_EQ(rows("stats_store"), store_before);
        EXPECT_EQ(*module->get_m_level_bin_entry(0), original);
        EXPECT_EQ(*p.level_entry(), original);
    }
    EXPECT_FALSE(project->is_modified(monster::M_LEVEL_BIN));
}

TEST_F(LevelUpPageTest, ChartIsDrawnOnceAfterAnEditWhenSwitchedTo) {
    auto& p = open(1);
    // The chart is drawn only when page 0 is entered after construction or an edit has flagged it.
    // Switching back without an edit leaves the count, while an edit followed by a real switch
    // back draws once more, giving 2.
    p.set_current_page(1);
    p.set_current_page(0);  // flagged at construction
    EXPECT_EQ(p.times_rendered(), 1);
    p.set_current_page(1);
    p.set_current_page(0);
    EXPECT_EQ(p.times_rendered(), 1);
    p.edit_stat("0", 2, "9");
    p.set_current_page(0);  // already there: no switch, no drawing
    EXPECT_EQ(p.times_rendered(), 1);
    p.set_current_page(1);
    p.set_current_page(0);
    EXPECT_EQ(p.times_rendered(), 2);
    p.set_current_page(2);
    p.set_current_page(0);
    EXPECT_EQ(p.times_rendered(), 2);
    // The next page opens on the page switched to last; destroying a page does not change it.
    p.set_current_page(3);
    page.reset();
    // create hands over ownership, so this page is deleted by hand.
    auto* second = LxMonsterLevelUpPage::create(*module, 2);
    EXPECT_EQ(second->get_current_page(), 3);
    delete second;
}

TEST_F(LevelUpPageTest, ImagePathDrawsTheChartFileInAPrivateFolder) {
    auto& p = open(1);
    EXPECT_FALSE(p.uses_web_view());
    p.render_graph();
    ASSERT_NE(p.graph_image(), nullptr);
    auto pixbuf = p.graph_image()->get_pixbuf();
    ASSERT_TRUE(pixbuf);
    // The image path draws an 800 by 500 picture.
    EXPECT_EQ(pixbuf->get_width(), 800);
    EXPECT_EQ(pixbuf->get_height(), 500);
    // Drawing again replaces the image rather than adding one.
    p.render_graph();
    const fs::path html = LxMonsterLevelUpPage::get_tmp_html_path();
    EXPECT_EQ(html.filename(), "lanternox_graph.html");
    // The HTML lies in its own folder below the temp directory, not directly in it. Masking with
    // 0077 checks that group and others have no permission bits, and the owner is the current
    // user.
    EXPECT_NE(html.parent_path(), fs::temp_directory_path());
    struct stat info {};
    ASSERT_EQ(stat(html.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(info.st_uid, getuid());
    std::ifstream in(html);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
    // The page title is the monster's name followed by the fixed suffix.
    EXPECT_NE(text.str().find(project->get_string_provider()->get_value(StringType::POKEMON_NAMES, 1) +
                              " Stats Graph (Lanternox)"),
              std::string::npos);

    std::string opened;
    // The launcher is replaced so the click records the URI instead of opening a browser.
    LxMonsterLevelUpPage::set_browser_launcher([&](const std::string& uri, Gtk::Window*) { opened = uri; });
    auto* button = find_named(p, "open_browser");
    ASSERT_NE(button, nullptr);
    gtk_button_clicked(GTK_BUTTON(button));
    // The URI is the file URI of the same HTML file.
    EXPECT_EQ(opened, Glib::filename_to_uri(html.string()));
}

TEST_F(LevelUpPageTest, WebViewShowsTheChartWhenBuiltIn) {
    if (!monster::chart_web_view_built_in()) GTEST_SKIP() << "this build has no web view";
    // The factory is reset to null here, so this page does not get the throwing factory set in
    // SetUp.
    monster::set_chart_web_view_factory(nullptr);
    auto& p = open(1);
    ASSERT_TRUE(p.uses_web_view());
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
    // The page is placed in a shown window before drawing.
    window->add(p);
    window->show_all();
    p.render_graph();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Wakes the loop up now and then, so that the deadline is checked while the view is silent.
    auto tick = Glib::signal_timeout().connect([] { return true; }, 100);
    // Main-loop iterations drive the load. The loop also stops at the deadline, so a view that
    // never finishes fails the test instead of hanging it.
    while (!p.chart_web_view()->load_finished() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    tick.disconnect();
    EXPECT_TRUE(p.chart_web_view()->load_finished());
    // With the web view, no image is made.
    EXPECT_EQ(p.graph_image(), nullptr);
    // Detaches the page, so the window no longer holds it when TearDown deletes the page.
    window->remove();
}

}  // namespace
}  // namespace lanternox
