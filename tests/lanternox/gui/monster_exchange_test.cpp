/*
 * Tests exporting a monster entry to XML and importing that document into other entries of a
 * loaded demo ROM. SetUp saves the MD file-type properties and project components, makes a
 * temporary config directory and settings, and reloads the modules. TearDown releases the module
 * and project first, then restores what SetUp saved. Each test calls open_rom before touching the
 * monster module. The tests check imports into either form, entry zero, the expanded list and a
 * rejected document.
 */
#include "lanternox/module/monster/monster_exchange.h"

#include <gtkmm/main.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "demo_rom.h"
#include "gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/locale/string_provider.h"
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
#include "lanternox_files/monster/level_bin_entry.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using monster::MonsterModule;

class MonsterExchangeTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        saved_md_properties = lanternox_files::FileType::MD.properties();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        // Modules are reset and loaded again, so each test gets modules built against its own
        // temporary settings.
        Modules::reset();
        load_modules(*settings);
    }
    void TearDown() override {
        // Module and project are released before the saved components and settings are put back,
        // since they were made under this test's setup.
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        lanternox_files::FileType::MD.properties() = saved_md_properties;
        GtkTest::TearDown();
    }
    void open_rom(bool expanded = false) {
        // Plain and expanded ROMs get different file names, so opening the second in the same test
        // does not overwrite the first.
        const fs::path rom_path = temp_config->path() / (expanded ? "expanded.nds" : "plain.nds");
        lanternox_demo::write_demo_rom(rom_path, {.small = true, .expanded = expanded});
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        project->init_patch_properties();
        module = std::dynamic_pointer_cast<MonsterModule>(project->get_module("monster"));
        // ASSERT_NE in a void helper only returns from the helper, which is why callers wrap
        // open_rom in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(module, nullptr);
    }
    pugi::xml_document exported(size_t md_index) {
        const auto data = module->get_export_data(module->get_entry(md_index));
        return lanternox_files::monster_xml_export("LNX", data.parts());
    }
    // The md entry without the fields that tell it apart by position.
    static lanternox_files::MdEntry comparable(lanternox_files::MdEntry entry) {
        // With md_index zeroed, entries at different indices compare equal when everything else
        // matches.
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

TEST_F(MonsterExchangeTest, ImportingIntoEitherFormTakesTheSharedPartsAndLeavesTheOtherFormAlone) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    const auto document = exported(5);
    struct Case {
        size_t target, other;
    };
    // Each case imports into one form and checks its counterpart: 9 against 609, then 610 against
    // 10.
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
        // Names and learnsets are indexed by the base index: 9 stays 9, 610 becomes 10.
        const size_t base = c.target % 600;
        EXPECT_EQ(name_at(base), name_at(5));
        EXPECT_EQ(module->get_waza_p().learnsets[base], module->get_waza_p().learnsets[5]);
        // Level data is indexed one below the base, so target 9 reads entry 8 and is compared with
        // entry 4 (source 5 minus one).
        EXPECT_EQ(*module->get_m_level_bin_entry(static_cast<int64_t>(base) - 1), *module->get_m_level_bin_entry(4));
    }
    // Both files are marked modified once the two imports have run.
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_TRUE(project->is_modified(monster::M_LEVEL_BIN));
}

TEST_F(MonsterExchangeTest, EntryZeroHasNoLevelDataOrPortraitsAndTheExpandedListOneForm) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    const auto zero = module->get_export_data(module->get_entry(0));
    // Entry zero exports no stats, so the import below must leave the level entry count as it was.
    EXPECT_EQ(zero.stats, nullptr);
    EXPECT_FALSE(zero.portraits);
    const size_t levels = module->count_m_level_entries();
    module->import_from_xml({0}, exported(3).document_element());
    EXPECT_EQ(module->count_m_level_entries(), levels);
    // The name is still copied into entry zero.
    EXPECT_EQ(name_at(0), name_at(3));

    // Opening again replaces project and module; the plain ROM's project is released by the
    // reassignment.
    ASSERT_NO_FATAL_FAILURE(open_rom(true));
    const auto data = module->get_export_data(module->get_entry(1500));
    EXPECT_EQ(data.md_gender1, &module->get_entry(1500));
    EXPECT_EQ(data.md_gender2, nullptr);
    EXPECT_FALSE(data.portraits2);
}

TEST_F(MonsterExchangeTest, ABadDocumentChangesAndMarksNothing) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto document = exported(5);
    // base_hp in the first GenderedEntity is set to 70000, a value the import rejects with
    // FormatError.
    document.document_element().child("GenderedEntity").find_child_by_attribute("Field", "name", "base_hp").attribute("value") = "70000";
    const auto before = *module->monster_md;
    const std::string name = name_at(9);
    // The document targets two entries; after the throw the whole monster data, entry 9's name and
    // both modified flags must be unchanged.
    EXPECT_THROW(module->import_from_xml({9, 10}, document.document_element()), lanternox_files::FormatError);
    EXPECT_EQ(*module->monster_md, before);
    EXPECT_EQ(name_at(9), name);
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_FALSE(project->is_modified(monster::M_LEVEL_BIN));
}

}  // namespace
}  // namespace lanternox
