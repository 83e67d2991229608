// The list pages built as controllers: actors, objects and starters.
#include <gdkmm/pixbuf.h>
#include <gtkmm/builder.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/sprites/standin_entities.h"
#include "lanternox/module/lists/controller/actor_list_controller.h"
#include "lanternox/module/lists/controller/object_list_controller.h"
#include "lanternox/module/lists/controller/recruitment_list_controller.h"
#include "lanternox/module/lists/controller/special_pcs_controller.h"
#include "lanternox/module/lists/controller/starters_list_controller.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/hardcoded/hardcoded_recruitment.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"
#include "lanternox_files/lists/actor_list_bin.h"
#include "lanternox_files/lists/object_list_bin.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "lanternox_files/str/str.h"
#include "nds/rom.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lists::ActorListController;
using lists::ListBaseController;
using lists::ObjectListController;
using lists::RecruitmentListController;
using lists::SpecialPcsController;
using lists::StartersListController;
using Bytes = std::vector<uint8_t>;

// The range box text shared by the byte-wide checks below.
const char* const RANGE_255 = "The value you entered is invalid.\n\nValid values must be in the range [0,255].";

class ListControllersTest : public test::ListsTest {
protected:
    // The controller is unloaded before ListsTest::TearDown runs, while the project and window it
    // uses are still held.
    void TearDown() override {
        if (controller) controller->unload();
        controller.reset();
        ListsTest::TearDown();
    }

    // The controller of a child entry, built through its view class as the view loader builds it.
    template <typename C>
    C& open(const std::string& name) {
        // The previous page is unloaded and its window dropped first, so one test may open several
        // pages in turn.
        if (controller) controller->unload();
        controller.reset();
        window.reset();
        const ItemTreeEntry entry = child_row(name).entry();
        controller = entry.view_class->create_controller(*module, entry.item_data);
        // The view goes into a fresh, shown window so that lookups by widget id can find it.
        Gtk::Widget* view = controller->get_view();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 800);
        window->add(*view);
        window->show_all();
        // Pending events run so deferred setup handlers finish before the caller reads the stores.
        test::process_pending();
        // The reference dynamic_cast throws std::bad_cast if the entry builds another controller
        // type.
        return dynamic_cast<C&>(*controller);
    }

    // Stores come from the controller's Gtk::Builder by id. cast_dynamic yields an empty RefPtr
    // when the object is not a ListStore.
    Glib::RefPtr<Gtk::ListStore> store(const char* id) {
        auto& base = dynamic_cast<ListBaseController&>(*controller);
        return Glib::RefPtr<Gtk::ListStore>::cast_dynamic(base.get_builder_object()->get_object(id));
    }
    // Reads the model column directly, so column numbers here are model columns. T should be the
    // column's value type.
    template <typename T>
    T cell(const char* store_id, int row, int column) {
        T value{};
        store(store_id)->children()[row]->get_value(column, value);
        return value;
    }
    std::string text(const char* store_id, int row, int column) {
        return cell<Glib::ustring>(store_id, row, column).raw();
    }
    Gtk::Entry& entry(const char* id) { return *test::find_child<Gtk::Entry>(*window, id); }
    // at throws std::out_of_range for an index with no display name, such as 0.
    const std::string& name_of(int monster) {
        return dynamic_cast<ListBaseController&>(*controller).monster_names().at(monster);
    }
    // Lets the deferred row-change handlers run.
    void settle() { test::process_pending(); }
    void expect_marked(const std::string& entry_name, bool marked) {
        EXPECT_EQ(project->has_modifications(), marked);
        EXPECT_EQ(label(child_row(entry_name)), (marked ? "*" : "") + entry_name);
        EXPECT_EQ(label(lists_row()), marked ? "*Lists" : "Lists");
    }
    // The text of the message box a call shows, "" when none came.
    std::string box_after(const std::function<void()>& call, std::string* title = nullptr) {
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            seen = dialog.property_text().get_value();
            if (title) *title = dialog.get_title();
        });
        call();
        test::process_pending();
        // Some handlers show their box after a delay, so this polls for up to the 0.5 limit. It
        // stops as soon as any text has been recorded.
        test::iterate_until([&] { return !seen.empty(); }, 0.5);
        return seen;
    }
    // cell_index picks among a column's renderers, since a monster column holds an icon before its
    // name. The row is passed as a string tree path.
    void emit_edited(const char* tree_id, int column, int cell_index, int row, const std::string& typed) {
        auto* view = test::find_child<Gtk::TreeView>(*window, tree_id);
        Gtk::CellRenderer* renderer = view->get_column(column)->get_cells().at(cell_index);
        g_signal_emit_by_name(renderer->gobj(), "edited", std::to_string(row).c_str(), typed.c_str());
    }
    const lanternox_files::Pmd2Data& data() { return *project->load_rom_data(); }

    // Owned by the fixture so that open and TearDown can unload it.
    std::unique_ptr<AbstractController> controller;
};

TEST(ListBaseControllerLabels, DisplayNamesEndInTheirIndexAndReadBack) {
    // The index follows "$" as four zero-padded digits, so 25 prints as $0025 and 1199 stays
    // $1199.
    EXPECT_EQ(ListBaseController::monster_display_name("Sparkit", "Male", 25), "Sparkit (Male) ($0025)");
    EXPECT_EQ(ListBaseController::monster_display_name("Sparkit", "Female", 1199), "Sparkit (Female) ($1199)");
    struct Case {
        const char* typed;
        std::optional<long long> index;
    };
    // monster_reference takes the last "($digits)" group, even with text after it, so "a ($1) b
    // ($12)" gives 12. A missing "$", parenthesis or digit, or another sign such as "#", gives no
    // index.
    for (const Case& c : {Case{"Sparkit (Male) ($0025)", 25}, Case{"a ($1) b ($12)", 12}, Case{"($12)", 12},
                          Case{"x ($0012) tail", 12}, Case{"Sparkit", std::nullopt}, Case{"($)", std::nullopt},
                          Case{"(12)", std::nullopt}, Case{"($12", std::nullopt}, Case{"$12)", std::nullopt},
                          Case{"(#012)", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(ListBaseController::monster_reference(c.typed), c.index) << c.typed;
    }
}

TEST_F(ListControllersTest, TheMonsterNameStoreLeavesOutIndexZeroAndNamesBothGenderForms) {
    auto& actors = open<ActorListController>("Actors");
    const auto md = module->get_monster_md();
    const auto& names = actors.monster_names();
    // Index 0 has no name, so the map and the store each hold one entry fewer than the md.
    EXPECT_EQ(names.size(), md->entries.size() - 1);
    EXPECT_FALSE(names.contains(0));
    EXPECT_EQ(store("monster_store")->children().size(), md->entries.size() - 1);
    const auto strings = project->get_string_provider();
    EXPECT_EQ(names.at(25), strings->get_value(StringType::POKEMON_NAMES, 25) + " (Genderless) ($0025)");
    const std::string pokemon = strings->get_value(StringType::POKEMON_NAMES, 26);
    EXPECT_EQ(names.at(26), pokemon + " (Male) ($0026)");
    // The second form of monster 26 has its own index and the first form's name.
    EXPECT_EQ(names.at(600 + 26), pokemon + " (Female) ($0626)");

    // With 600 entries, the last name is that of index 599.
    md->entries.resize(600);
    // Reopening rebuilds the names from the shrunk md, so 600 entries give 599 names.
    auto& again = open<ActorListController>("Actors");
    EXPECT_EQ(again.monster_names().size(), 599u);
    // The map is ordered, so rbegin is the highest index.
    EXPECT_TRUE(again.monster_names().rbegin()->second.ends_with("($0599)"));
}

// Each page is opened and settled in turn. Afterwards no file, no page label and not the Lists row
// may be marked.
TEST_F(ListControllersTest, OpeningThePagesWritesNothing) {
    open<ActorListController>("Actors");
    settle();
    test::screenshot(*window, "lists_actors");
    open<ObjectListController>("Objects");
    settle();
    test::screenshot(*window, "lists_objects");
    open<StartersListController>("Starters");
    settle();
    test::screenshot(*window, "lists_starters");
    open<RecruitmentListController>("Recruitment List");
    settle();
    test::screenshot(*window, "lists_recruitment");
    open<SpecialPcsController>("Special Episode PCs");
    settle();
    test::screenshot(*window, "lists_special_pcs");
    EXPECT_FALSE(project->has_modifications());
    for (const char* name : {"Actors", "Objects", "Starters", "Recruitment List", "Special Episode PCs"}) {
        EXPECT_EQ(label(child_row(name)), name);
    }
    EXPECT_EQ(label(lists_row()), "Lists");
}

TEST_F(ListControllersTest, TheActorPageShowsPlaceholdersWithTheirStandIns) {
    auto& ctl = open<ActorListController>("Actors");
    const auto actors = module->get_actor_list();
    // The store holds exactly one row per actor.
    ASSERT_EQ(store("list_store")->children().size(), actors->list.size());
    // Actor 3 has a monster of its own; actor 4 is a placeholder drawn as the table's monster.
    EXPECT_EQ(text("list_store", 3, 7), name_of(actors->list[3].entid));
    // Model column 8 is empty for a real actor and holds "orange" for the placeholder.
    EXPECT_EQ(text("list_store", 3, 8), "");
    EXPECT_EQ(text("list_store", 4, 8), "orange");
    const int standin = project->get_sprite_provider()->get_standin_entities().at(4);
    EXPECT_EQ(cell<int>("list_store", 4, 4), standin);
    EXPECT_EQ(text("list_store", 4, 7), name_of(standin));

    // The legend takes the size of the placeholder sprite once it has loaded.
    auto* legend = test::find_child<Gtk::DrawingArea>(*window, "draw_example_placeholder");
    const auto provider = project->get_sprite_provider();
    // Polls until the placeholder sprite is no longer the loader surface and the legend's size
    // request matches its nonzero width and height.
    ASSERT_TRUE(test::iterate_until([&] {
        const auto sprite = provider->get_actor_placeholder(9999, 0);
        int w = 0, h = 0;
        legend->get_size_request(w, h);
        return sprite.surface != provider->get_loader().surface && w == sprite.width && h == sprite.height && w > 0;
    }));
    (void)ctl;
}

TEST_F(ListControllersTest, AddingAnActorAppendsNewWithMonsterOne) {
    auto& ctl = open<ActorListController>("Actors");
    const size_t count = module->get_actor_list()->list.size();
    // The click handler is called directly rather than through the button.
    ctl.on_btn_add_clicked();
    settle();
    const auto& added = module->get_actor_list()->list.back();
    ASSERT_EQ(module->get_actor_list()->list.size(), count + 1);
    // The new actor's id is the old count, which is also its row index.
    EXPECT_EQ(added.id, count);
    EXPECT_EQ(added.name, "NEW");
    EXPECT_EQ(added.entid, 1);
    EXPECT_EQ(text("list_store", static_cast<int>(count), 0), std::to_string(count));
    EXPECT_EQ(text("list_store", static_cast<int>(count), 7), name_of(1));
    // The actor list file is marked modified, and so are the page and Lists labels.
    EXPECT_TRUE(project->is_modified(lanternox_files::ACTOR_LIST_PATH));
    expect_marked("Actors", true);
}

TEST_F(ListControllersTest, AMonsterChosenOnAPlaceholderGoesToTheStandInTable) {
    auto& ctl = open<ActorListController>("Actors");
    const auto provider = project->get_sprite_provider();
    const auto icon_before = cell<Glib::RefPtr<Gdk::Pixbuf>>("list_store", 4, 3);
    // The monster is typed as its display label, from which the trailing ($nnnn) index is read.
    ctl.on_cr_entity_edited("4", name_of(12));
    settle();
    EXPECT_EQ(module->get_actor_list()->list[4].entid, 0) << "a placeholder keeps monster 0";
    EXPECT_EQ(provider->get_standin_entities().at(4), 12);
    const auto file = project->get_project_file_manager().dir() / FILE_NAME_STANDIN_SPRITES;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(read_standin_entities(file).at(4), 12);
    EXPECT_EQ(cell<int>("list_store", 4, 4), 12);
    EXPECT_EQ(text("list_store", 4, 7), name_of(12));
    EXPECT_NE(cell<Glib::RefPtr<Gdk::Pixbuf>>("list_store", 4, 3), icon_before);
    EXPECT_FALSE(project->has_modifications()) << "the ROM's actor did not change";

    // A real actor takes the monster itself.
    ctl.on_cr_entity_edited("5", name_of(33));
    settle();
    EXPECT_EQ(module->get_actor_list()->list[5].entid, 33);
    expect_marked("Actors", true);
}

TEST_F(ListControllersTest, MonsterCellsRefuseUnnamedIndicesAndIgnoreOtherText) {
    auto& ctl = open<ActorListController>("Actors");
    const auto provider = project->get_sprite_provider();
    const auto table_before = provider->get_standin_entities();
    // A placeholder row (4) and a real actor row (5) get the same checks.
    for (const char* row : {"4", "5"}) {
        try {
            // The label parses to index 0, which has no display name, so a UserValueError with
            // this text is thrown.
            ctl.on_cr_entity_edited(row, "Nobody ($0)");
            FAIL() << "monster 0 has no display name";
        } catch (const lanternox_files::UserValueError& error) {
            EXPECT_STREQ(error.what(), "No Pokémon with this ID found.");
        }
        // 99999 is beyond the index range and throws OverflowError rather than a user error.
        EXPECT_THROW(ctl.on_cr_entity_edited(row, "($99999)"), lanternox_files::OverflowError);
        // Text without a "($n)" group is ignored without any error.
        ctl.on_cr_entity_edited(row, "Sparkit 12");
    }
    settle();
    EXPECT_EQ(provider->get_standin_entities(), table_before);
    // Actor 5 keeps the monster it was loaded with, which the test computes as 1 + 65 % 500 = 66.
    EXPECT_EQ(module->get_actor_list()->list[5].entid, 1 + 5 * 13 % 500);
    EXPECT_FALSE(project->has_modifications());

    auto& starters = open<StartersListController>("Starters");
    const Bytes overlay13 = project->get_binary(BinaryName::OVERLAY_13);
    // true selects the player list, as false selects partners below. Index 0 is refused here as
    // well.
    EXPECT_THROW(starters.on_species_edited(true, "0", "x ($0)"), lanternox_files::UserValueError);
    starters.on_species_edited(true, "0", "no reference");
    // The default-species entry also ignores text without an index.
    entry("default_player_species").set_text("no reference");
    settle();
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_13), overlay13);
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(ListControllersTest, AnEditedActorReachesTheStaticScriptData) {
    auto& ctl = open<ActorListController>("Actors");
    // The static script data starts out equal to the module's actor list.
    EXPECT_EQ(data().script_data.level_entities, module->get_actor_list()->list);
    ctl.on_cr_name_edited("2", "GUIDE");
    // The type column takes the row as a string and the typed text. 513 fits in 16 bits.
    ctl.on_number_edited(ActorListController::COL_TYPE, "2", "513");
    settle();
    // The loaded ROM data itself reflects both edits, not only the module's list.
    const auto actor = data().script_data.level_entities_by_id().at(2);
    EXPECT_EQ(actor.name, "GUIDE");
    EXPECT_EQ(actor.type, 513);
    EXPECT_EQ(module->get_actor_list()->list[2], actor);
    expect_marked("Actors", true);
}

TEST_F(ListControllersTest, ActorNumbersOutsideSixteenBitsShowTheRangeBox) {
    open<ActorListController>("Actors");
    const std::string before = text("list_store", 2, 5);
    // The edit goes through view column 4, and the test reads the value back from model column 5.
    // 65536 does not fit in 16 bits.
    EXPECT_EQ(box_after([&] { emit_edited("actor_tree", 4, 0, 2, "65536"); }),
              "The value you entered is invalid.\n\nValid values must be in the range [0,65535].");
    // Non-numeric text is dropped without a box.
    EXPECT_EQ(box_after([&] { emit_edited("actor_tree", 4, 0, 2, "abc"); }), "");
    settle();
    EXPECT_EQ(text("list_store", 2, 5), before);
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(ListControllersTest, ObjectNamesHaveAtMostTenCharactersBelowCode256) {
    struct Case {
        const char* name;
        const char* problem;  // null: accepted
    };
    // Length counts characters, not bytes, and each code must be below 256. So ten "ÿ" pass though
    // they take twenty UTF-8 bytes, "Ā" fails, and the empty name passes.
    for (const Case& c : {Case{"ABCDEFGHIJ", nullptr}, Case{"ABCDEFGHIJK", "Object name has more than 10 characters."},
                          Case{"café", nullptr}, Case{"ÿÿÿÿÿÿÿÿÿÿ", nullptr},
                          Case{"Ā", "Object name has non-ASCII characters."}, Case{"", nullptr}}) {
        const auto problem = ObjectListController::name_problem(c.name);
        EXPECT_EQ(problem.has_value(), c.problem != nullptr) << c.name;
        // The message is compared only when both a problem and an expected text exist.
        if (problem && c.problem) {
            EXPECT_EQ(*problem, c.problem);
        }
    }

    auto& ctl = open<ObjectListController>("Objects");
    std::string title;
    // A refused name shows its problem in a box titled "Invalid object name", and the row keeps
    // its old text.
    EXPECT_EQ(box_after([&] { ctl.on_cr_name_edited("5", "ABCDEFGHIJK"); }, &title),
              "Object name has more than 10 characters.");
    EXPECT_EQ(title, "Invalid object name");
    settle();
    EXPECT_EQ(text("list_store", 5, 1), "OBJ5");
    EXPECT_FALSE(project->has_modifications());
    // A single character below 256 is stored as typed and also reaches the script data.
    ctl.on_cr_name_edited("5", "é");
    settle();
    EXPECT_EQ(module->get_object_list()->list[5].name, "é");
    EXPECT_EQ(data().script_data.objects_by_id().at(5).name, "é");
    expect_marked("Objects", true);
}

TEST_F(ListControllersTest, ObjectBytesAndFlagComposeTheirFields) {
    auto& ctl = open<ObjectListController>("Objects");
    // Object 3 holds 258: low byte 2, high byte 1.
    EXPECT_EQ(cell<int>("list_store", 3, 3), 2);
    EXPECT_EQ(cell<int>("list_store", 3, 4), 1);

    // Each half is written on its own and recombined as high * 256 + low, so 1 * 256 + 2 = 258.
    ctl.on_number_edited(ObjectListController::COL_LOW, "6", "2");
    ctl.on_number_edited(ObjectListController::COL_HIGH, "6", "1");
    settle();
    EXPECT_EQ(module->get_object_list()->list[6].unk2, 258);
    // A byte of 256 entered through view column 4 is refused, and unk2 stays 258.
    EXPECT_EQ(box_after([&] { emit_edited("object_tree", 4, 0, 6, "256"); }), RANGE_255);
    settle();
    EXPECT_EQ(module->get_object_list()->list[6].unk2, 258);

    // Object 4's flag is clear: a toggle writes 1, the next 0.
    ASSERT_EQ(module->get_object_list()->list[4].unk3, 0);
    ctl.on_cr_flag_toggled("4");
    settle();
    EXPECT_EQ(module->get_object_list()->list[4].unk3, 1);
    ctl.on_cr_flag_toggled("4");
    settle();
    EXPECT_EQ(module->get_object_list()->list[4].unk3, 0);
    EXPECT_TRUE(project->is_modified(lanternox_files::OBJECT_LIST_PATH));
    expect_marked("Objects", true);
}

TEST_F(ListControllersTest, StarterRowsCarryTheirNatureAndGender) {
    open<StartersListController>("Starters");
    // The player list has 32 rows.
    ASSERT_EQ(store("player_list_store")->children().size(), 32u);
    struct Case {
        int row;
        const char* nature;
        const char* gender;
    };
    for (const Case& c : {Case{0, "Hardy", "Male"}, Case{5, "Brave", "Female"}, Case{31, "Bold", "Female"}}) {
        EXPECT_EQ(text("player_list_store", c.row, 4), c.nature);
        EXPECT_EQ(text("player_list_store", c.row, 5), c.gender);
    }
    // Row 5's model column 2 holds 3 + 7 * 5 = 38.
    EXPECT_EQ(cell<int>("player_list_store", 5, 2), 3 + 7 * 5);
    EXPECT_EQ(text("partner_list_store", 2, 3), name_of(50));
    EXPECT_EQ(entry("player_start_level").get_text(), "5");
    EXPECT_EQ(entry("partner_start_level").get_text(), "6");
    EXPECT_EQ(entry("default_player_species").get_text(), name_of(4));
    EXPECT_EQ(entry("default_team_name").get_text(),
              project->get_string_provider()->get_value(StringType::DEFAULT_TEAM_NAMES, 2));
}

TEST_F(ListControllersTest, OnePartnerCellRewritesBothListsInRowOrder) {
    auto& ctl = open<StartersListController>("Starters");
    // get_starter_ids returns the player and partner lists as a pair.
    const auto [players, partners] = module->get_starter_ids();
    // false selects the partner list. Only partners[3] may change, and the player list must come
    // back equal.
    ctl.on_species_edited(false, "3", name_of(77));
    settle();
    auto expected = partners;
    expected[3] = 77;
    const auto [players_now, partners_now] = module->get_starter_ids();
    EXPECT_EQ(partners_now, expected);
    EXPECT_EQ(players_now, players);
    EXPECT_EQ(text("partner_list_store", 3, 3), name_of(77));
    expect_marked("Starters", true);
}

TEST_F(ListControllersTest, TheTeamNameGoesIntoEveryLanguage) {
    open<StartersListController>("Starters");
    entry("default_team_name").set_text("Lantern Crew");
    settle();
    const auto strings = project->get_string_provider();
    // get_index gives the position of default team name 2 in each language's string model.
    const size_t index = strings->get_index(StringType::DEFAULT_TEAM_NAMES, 2);
    // At least two languages are needed, or the every-language write would not be tested.
    ASSERT_GT(strings->get_languages().size(), 1u);
    for (const auto& language : strings->get_languages()) {
        EXPECT_EQ(strings->get_model(language)->strings.at(index), "Lantern Crew") << language.name;
        EXPECT_TRUE(project->is_modified(StringProvider::file_path(language))) << language.name;
    }
    expect_marked("Starters", true);
}

TEST_F(ListControllersTest, ADefaultNameGoesIntoEveryLanguageOrIntoNone) {
    open<StartersListController>("Starters");
    const auto strings = project->get_string_provider();
    const auto languages = strings->get_languages();
    ASSERT_GT(languages.size(), 1u);
    const size_t index = strings->get_index(StringType::DEFAULT_TEAM_NAMES, 2);
    const std::string first_file = StringProvider::file_path(languages[0]);
    const std::string second_file = StringProvider::file_path(languages[1]);
    const std::string old_name = strings->get_model(languages[0])->strings.at(index);
    struct Case {
        const char* name;
        std::function<void()> break_second;
        const char* reason;
    };
    // Each case breaks only the second language. The first truncates its model so the name's index
    // lies past the end; the second overwrites its file with two bytes.
    const std::vector<Case> cases = {
        {"second language's file ends before the name",
         [&] { strings->get_model(languages[1])->strings.resize(index); }, "has no default name 2"},
        {"second language's file cannot be read", [&] { project->save_file_manually(second_file, {'L', 'X'}); },
         "STR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.break_second();
        std::string title;
        // Setting the entry text triggers the write at once.
        const std::string text = box_after([&] { entry("default_team_name").set_text("Lantern Crew"); }, &title);
        EXPECT_EQ(title, "Error editing the string.");
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The first language keeps its old name and stays unmarked, so a failure in any language
        // writes none. The entry then shows the stored name again.
        EXPECT_EQ(strings->get_model(languages[0])->strings.at(index), old_name);
        EXPECT_FALSE(project->is_modified(first_file));
        EXPECT_EQ(label(child_row("Starters")), "Starters");
        EXPECT_EQ(entry("default_team_name").get_text(), old_name) << "the entry shows the stored name again";
    }
}

TEST_F(ListControllersTest, LevelsWriteEveryAcceptedValueAndRefuseMoreThan255) {
    open<StartersListController>("Starters");
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);
    // 300 exceeds 255, so the range box shows and arm9 is unchanged.
    EXPECT_EQ(box_after([&] { entry("player_start_level").set_text("300"); }), RANGE_255);
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    // Non-numeric level text is ignored without a box.
    EXPECT_EQ(box_after([&] { entry("player_start_level").set_text("lv"); }), "");
    EXPECT_FALSE(project->has_modifications());
    // Entry edits are written at once; no settle is needed before reading the level back.
    entry("partner_start_level").set_text("42");
    EXPECT_EQ(module->get_starter_level_partner(), 42);
    EXPECT_EQ(module->get_starter_level_player(), 5);
    expect_marked("Starters", true);
}

TEST_F(ListControllersTest, RetypingTheDefaultSpeciesWritesNothing) {
    open<StartersListController>("Starters");
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);
    // "Spa" carries no index and is ignored. The stored species' own label then matches the
    // current value, so nothing is written.
    entry("default_player_species").set_text("Spa");
    entry("default_player_species").set_text(name_of(4));
    settle();
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    EXPECT_FALSE(project->has_modifications());

    entry("default_partner_species").set_text(name_of(25));
    settle();
    // The defaults come back as player then partner: 4 and 25.
    EXPECT_EQ(module->get_starter_default_ids(), (std::pair<uint16_t, uint16_t>{4, 25}));
    expect_marked("Starters", true);
}

TEST_F(ListControllersTest, RecruitmentRowsShowTheShortestListsEntries) {
    open<RecruitmentListController>("Recruitment List");
    const auto [species, levels, locations] = module->get_recruitment_list();
    // The three lists differ in length, and the store has one row per entry of the shorter of
    // species and levels.
    ASSERT_LT(species.size(), locations.size());
    EXPECT_GT(species.size(), 600u);
    EXPECT_EQ(store("list_store")->children().size(), std::min(species.size(), levels.size()));
    auto strings = project->get_string_provider();
    // Row 615 checks an entry beyond the first 600.
    for (int row : {0, 7, 615}) {
        SCOPED_TRACE(row);
        const auto at = static_cast<size_t>(row);
        EXPECT_EQ(text("list_store", row, RecruitmentListController::COL_INDEX), std::to_string(row));
        EXPECT_EQ(text("list_store", row, RecruitmentListController::COL_LEVEL), std::to_string(levels[at]));
        EXPECT_EQ(cell<int>("list_store", row, RecruitmentListController::COL_MONSTER), species[at]);
        EXPECT_EQ(text("list_store", row, RecruitmentListController::COL_MONSTER_LABEL), name_of(species[at]));
        // The location label is the dungeon's selection name followed by its id in four
        // zero-padded digits, so 42 shows as (0042).
        char number[8];
        std::snprintf(number, sizeof(number), "%04d", locations[at]);
        EXPECT_EQ(text("list_store", row, RecruitmentListController::COL_LOCATION_LABEL),
                  strings->get_value(StringType::DUNGEON_NAMES_SELECTION, locations[at]) + " (" + number + ")");
    }
    // The location store offers 256 choices.
    EXPECT_EQ(store("location_store")->children().size(), 256u);
}

TEST_F(ListControllersTest, RecruitmentEditsRewriteTheThreeListsOnlyWhenSomethingChanged) {
    open<RecruitmentListController>("Recruitment List");
    const auto before = module->get_recruitment_list();
    const Bytes overlay11 = project->get_binary(BinaryName::OVERLAY_11);

    // View columns: 0 index, 1 monster (icon, name), 2 level, 3 location.
    emit_edited("tree", 2, 0, 3, std::to_string(std::get<1>(before)[3]));
    // Location text without a "(number)" is ignored, and so is non-numeric level text.
    emit_edited("tree", 3, 0, 3, "Some place without a number");
    emit_edited("tree", 2, 0, 3, "high");
    settle();
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_11), overlay11) << "the same level again writes nothing";
    expect_marked("Recruitment List", false);

    // Location 256 is past the byte range and level 65536 is past 16 bits, so each shows its range
    // box.
    EXPECT_EQ(box_after([&] { emit_edited("tree", 3, 0, 3, "Far away (256)"); }), RANGE_255);
    EXPECT_EQ(box_after([&] { emit_edited("tree", 2, 0, 3, "65536"); }),
              "The value you entered is invalid.\n\nValid values must be in the range [0,65535].");
    settle();
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_11), overlay11);

    // A changed level rewrites the lists, with only levels[3] different.
    emit_edited("tree", 2, 0, 3, "77");
    settle();
    auto expected = before;
    std::get<1>(expected)[3] = 77;
    EXPECT_EQ(module->get_recruitment_list(), expected);
    expect_marked("Recruitment List", true);

    // The location comes from the trailing (0042). The monster edit goes to view column 1's second
    // renderer, the name.
    emit_edited("tree", 3, 0, 5, "Chosen from the list (0042)");
    emit_edited("tree", 1, 1, 5, name_of(12));
    settle();
    std::get<2>(expected)[5] = 42;
    std::get<0>(expected)[5] = 12;
    EXPECT_EQ(module->get_recruitment_list(), expected);
    // The COL_LOCATION model column holds the plain number 42.
    EXPECT_EQ(text("list_store", 5, RecruitmentListController::COL_LOCATION), "42");
}

TEST_F(ListControllersTest, SpecialEpisodeCellsWriteTheWholeList) {
    auto& pcs_page = open<SpecialPcsController>("Special Episode PCs");
    const auto before = module->get_special_pcs();
    ASSERT_EQ(store("list_store")->children().size(), before.size());
    // Move cells show move_display_name of the stored move id.
    EXPECT_EQ(text("list_store", 2, SpecialPcsController::COL_MOVE1), pcs_page.move_display_name(before[2].move1));
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);

    // View columns: 0 index, 1 monster, 2 joined at, 3 to 6 moves, 7 moveset flag, 8 level, 9 IQ, 10 HP.
    emit_edited("tree", 2, 0, 1, "Beyond the dungeons (256)");
    // An unknown move id and the unchanged level are ignored, just like location 256.
    emit_edited("tree", 3, 0, 1, "No such move (9999)");
    emit_edited("tree", 8, 0, 1, std::to_string(before[1].level));
    settle();
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9) << "location 256 and unknown moves are ignored";
    expect_marked("Special Episode PCs", false);
    // 65536 in a move cell shows the 16-bit range box.
    EXPECT_EQ(box_after([&] { emit_edited("tree", 4, 0, 1, "(65536)"); }),
              "The value you entered is invalid.\n\nValid values must be in the range [0,65535].");

    // A bare "(5)" is accepted as move 5, and the cell keeps the typed text until the page is
    // rebuilt.
    emit_edited("tree", 4, 0, 1, "(5)");
    settle();
    auto expected = before;
    expected[1].move2 = 5;
    EXPECT_EQ(module->get_special_pcs(), expected);
    EXPECT_EQ(text("list_store", 1, SpecialPcsController::COL_MOVE2), "(5)") << "the cell keeps the typed text";
    expect_marked("Special Episode PCs", true);

    // The moveset flag is flipped by calling the toggle handler directly.
    pcs_page.on_cr_do_not_fix_entire_moveset_toggled("3");
    settle();
    expected[3].do_not_fix_entire_moveset = !expected[3].do_not_fix_entire_moveset;
    EXPECT_EQ(module->get_special_pcs(), expected);

    // Row 0's joined_at takes 42 from the trailing (0042).
    emit_edited("tree", 2, 0, 0, "Chosen (0042)");
    settle();
    expected[0].joined_at = 42;
    EXPECT_EQ(module->get_special_pcs(), expected);

    // Reopening rebuilds the rows, so the cell now shows move 5's display name instead of the
    // typed "(5)".
    open<SpecialPcsController>("Special Episode PCs");
    EXPECT_EQ(text("list_store", 1, SpecialPcsController::COL_MOVE2),
              dynamic_cast<SpecialPcsController&>(*controller).move_display_name(5));
}

TEST_F(ListControllersTest, EditsOfTheThreePagesAreSaved) {
    // Each page makes one edit: actor 2's name, object 4's flag and the partner level.
    open<ActorListController>("Actors").on_cr_name_edited("2", "GUIDE");
    settle();
    open<ObjectListController>("Objects").on_cr_flag_toggled("4");
    settle();
    open<StartersListController>("Starters");
    entry("partner_start_level").set_text("42");
    settle();
    // The actor and object models are prepared for saving before save_as_is writes the ROM.
    project->prepare_save_model(lanternox_files::ACTOR_LIST_PATH);
    project->prepare_save_model(lanternox_files::OBJECT_LIST_PATH);
    project->save_as_is();

    namespace FileType = lanternox_files::FileType;
    // The saved ROM is read back from rom_path and each file decoded again: the actor list through
    // SIR0, the object list by its own type and the partner level from arm9.
    const nds::Rom saved = nds::Rom::from_file(rom_path);
    const auto actors = FileType::SIR0.unwrap_obj<lanternox_files::ActorListBin>(
        *FileType::SIR0.deserialize(saved.get_file(lanternox_files::ACTOR_LIST_PATH)));
    EXPECT_EQ(actors->list.at(2).name, "GUIDE");
    const auto objects = std::dynamic_pointer_cast<lanternox_files::ObjectListBin>(
        FileType::OBJECT_LIST_BIN.deserialize(saved.get_file(lanternox_files::OBJECT_LIST_PATH)));
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->list.at(4).unk3, 1);
    EXPECT_EQ(lanternox_files::HardcodedDefaultStarters::get_partner_level(saved.arm9(), data()), 42);
}

}  // namespace
}  // namespace lanternox
