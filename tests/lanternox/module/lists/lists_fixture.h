#pragma once

#include <gtkmm/main.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "demo_rom.h"
#include "gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/errors/dialog_driver.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/project/project_test_support.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

// A project on the small demo ROM with the lists module's entries in a tree, and a window to show
// one of its pages in.
class ListsTest : public GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, demo_options);
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        project = std::make_shared<RomProject>(rom_path, [this](const ItemTreeEntryRef& entry) {
            if (on_open_view) on_open_view(entry);
        });
        project->load();
        rom_module = rom::rom_module_of(*project);
        module = std::dynamic_pointer_cast<lists::ListsModule>(project->get_module("lists"));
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

    ItemTreeEntryRef lists_row() const {
        for (const auto& row : tree.root()->children()) {
            if (row.entry().module == module.get()) return row;
        }
        throw std::logic_error("No Lists entry.");
    }
    ItemTreeEntryRef child_row(const std::string& name) const {
        for (const auto& row : lists_row().children()) {
            if (row.entry().name == name) return row;
        }
        throw std::logic_error("No entry " + name + ".");
    }
    std::string label(const ItemTreeEntryRef& row) const {
        return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
    }

    // The page of a child entry, built through its view class as the main window builds it.
    template <typename Page>
    Page& show_page(const std::string& name) {
        const ItemTreeEntry entry = child_row(name).entry();
        page.reset();
        window.reset();
        std::unique_ptr<Gtk::Widget> view = entry.view_class->create_widget(*module, entry.item_data);
        page.reset(view.release());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        window->add(*page);
        window->show_all();
        process_pending();
        return dynamic_cast<Page&>(*page);
    }

    // Saves the project as the main window does, then opens the saved ROM file as a new project;
    // null, with the test failed, when the save failed.
    std::shared_ptr<RomProject> save_and_reopen() {
        lanternox_test::TestHost host;
        lanternox_test::save_and_wait(*project, host);
        EXPECT_TRUE(host.saved) << host.error_message();
        EXPECT_FALSE(project->has_modifications());
        if (!host.saved) return nullptr;
        auto reopened = std::make_shared<RomProject>(rom_path, [](const ItemTreeEntryRef&) {});
        reopened->load();
        return reopened;
    }

    // What the project's open requests lead to; nothing by default.
    std::function<void(const ItemTreeEntryRef&)> on_open_view;
    // A test suite may ask for another demo variant before SetUp.
    lanternox_demo::DemoOptions demo_options{.small = true};
    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<lists::ListsModule> module;
    ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Widget> page;
};

}  // namespace lanternox::test
