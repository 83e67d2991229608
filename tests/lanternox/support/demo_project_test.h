#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "demo_rom.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/gtk_test.h"
#include "support/temp_config_dir.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox {
class AbstractModule;
class LanternoxSettingsStore;
class RomProject;
namespace rom {
class RomModule;
}
}  // namespace lanternox

namespace lanternox::test {

// A project on a demo ROM in a configuration folder of its own, with every built-in module loaded;
// the entries of the ROM's module and of the module under test in a tree; and a window to show one
// page in. The demo ROM is written and opened at SetUp unless the fixture says otherwise.
class DemoProject : public GtkTest {
protected:
    explicit DemoProject(std::string name);
    ~DemoProject() override;
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens the ROM file at rom_path as a new project and fills a new tree: the ROM's entries, then
    // those of the module under test.
    void open_project();
    // Closes the shown page and the project.
    void close_project();
    // Builds the page of `entry` through its view class, as the main window builds it, and shows it
    // in a window of the given size once everything pending ran.
    Gtk::Widget& show_widget(const ItemTreeEntryRef& entry, int width, int height);
    void close_page();
    // The entry of the tree's first level with this title.
    ItemTreeEntryRef top_row(const std::string& name) const;
    static std::string label(const ItemTreeEntryRef& row);

    // Set before SetUp: the demo variant to write, and whether SetUp writes and opens it.
    lanternox_demo::DemoOptions demo_options{.small = true};
    bool open_at_set_up = true;
    // What the project's open requests lead to; nothing by default.
    std::function<void(const ItemTreeEntryRef&)> on_open_view;

    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::unique_ptr<ItemTree> tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Widget> page;

private:
    // The module under test of the project just opened, or null once it closed.
    virtual void take_module(const std::shared_ptr<AbstractModule>& opened) = 0;
    std::string module_name;
};

// DemoProject with the module under test as a `Module`.
template <typename Module>
class DemoProjectTest : public DemoProject {
protected:
    using DemoProject::DemoProject;

    // The page of `entry` as a `T`, shown in a window.
    template <typename T>
    T& show_page(const ItemTreeEntryRef& entry, int width = 900, int height = 700) {
        return dynamic_cast<T&>(show_widget(entry, width, height));
    }

    std::shared_ptr<Module> module;

private:
    void take_module(const std::shared_ptr<AbstractModule>& opened) override {
        module = std::dynamic_pointer_cast<Module>(opened);
    }
};

}  // namespace lanternox::test
