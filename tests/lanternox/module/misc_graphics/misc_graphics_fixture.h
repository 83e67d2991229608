#pragma once

// A project of the demo ROM with the miscellaneous graphics module's tree rows, and the steps the
// page tests share: show a row's page in a window, catch the message box an action shows, and
// see (crash_client) whether a failure was offered for a report.

#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/rom/module.h"
#include "support/temp_config_dir.h"

namespace lanternox::misc_graphics_test {

using misc_graphics::MiscGraphicsModule;
namespace fs = std::filesystem;

class MiscGraphicsFixture : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        dir = temp_config->path();
        // Reports are allowed, so that a failure offered for one reaches crash_client.
        LanternoxSettingsStore().set_allow_sentry(true);
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
    }
    // Opens a project of the small demo ROM, or of one built without the miscellaneous graphics
    // (none of the module's files).
    void open(bool base_only = false) {
        const fs::path rom_path = dir / "demo.nds";
        if (base_only) {
            nds::Rom rom;
            const lanternox_demo::DemoOptions options{.small = true};
            lanternox_demo::DemoContext context{rom, options};
            for (auto* add : {lanternox_demo::add_base_content, lanternox_demo::add_string_content,
                              lanternox_demo::add_sprite_content, lanternox_demo::add_dungeon_graphics_content,
                              lanternox_demo::add_map_bg_content, lanternox_demo::add_patch_markers,
                              lanternox_demo::add_script_content, lanternox_demo::add_list_content,
                              lanternox_demo::add_monster_content, lanternox_demo::add_dungeon_content,
                              lanternox_demo::add_portrait_content}) {
                add(context);
            }
            rom.save_to_file(rom_path);
        } else {
            lanternox_demo::write_demo_rom(rom_path, {.small = true});
        }
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        rom_module = rom::rom_module_of(*project);
        module = std::dynamic_pointer_cast<MiscGraphicsModule>(project->get_module("misc_graphics"));
        ASSERT_TRUE(rom_module && module);
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
    }
    void TearDown() override {
        if (window) window->hide();
        page.reset();
        window.reset();
        module.reset();
        rom_module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    ItemTreeEntryRef root_row() const {
        for (const auto& row : tree.root()->children()) {
            if (row.entry().name == "Misc. Graphics") return row;
        }
        throw std::logic_error("No Misc. Graphics entry.");
    }
    ItemTreeEntryRef row_named(const std::string& name) const {
        for (const auto& row : root_row().children()) {
            if (row.entry().name == name) return row;
        }
        throw std::logic_error("No row " + name);
    }
    static std::string label(const ItemTreeEntryRef& row) {
        return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
    }

    template <typename P>
    P& show(const std::string& row_name) {
        const ItemTreeEntry entry = row_named(row_name).entry();
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        page.reset(view.release());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 400);
        window->add(*page);
        window->show_all();
        test::process_pending();
        return *dynamic_cast<P*>(page.get());
    }

    // Runs `action` and gives the title and text of the message box it shows, or nothing.
    std::optional<std::pair<std::string, std::string>> box_of(const std::function<void()>& action) {
        std::pair<std::string, std::string> seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            seen = {box.get_title(), box.property_text().get_value() + box.property_secondary_text().get_value()};
        });
        action();
        if (!driver.saw_dialog()) return std::nullopt;
        return seen;
    }

    test::InstalledCrashClient crash_client;
    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path dir;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<MiscGraphicsModule> module;
    ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Widget> page;
};

}  // namespace lanternox::misc_graphics_test
