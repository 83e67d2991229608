/*
 * Tests the monster module against a small demo ROM. Each test writes that ROM into a temporary
 * config directory and opens it as a RomProject. It then builds an ItemTree from the rom module
 * and the monster module, and checks the tree layout, the modification marks that edits leave on
 * files and rows, how data decodes and round-trips, and which entry counts as opened. The fixture
 * saves global state in SetUp (the MD file type properties and the project components) and
 * restores it in TearDown. The module registry is reset and reloaded in SetUp. `open` must run
 * before any helper or module call, and a test may call it again to replace the project with a
 * fresh one.
 */
#include "lanternox/module/monster/module.h"

#include <gtkmm/main.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/shown_view.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lanternox_files::Gender;
using lanternox_files::IdleAnimType;
using monster::MonsterModule;

class MonsterModuleTest : public test::GtkTest {
protected:
    // Gtk internals are set up and the global state is saved before `load_modules` runs, so that
    // TearDown can put everything back after the test.
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        saved_md_properties = lanternox_files::FileType::MD.properties();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        // The registry is reset before loading, so each test starts from the modules loaded here
        // and not from a previous test's.
        Modules::reset();
        load_modules(*settings);
    }
    void TearDown() override {
        // A test may install a source lambda that captures a loop variable which no longer exists.
        // That source is cleared first, before anything it might reach is released.
        set_shown_view_source(nullptr);
        // The module, project and tree are dropped before the saved components are restored and
        // the settings and config directory go away, since they were built on top of those.
        module.reset();
        project.reset();
        tree.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        lanternox_files::FileType::MD.properties() = saved_md_properties;
        GtkTest::TearDown();
    }

    // Opens the small demo ROM as the main window does and builds the tree of the ROM and the
    // monster module.
    void open(bool expanded) {
        // Plain and expanded ROMs get different file names, so reopening with the other flag in
        // the same test does not overwrite the file in place.
        const fs::path rom_path = temp_config->path() / (expanded ? "expanded.nds" : "plain.nds");
        lanternox_demo::write_demo_rom(rom_path, {.small = true, .expanded = expanded});
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        project->init_patch_properties();
        // The cast yields null if the module registered as "monster" is not a MonsterModule. The
        // ASSERT then only returns from `open`, which is why every caller wraps `open` in
        // ASSERT_NO_FATAL_FAILURE.
        module = std::dynamic_pointer_cast<MonsterModule>(project->get_module("monster"));
        ASSERT_NE(module, nullptr);
        tree = std::make_unique<ItemTree>();
        // Both modules add their items before `finalize` runs. The monster root is then looked up
        // by name among the top-level rows.
        rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
        root = find_root();
        ASSERT_TRUE(root.has_value());
    }

    std::optional<ItemTreeEntryRef> find_root() {
        // This is a linear scan of the top-level rows only. It gives nullopt if no row carries the
        // monster module's name.
        for (const auto& entry : tree->root()->children()) {
            if (entry.entry().name == monster::MONSTER_NAME) return entry;
        }
        return std::nullopt;
    }
    std::string name_at(size_t index) {
        return project->get_string_provider()->get_value(StringType::POKEMON_NAMES, index);
    }
    // Reads the `modified` column straight from the row's tree iterator.
    static bool marked(const ItemTreeEntryRef& row) { return (*row.iter())[ItemTree::columns().modified]; }
    // The entry row of an md index, found by walking the tree.
    std::optional<ItemTreeEntryRef> entry_row(size_t md_index) {
        // Walks two levels below the root: the groups, then the entries in each group. Groups
        // carry a status-page record rather than an int, so only entry rows can match. The main
        // page's own int 0 is never checked, because the walk starts below it. For example, md
        // index 601 is found under group 1 as its second child.
        for (const auto& group : root->children()) {
            for (const auto& entry : group.children()) {
                const auto data = entry.entry().item_data;
                if (data.is_int() && data.as_int() == static_cast<int64_t>(md_index)) return entry;
            }
        }
        return std::nullopt;
    }

    // Copied in SetUp and written back in TearDown, so edits a test makes to the MD properties do
    // not leak.
    lanternox_files::MdProperties saved_md_properties;
    ProjectComponents saved_components;
    // Held in an optional so it is created in SetUp and destroyed in TearDown, before the Gtk
    // teardown.
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<MonsterModule> module;
    std::unique_ptr<ItemTree> tree;
    std::optional<ItemTreeEntryRef> root;
};

TEST_F(MonsterModuleTest, TreeGroupsBothFormsUnderTheirMonster) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_EQ(module->effective_base_attr, "md_index_base");
    const ItemTreeEntry root_entry = root->entry();
    EXPECT_EQ(root_entry.icon, "lanternox-e-monster-symbolic");
    EXPECT_EQ(root_entry.view_class->name(), "LxMonsterMainPage");
    EXPECT_EQ(root_entry.item_data.as_int(), 0);

    const auto groups = root->children();
    ASSERT_EQ(groups.size(), 600u);  // one per first form, the placeholder 0 included
    const ItemTreeEntry group = groups[1].entry();
    EXPECT_EQ(group.name, "#001: " + name_at(1));
    EXPECT_EQ(group.icon, "lanternox-e-monster-base-symbolic");
    EXPECT_EQ(group.view_class, &LxStatusPage::view_class());
    auto data = group.item_data.record<LxStatusPageData>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->icon_name, "lanternox-illust-monsters");
    EXPECT_EQ(data->title, group.name);
    // `rfind` with position 0 only matches at the start, so this checks that the description
    // begins with that sentence.
    EXPECT_EQ(data->description.rfind("Each Pokémon has two gender forms", 0), 0u) << data->description;

    const auto entries = groups[1].children();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].entry().name, "$0001: Male");
    EXPECT_EQ(entries[0].entry().view_class->name(), "LxMonsterMonsterPage");
    EXPECT_EQ(entries[0].entry().item_data.as_int(), 1);
    // In the plain ROM, the second form sits 600 md indices after the first: 1 pairs with 601.
    EXPECT_EQ(entries[1].entry().name, "$0601: Female");
    EXPECT_EQ(groups[599].children().size(), 1u) << "monsters from 554 on have no second form in the demo";
}

TEST_F(MonsterModuleTest, ExpandedTreeGroupsByEntityIdAndNamesEveryEntry) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    EXPECT_EQ(module->effective_base_attr, "entid");
    const auto groups = root->children();
    ASSERT_EQ(groups.size(), 1024u);  // the demo's gender variants share their entity id
    EXPECT_EQ(groups[1].entry().name, "#001: " + name_at(1));
    const auto entries = groups[1].children();
    ASSERT_EQ(entries.size(), 2u);
    // In the expanded ROM, each entry name repeats the name string at the entry's own index. The
    // female form is 1024 after the male: 1 pairs with 1025.
    EXPECT_EQ(entries[0].entry().name, "$0001: Male (" + name_at(1) + ")");
    EXPECT_EQ(entries[1].entry().name, "$1025: Female (" + name_at(1025) + ")");
}

TEST_F(MonsterModuleTest, EditsMarkTheirFilesAndTreeRows) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const std::string strings = "MESSAGE/" + project->get_string_provider()->get_language().filename;
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<std::string> files;
        std::optional<size_t> row;  // the entry row marked, or the root when none
    };
    // Each case lists the files its edit must mark, and the entry row, if any, that must be
    // marked.
    const std::vector<Case> cases = {
        {"level item 4 is md index 5",
         [&] { module->set_m_level_bin_entry(4, *module->get_m_level_bin_entry(4)); },
         {monster::M_LEVEL_BIN},
         5},
        {"sprite index", [&] { module->set_sprite_idx(7, 3); }, {monster::MONSTER_MD_FILE, strings}, 7},
        {"shadow size",
         [&] { module->set_shadow_size(8, lanternox_files::ShadowSize::LARGE); },
         {monster::MONSTER_MD_FILE, strings},
         8},
        {"personality",
         [&] {
             module->set_personality(9, 2);
             EXPECT_EQ(module->get_personality(9), 2);
         },
         {monster::TBL_TALK_FILE},
         9},
        {"special personality",
         [&] {
             module->set_special_personality(3, 1);
             EXPECT_EQ(module->get_special_personality(3), 1);
         },
         {monster::TBL_TALK_FILE},
         std::nullopt},
        {"moves", [&] { module->mark_waza_as_modified(10); }, {monster::WAZA_P_BIN}, 10},
        {"evolutions",
         [&] {
             // The evolution model is loaded before its entry is marked.
             module->get_md_evo();
             module->mark_md_evo_as_modified(11);
         },
         {monster::MEVO_FILE},
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The project is reopened for every case, so marks from earlier cases cannot satisfy later
        // ones.
        ASSERT_NO_FATAL_FAILURE(open(false));
        c.edit();
        for (const auto& file : c.files) EXPECT_TRUE(project->is_modified(file)) << file;
        if (c.row) {
            auto row = entry_row(*c.row);
            ASSERT_TRUE(row);
            EXPECT_TRUE(marked(*row));
            // The row right after the edited one must stay unmarked, which shows the mark is not
            // spread to neighbouring rows.
            EXPECT_FALSE(marked(*entry_row(*c.row + 1))) << "only that entry";
        }
        EXPECT_TRUE(marked(*root)) << "marks go upwards to the root";
        // No case, the moves case included, touches the second move file.
        EXPECT_FALSE(project->is_modified(monster::WAZA_P2_BIN));
    }
}

TEST_F(MonsterModuleTest, LevelItemsDecodeFreshAndRoundTrip) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const auto count = static_cast<int64_t>(module->count_m_level_entries());
    ASSERT_GT(count, 0);
    // Indices below zero and at the count both give nullptr rather than throwing.
    EXPECT_EQ(module->get_m_level_bin_entry(-1), nullptr);
    EXPECT_EQ(module->get_m_level_bin_entry(count), nullptr);
    auto first = module->get_m_level_bin_entry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, module->get_m_level_bin_entry(0)) << "every call decodes a new object";
    ASSERT_EQ(first->levels.size(), 100u);

    first->levels[50].hp_growth = 77;
    // Level item 0 belongs to md index 1. So the row for index 1 is marked, and the row for index
    // 0 stays clear.
    module->set_m_level_bin_entry(0, *first);
    EXPECT_EQ(*module->get_m_level_bin_entry(0), *first);
    EXPECT_TRUE(marked(*entry_row(1)));
    EXPECT_FALSE(marked(*entry_row(0)));
}

TEST_F(MonsterModuleTest, IdleAnimationsNeedTheGroundAnimationPatch) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const auto overlay = project->get_binary(BinaryName::OVERLAY_11);
    // Without the expanded ROM the getter reports nothing, and the setter that follows changes no
    // bytes and marks nothing.
    EXPECT_EQ(module->get_idle_anim_type(5), std::nullopt);
    module->set_idle_anim_type(5, IdleAnimType::SLEEP_LOOP);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_11), overlay);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_FALSE(marked(*root));

    ASSERT_NO_FATAL_FAILURE(open(true));
    const auto before = project->get_binary(BinaryName::OVERLAY_11);
    const auto old = module->get_idle_anim_type(5);
    ASSERT_TRUE(old.has_value());
    // Picks whichever of the two values differs from the current one, so the write always changes
    // a byte.
    const IdleAnimType changed = *old == IdleAnimType::SLEEP_LOOP ? IdleAnimType::IDLE_LOOP : IdleAnimType::SLEEP_LOOP;
    module->set_idle_anim_type(5, changed);
    EXPECT_EQ(module->get_idle_anim_type(5), changed);
    const auto after = project->get_binary(BinaryName::OVERLAY_11);
    ASSERT_EQ(after.size(), before.size());
    const auto& block = project->load_rom_data()->bin_sections.overlay11().blocks.get(
        lanternox_files::MONSTER_GROUND_IDLE_ANIM_BLOCK);
    // Every differing byte must sit at the block offset plus the md index, one byte per entry. For
    // index 5 that is offset + 5.
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            EXPECT_EQ(i, block.offset + 5) << "only the row of md index 5 changes";
        }
    }
    EXPECT_TRUE(project->has_modifications());
    EXPECT_TRUE(marked(*entry_row(5)));
}

TEST_F(MonsterModuleTest, SpriteDataTableWritesBackIntoArm9) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    auto rows = module->get_pokemon_sprite_data_table();
    ASSERT_EQ(rows.size(), 600u);
    rows[12].sprite_tile_slots = 200;
    module->set_pokemon_sprite_data_table(rows);
    EXPECT_EQ(module->get_pokemon_sprite_data_table(), rows);
    EXPECT_TRUE(project->has_modifications());
    rows.pop_back();
    // A table one row short of the 600 rows read above is rejected with an Error.
    EXPECT_THROW(module->set_pokemon_sprite_data_table(rows), lanternox_files::Error);
}

TEST_F(MonsterModuleTest, EntriesAndTheirSecondForms) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    // Here the second form is at md index 100 + 600 = 700, while index 599 has no second form.
    auto [first, second] = module->get_entry_both(100);
    EXPECT_EQ(first->md_index, 100u);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->md_index, 700u);
    EXPECT_EQ(module->get_entry_both(599).second, nullptr);
    // An index equal to the MD size is out of range and throws, unlike the level getter, which
    // returns nullptr.
    EXPECT_THROW(module->get_entry(module->monster_md->size()), lanternox_files::Error);
    EXPECT_TRUE(module->has_md_evo());
    EXPECT_EQ(module->get_md_evo(), module->get_md_evo()) << "the project's cache gives the same model";
    EXPECT_EQ(module->get_waza_p().learnsets.size() > 0, true);
}

TEST_F(MonsterModuleTest, RefreshRelabelsWithoutRegrouping) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    auto& entry = module->get_entry(1025);
    entry.gender = static_cast<uint8_t>(Gender::GENDERLESS);
    // `refresh` rebuilds only the label of index 1025 from the changed gender.
    module->refresh(1025);
    EXPECT_EQ(entry_row(1025)->entry().name, "$1025: Genderless (" + name_at(1025) + ")");

    // An entity id no group has: the entry is relabelled, no group appears.
    const size_t groups = root->children().size();
    // The new entity id matches no group. Refresh keeps the row where it is and adds no group.
    entry.entid = 2000;
    module->refresh(1025);
    EXPECT_EQ(root->children().size(), groups);
    EXPECT_EQ(root->children()[1].children().size(), 2u) << "entries do not move between groups";
}

TEST_F(MonsterModuleTest, OpenedIdOnlyForTheMonsterPage) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const ItemTreeEntry entry = entry_row(42)->entry();
    const ItemTreeEntry group = root->children()[42].entry();
    EXPECT_EQ(module->get_opened_id(), std::nullopt) << "no main window";

    struct Case {
        const char* name;
        ShownView shown;
        std::optional<int64_t> expected;
    };
    // Only the monster page view of this module, given an entry's item data, yields an id. Group
    // pages, the main page, another module and a null view class all give nullopt.
    const Case cases[] = {
        {"monster page", {module.get(), entry.view_class, entry.item_data}, 42},
        {"status page of a group", {module.get(), group.view_class, group.item_data}, std::nullopt},
        {"main page", {module.get(), root->entry().view_class, ItemData(0)}, std::nullopt},
        {"another module", {rom::rom_module_of(*project).get(), entry.view_class, entry.item_data}, std::nullopt},
        {"before any view", {module.get(), nullptr, entry.item_data}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda holds a reference to the current case. It is replaced on each pass and
        // cleared in TearDown before that case is gone.
        set_shown_view_source([&c] { return c.shown; });
        EXPECT_EQ(module->get_opened_id(), c.expected);
    }
}

TEST_F(MonsterModuleTest, PersonalityGroupsForwardToTheTable) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const size_t groups = module->get_nb_personality_groups();
    ASSERT_GE(groups, 2u);
    // A new group is appended, so its index equals the old count.
    EXPECT_EQ(module->add_personality_group(), groups);
    module->set_personality_dialogues(groups, lanternox_files::TalkType::PINCH, {4, 5});
    EXPECT_EQ(module->get_personality_dialogues(groups, lanternox_files::TalkType::PINCH),
              (std::vector<uint16_t>{4, 5}));
    // Removing group 0 after one add brings the count back to the starting value.
    module->remove_personality_group(0);
    EXPECT_EQ(module->get_nb_personality_groups(), groups);
    EXPECT_FALSE(project->has_modifications()) << "the caller marks group changes";
}

}  // namespace
}  // namespace lanternox
