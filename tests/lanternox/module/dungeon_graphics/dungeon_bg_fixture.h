/*
 * Test fixture that writes a small demo ROM into a temporary config folder, loads it as a
 * RomProject with its modules, and fills an ItemTree from the ROM and dungeon graphics modules.
 * open_entry turns one row of the dungeon graphics module's entry list into its page widget and
 * shows it in a window. TearDown closes the page and then undoes SetUp in reverse order, restoring
 * the global module and component state.
 */
#pragma once

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "support/temp_config_dir.h"
#include "support/main_loop_marks.h"

namespace lanternox::test {

// A small demo project with the dungeon graphics tree loaded; pages are opened from its rows and
// shown in a window.
class DungeonBgFixture : public GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        // gtkmm's internals must be set up before any widget is created.
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        // The config folder must exist before the ROM is written into it and before the settings
        // store is made.
        temp_config.emplace("config");
        const std::filesystem::path rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        // Project components are global; they are saved here and put back in TearDown so later
        // tests start from the same state.
        saved_components = project_components();
        // Modules are registered afresh for each test.
        Modules::reset();
        load_modules(*settings);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        rom_module = rom::rom_module_of(*project);
        module = std::dynamic_pointer_cast<dungeon_graphics::DungeonGraphicsModule>(
            project->get_module("dungeon_graphics"));
        // A fatal failure here skips the test body; TearDown still runs and copes with null
        // pointers and no window.
        ASSERT_TRUE(rom_module && module);
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        // The tree must be finalized after both modules added their items and before rows are
        // looked up.
        tree.finalize();
    }
    void TearDown() override {
        close_page();
        module.reset();
        rom_module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // The page of a row of the module's flat entry list, shown in a window.
    template <typename Page>
    Page& open_entry(size_t position) {
        // Only one page lives at a time; the previous one is destroyed first.
        close_page();
        // at throws if the position is past the list.
        const ItemTreeEntry entry = module->entries().at(position).entry();
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        auto* typed = dynamic_cast<Page*>(view.get());
        // On a type mismatch, view still owns the widget and frees it.
        if (!typed) throw std::logic_error("The row opens another page.");
        shown.reset(view.release());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 900);
        window->add(*shown);
        window->show_all();
        // Pending main-loop work runs before the test touches the page.
        lxtest::drain_main_loop();
        // The reference stays valid until the next open_entry or close_page.
        return *typed;
    }
    void close_page() {
        if (window) window->hide();
        // The page is destroyed before the window that contained it.
        shown.reset();
        window.reset();
    }

    bool entry_marked(size_t position) const {
        // A row counts as modified when its shown label begins with an asterisk.
        return Glib::ustring((*module->entries().at(position).iter())[ItemTree::columns().final_label])
            .raw()
            .starts_with("*");
    }
    // Whether the project holds unsaved changes for the dungeon container file.
    bool container_marked() const { return project->is_modified(lanternox_files::DUNGEON_BIN_PATH); }
    std::filesystem::path scratch() const { return temp_config->path(); }

    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<dungeon_graphics::DungeonGraphicsModule> module;
    ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Widget> shown;
};

}  // namespace lanternox::test
