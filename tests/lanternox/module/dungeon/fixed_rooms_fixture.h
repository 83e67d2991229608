/*
 * A gtest fixture for the fixed-room tests that opens a demo ROM as a real project and builds the
 * ROM and dungeon branches into one shared ItemTree. SetUpTestSuite readies gtkmm once per suite.
 * SetUp gives each test a fresh temporary config directory, a settings store and a freshly loaded
 * module registry. A test then calls open() before it touches project, rom_module, module or tree.
 * TearDown releases everything in reverse and puts back the global project components saved in
 * SetUp.
 */
#pragma once

#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/rom/module.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

// A demo project opened with the ROM's and the dungeons' branches of the tree built.
class FixedRoomsFixture : public GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        // Copy of the global project components, restored in TearDown so modules loaded by one
        // test do not carry over into the next.
        saved_components = project_components();
        // Clearing the registry before load_modules makes each test load its modules from this
        // test's own settings.
        Modules::reset();
        load_modules(*settings);
    }
    void TearDown() override {
        // Released from the users inward: the modules before the project they came from, and the
        // temporary directory last, so the ROM file outlives every object that could read it.
        module.reset();
        rom_module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Opens the small demo ROM (or the one `options` ask for), changed by `edit` first; the project
    // passes the entries it is asked to open to `open_view`.
    void open(const std::function<void(nds::Rom&)>& edit = {},
              const lanternox_demo::DemoOptions& options = {.small = true},
              RomProject::OpenViewCallback open_view = nullptr) {
        const std::filesystem::path rom_path = temp_config->path() / "demo.nds";
        auto rom = lanternox_demo::build_demo_rom(options);
        // The edit runs on the in-memory image before it is saved, so the project loads the
        // changed ROM.
        if (edit) edit(rom);
        rom.save_to_file(rom_path);
        project = std::make_shared<RomProject>(rom_path, std::move(open_view));
        project->load();
        rom_module = rom::rom_module_of(*project);
        // dynamic_pointer_cast gives null when the "dungeon" module is missing or of another type,
        // and the assertion catches both cases.
        module = std::dynamic_pointer_cast<dungeon::DungeonModule>(project->get_module("dungeon"));
        ASSERT_TRUE(rom_module && module);
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        // Called only after both branches are loaded, so the tree is finalized with its whole top
        // level in place.
        tree.finalize();
    }

    // The text and title of the message box that `action` shows; empty when none came.
    std::pair<std::string, std::string> box_after(const std::function<void()>& action) {
        std::string text;
        std::string title;
        DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            text = dialog.property_text().get_value();
            title = dialog.get_title();
        });
        action();
        // Runs the main loop until the dialog callback has filled in the text, or for at most 2
        // seconds; a box with empty text reads the same as no box.
        iterate_until([&] { return !text.empty(); }, 2.0);
        return {text, title};
    }

    // Searches only the root's direct children and returns the first row with that exact name.
    std::optional<ItemTreeEntryRef> top_row(const std::string& name) const {
        for (const auto& row : tree.root()->children()) {
            if (row.entry().name == name) return row;
        }
        return std::nullopt;
    }

    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<dungeon::DungeonModule> module;
    ItemTree tree;
};

}  // namespace lanternox::test
