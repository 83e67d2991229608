/*
 * Tests how the monster module exports one entry to an XML document and imports that document into
 * other entries. Each test writes a small demo ROM into a temporary config directory, opens it as
 * a RomProject and takes its "monster" module. `exported` turns an entry into a document, and
 * `import_from_xml` applies it to a list of target indices. The tests then check which data
 * arrives: md entry fields, names, learnsets, level data and portraits. They also check that a
 * refused import changes nothing and marks no file modified. The fixture saves the global MD file
 * properties and the project components in SetUp and puts them back in TearDown, so no test leaks
 * into the next.
 */
#include "lanternox/module/monster/monster_exchange.h"

#include <gtkmm/main.h>

#include <filesystem>
#include <iterator>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using monster::MonsterModule;

class MonsterExchangeTest : public test::GtkTest {
protected:
    // The MD properties are global, so they are saved before any ROM is loaded. The settings store
    // is created only once the temporary config directory exists, and the modules are reset and
    // loaded fresh for every test.
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        saved_md_properties = lanternox_files::FileType::MD.properties();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
    }
    // Releases the state in the reverse order of SetUp: the module before the project that owns
    // it, then the saved components and properties.
    void TearDown() override {
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        lanternox_files::FileType::MD.properties() = saved_md_properties;
        GtkTest::TearDown();
    }
    // Run it under ASSERT_NO_FATAL_FAILURE so that the failed assertion ends the calling test. A
    // second call replaces both the project and the module with those of a freshly written ROM.
    void open_rom(bool expanded = false) {
        const fs::path rom_path = temp_config->path() / (expanded ? "expanded.nds" : "plain.nds");
        lanternox_demo::write_demo_rom(rom_path, {.small = true, .expanded = expanded});
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        project->init_patch_properties();
        module = std::dynamic_pointer_cast<MonsterModule>(project->get_module("monster"));
        ASSERT_NE(module, nullptr);
    }
    // Serialises every part of the export data of md entry `md_index` into a standalone document.
    pugi::xml_document exported(size_t md_index) {
        const auto data = module->get_export_data(module->get_entry(md_index));
        return lanternox_files::monster_xml_export("LNX", data.parts());
    }
    // The md entry without the fields that tell it apart by position.
    static lanternox_files::MdEntry comparable(lanternox_files::MdEntry entry) {
        // Only md_index is reset, so every other field still takes part in the comparison.
        entry.md_index = 0;
        return entry;
    }
    std::string name_at(size_t index) {
        return project->get_string_provider()->get_value(StringType::POKEMON_NAMES, index);
    }

    lanternox_files::MdProperties saved_md_properties;
    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<MonsterModule> module;
};

// Copies md 5 into a first form (9) and into a second form (610, the second form of 10). For each
// case, the other form of the same monster (609 or 10) must come out unchanged.
TEST_F(MonsterExchangeTest, ImportingIntoEitherFormTakesTheSharedPartsAndLeavesTheOtherFormAlone) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    const auto document = exported(5);
    struct Case {
        size_t target, other;
    };
    for (const Case c : {Case{9, 609}, Case{610, 10}}) {
        SCOPED_TRACE(c.target);
        const auto other_before = module->get_entry(c.other);
        const auto other_personality = module->get_personality(c.other);
        module->import_from_xml({c.target}, document.document_element());
        // A second form takes the document's second form, a first form its first.
        const auto expected = comparable(module->get_entry(c.target >= 600 ? 605 : 5));
        EXPECT_EQ(comparable(module->get_entry(c.target)), expected);
        EXPECT_EQ(module->get_entry(c.other), other_before);
        EXPECT_EQ(module->get_personality(c.other), other_personality);
        // A second form shares its name, learnset and level data with its first form: 610 % 600
        // gives 10, and 9 stays 9.
        const size_t base = c.target % 600;
        EXPECT_EQ(name_at(base), name_at(5));
        EXPECT_EQ(module->get_waza_p().learnsets[base], module->get_waza_p().learnsets[5]);
        // Level data is indexed one below the md index (md 5 sits at level entry 4). The cast to
        // signed keeps base - 1 out of unsigned arithmetic.
        EXPECT_EQ(*module->get_m_level_bin_entry(static_cast<int64_t>(base) - 1), *module->get_m_level_bin_entry(4));
    }
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_TRUE(project->is_modified(monster::M_LEVEL_BIN));
}

// Entry 0 exports no stats and no portraits, and importing into it adds no level entry, yet its
// name is still taken. In the expanded list, entry 1500 exists only as a first form.
TEST_F(MonsterExchangeTest, EntryZeroHasNoLevelDataOrPortraitsAndTheExpandedListOneForm) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    const auto zero = module->get_export_data(module->get_entry(0));
    EXPECT_EQ(zero.stats, nullptr);
    EXPECT_FALSE(zero.portraits);
    const size_t levels = module->count_m_level_entries();
    module->import_from_xml({0}, exported(3).document_element());
    EXPECT_EQ(module->count_m_level_entries(), levels);
    EXPECT_EQ(name_at(0), name_at(3));

    // Reopening with the expanded ROM replaces the project and module of the first half of this
    // test.
    ASSERT_NO_FATAL_FAILURE(open_rom(true));
    const auto data = module->get_export_data(module->get_entry(1500));
    EXPECT_EQ(data.md_gender1, &module->get_entry(1500));
    EXPECT_EQ(data.md_gender2, nullptr);
    EXPECT_FALSE(data.portraits2);
}

// Sets base_hp of the first form to a value the import refuses. Nothing may change for either
// target, not even 9, which would come before 10.
TEST_F(MonsterExchangeTest, ABadDocumentChangesAndMarksNothing) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto document = exported(5);
    document.document_element().child("GenderedEntity").find_child_by_attribute("Field", "name", "base_hp").attribute("value") = "70000";
    const auto before = *module->monster_md;
    const std::string name = name_at(9);
    EXPECT_THROW(module->import_from_xml({9, 10}, document.document_element()), lanternox_files::FormatError);
    EXPECT_EQ(*module->monster_md, before);
    EXPECT_EQ(name_at(9), name);
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_FALSE(project->is_modified(monster::M_LEVEL_BIN));
}

// Level data of md 5 has 100 levels. Documents made from md 9's export are trimmed to fewer
// levels, and only the full count is accepted.
TEST_F(MonsterExchangeTest, StatsOfAnotherLevelCountAreRefusedAndTheLevelDataKeepsItsSize) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    const auto target_levels = *module->get_m_level_bin_entry(4);  // md 5
    const size_t levels = target_levels.levels.size();
    ASSERT_EQ(levels, 100u);
    // The document of another monster, with `count` of its levels.
    auto with_levels = [this](size_t count) {
        auto document = std::make_shared<pugi::xml_document>();
        document->reset(exported(9));
        auto stats = document->document_element().child("Stats");
        // Removes nodes from the end of Stats until only `count` Level children remain.
        while (std::distance(stats.children("Level").begin(), stats.children("Level").end()) > std::ptrdiff_t(count)) {
            stats.remove_child(stats.last_child());
        }
        return document;
    };
    auto bare = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(bare->load_string("<Pokemon gameVersion=\"x\"><Stats/></Pokemon>"));
    struct Case {
        const char* what;
        std::shared_ptr<pugi::xml_document> document;
        bool taken;
    };
    const Case cases[] = {
        {"no levels", bare, false},
        {"one level", with_levels(1), false},
        {"one level short", with_levels(levels - 1), false},
        {"every level", with_levels(levels), true},
    };
    // The accepted case comes last, so each refused case still sees the untouched level data and
    // an empty list of modified paths.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.taken) {
            EXPECT_NO_THROW(module->import_from_xml({5}, c.document->document_element()));
            // After the import, level entry 4 (md 5) holds the levels of entry 8 (md 9), the
            // source of the document.
            EXPECT_EQ(*module->get_m_level_bin_entry(4), *module->get_m_level_bin_entry(8));
            EXPECT_NE(*module->get_m_level_bin_entry(4), target_levels);
            EXPECT_TRUE(project->is_modified(monster::M_LEVEL_BIN));
            continue;
        }
        const auto md_before = *module->monster_md;
        EXPECT_THROW(module->import_from_xml({5}, c.document->document_element()), lanternox_files::FormatError);
        EXPECT_EQ(*module->get_m_level_bin_entry(4), target_levels);
        EXPECT_EQ(*module->monster_md, md_before);
        EXPECT_TRUE(project->get_modified_paths().empty());
    }
}

// Portrait indices are one below the md index: md 9 is 8, md 5 is 4, and the second form 609 is
// 608.
TEST_F(MonsterExchangeTest, PortraitsAndTheSecondLearnsetOfTheDocumentArrive) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto& kao = *std::dynamic_pointer_cast<portrait::PortraitModule>(project->get_module("portrait"))->kao;
    // Collects every subentry of a portrait index, each as a copy or as nullopt where the slot is
    // empty.
    auto slots = [&kao](int64_t index) {
        std::vector<std::optional<lanternox_files::KaoImage>> out;
        for (int slot = 0; slot < lanternox_files::Kao::SUBENTRIES; ++slot) {
            const auto* image = kao.get(index, slot);
            out.push_back(image ? std::optional(*image) : std::nullopt);
        }
        return out;
    };
    // Monster 5's portraits go to monster 9 (portrait index 8); its first slot is emptied first,
    // so the document's empty slot must empty the target's.
    kao.delete_(4, 0);
    ASSERT_NE(kao.get(8, 0), nullptr);
    ASSERT_NE(slots(8), slots(4));
    auto& waza2 = module->get_waza_p2().learnsets;
    ASSERT_NE(waza2.at(9), waza2.at(5));
    // Taken before the import, to show that the second form's portraits stay as they were.
    const auto second_form = slots(608);
    module->import_from_xml({9}, exported(5).document_element());
    EXPECT_EQ(slots(8), slots(4));
    EXPECT_EQ(kao.get(8, 0), nullptr);
    EXPECT_EQ(slots(608), second_form);
    EXPECT_EQ(waza2.at(9), waza2.at(5));
    EXPECT_TRUE(project->is_modified(monster::WAZA_P2_BIN));
    EXPECT_TRUE(project->is_modified(monster::PORTRAIT_FILE));
}

// The import into {3, 9} must fail on 9 before writing anything for 3, leaving md data, strings
// and modified paths untouched.
TEST_F(MonsterExchangeTest, AMonsterWithoutANameOfItsOwnIsRefusedBeforeAnythingChanges) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    // The name block ends before monster 9: its string would be the next block's.
    auto& names = project->load_rom_data()->string_index_data.string_blocks.get("Pokemon Names");
    // With end set to begin + 9, the block no longer holds index 9.
    names.end = names.begin + 9;
    auto model = project->get_string_provider()->get_model();
    const std::string next_block_string = model->strings.at(names.begin + 9);
    const auto md_before = *module->monster_md;
    EXPECT_THROW(module->import_from_xml({3, 9}, exported(5).document_element()), lanternox_files::UserValueError);
    EXPECT_EQ(model->strings.at(names.begin + 9), next_block_string);
    EXPECT_EQ(*module->monster_md, md_before);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

}  // namespace
}  // namespace lanternox
