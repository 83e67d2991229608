/*
 * Builds, for each test, a ROM project in a temporary configuration folder, and tears it down
 * afterwards. SetUp makes the folder, a settings store and freshly loaded modules. Unless
 * open_at_set_up was cleared, it also writes the demo ROM and opens it. open_project fetches the
 * ROM module and the named module and fills the item tree from both. show_widget builds one
 * entry's page into a window of its own. TearDown undoes all of this in reverse order before
 * GtkTest checks for logged warnings.
 */
#include "lanternox/support/demo_project_test.h"

#include <gtkmm/main.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <stdexcept>
#include <utility>

#include "lanternox/app/startup.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/support/dialog_driver.h"

namespace lanternox::test {

DemoProject::DemoProject(std::string name) : module_name(std::move(name)) {}

DemoProject::~DemoProject() = default;

void DemoProject::SetUpTestSuite() {
    GtkTest::SetUpTestSuite();
    // GTK is initialised by the base call above, and gtkmm's wrapper tables can only be set up
    // after that.
    Gtk::Main::init_gtkmm_internals();
}

void DemoProject::SetUp() {
    GtkTest::SetUp();
    add_program_icons();
    // The folder comes first: rom_path lies inside it, and the settings store and modules below
    // are made after it.
    temp_config.emplace("config");
    rom_path = temp_config->path() / "demo.nds";
    settings = std::make_unique<LanternoxSettingsStore>();
    // Saved before the modules load and restored in TearDown, so any change to the project
    // components does not outlast the test.
    saved_components = project_components();
    // Reset first, so each test loads the modules anew against its own settings store.
    Modules::reset();
    load_modules(*settings);
    if (open_at_set_up) {
        lanternox_demo::write_demo_rom(rom_path, demo_options);
        open_project();
    }
}

void DemoProject::TearDown() {
    // The page and project go while the settings store and the temporary folder still exist.
    close_project();
    set_project_components(saved_components);
    settings.reset();
    temp_config.reset();
    GtkTest::TearDown();
}

void DemoProject::open_project() {
    // Closing first lets a test call this again, for example to reopen a rewritten ROM.
    close_project();
    // on_open_view is read each time the callback fires, so a test may set it after opening.
    project = std::make_shared<RomProject>(rom_path, [this](const ItemTreeEntryRef& entry) {
        if (on_open_view) on_open_view(entry);
    });
    project->load();
    rom_module = rom::rom_module_of(*project);
    auto opened = project->get_module(module_name);
    // Handed over before the assertion, so the subclass pointer matches `opened` even on failure;
    // a failed ASSERT returns from here and leaves tree null.
    take_module(opened);
    ASSERT_TRUE(rom_module && opened) << "no module " << module_name;
    tree = std::make_unique<ItemTree>();
    rom_module->load_tree_items(*tree);
    opened->load_tree_items(*tree);
    // The ROM's entries go in before the module's, and the tree is finalized only after both have
    // loaded.
    tree->finalize();
}

void DemoProject::close_project() {
    close_page();
    // The subclass drops its module pointer before the project that made it is released.
    take_module(nullptr);
    rom_module.reset();
    tree.reset();
    project.reset();
}

Gtk::Widget& DemoProject::show_widget(const ItemTreeEntryRef& entry_ref, int width, int height) {
    // Only one page is shown at a time; any earlier page and its window are destroyed first.
    close_page();
    const ItemTreeEntry entry = entry_ref.entry();
    page = entry.view_class->create_widget(*entry.module, entry.item_data);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->add(*page);
    window->show_all();
    // Runs pending events, so the page is mapped and sized before the caller inspects it.
    process_pending();
    return *page;
}

void DemoProject::close_page() {
    if (window) window->hide();
    // The page is destroyed before the window that contains it.
    page.reset();
    window.reset();
}

// Searches only the root's direct children and returns the first match; otherwise it throws, e.g.
// "No entry Items.".
ItemTreeEntryRef DemoProject::top_row(const std::string& name) const {
    for (const auto& row : tree->root()->children()) {
        if (row.entry().name == name) return row;
    }
    throw std::logic_error("No entry " + name + ".");
}

std::string DemoProject::label(const ItemTreeEntryRef& row) {
    // Reads the final_label column at the row's iterator and returns its raw UTF-8 bytes.
    return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
}

}  // namespace lanternox::test
