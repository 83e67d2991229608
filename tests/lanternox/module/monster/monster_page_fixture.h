/*
 * A GTest fixture for the monster entry page. SetUp saves the global MD file-type properties and
 * project components, resets the module registry and the page's shared state, and installs a chart
 * web view factory that always throws; TearDown releases everything and restores the saved
 * globals. open_rom must run before open, because open builds the page from the loaded module, and
 * show_in_window needs a page from open. The other helpers find widgets by id under the page, read
 * strings and tree labels, and wait for message boxes.
 */
#pragma once

// The fixture of the monster entry page tests: a small demo ROM with the monster module and its
// tree, the page of one entry, and helpers to read its widgets.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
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
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox::test {

class MonsterEntryPageTest : public test::GtkTest {
public:
    using LxMonsterMonsterPage = monster::LxMonsterMonsterPage;
    using MonsterModule = monster::MonsterModule;

protected:
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        // Saved because tests may change the MD properties; TearDown writes them back.
        saved_md_properties = lanternox_files::FileType::MD.properties();
        temp_config.emplace("config");
        // The settings store is created only after the temporary "config" directory is in place.
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        LxMonsterMonsterPage::reset_shared_state();
        // Any attempt to build a chart web view fails with an Error, so no real web view is ever
        // created in these tests.
        monster::set_chart_web_view_factory([]() -> std::unique_ptr<monster::ChartWebView> {
            throw lanternox_files::Error("no web view in this test");
        });
    }
    void TearDown() override {
        // The page and window go first, while the module the page was built from still exists; the
        // shared page state is reset again so the next test starts clean.
        page.reset();
        window.reset();
        monster::set_chart_web_view_factory(nullptr);
        LxMonsterMonsterPage::reset_shared_state();
        module.reset();
        project.reset();
        tree.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        // Restores the MD properties saved in SetUp so later tests see the original values.
        lanternox_files::FileType::MD.properties() = saved_md_properties;
        GtkTest::TearDown();
    }

    void open_rom(bool expanded = false) {
        // The file name depends on the layout, so a plain and an expanded ROM can both exist in
        // the one temp directory.
        const std::filesystem::path rom_path = temp_config->path() / (expanded ? "expanded.nds" : "plain.nds");
        lanternox_demo::write_demo_rom(rom_path, {.small = true, .expanded = expanded});
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        project->init_patch_properties();
        module = std::dynamic_pointer_cast<MonsterModule>(project->get_module("monster"));
        ASSERT_NE(module, nullptr);
        tree = std::make_unique<ItemTree>();
        // The ROM module's items go into the tree before the monster module's, and finalize runs
        // once both are in.
        rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
    }

    LxMonsterMonsterPage& open(int64_t md_index) {
        // The previous page and window are dropped before the new page is made, so only one page
        // exists at a time; the returned reference stays valid until the next open or TearDown.
        page.reset();
        window.reset();
        page.reset(LxMonsterMonsterPage::create(*module, ItemData(md_index)));
        return *page;
    }

    // Shows the page in a window, so tabs and previews are realised.
    void show_in_window() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 800);
        window->add(*page);
        window->show_all();
        test::process_pending();
    }

    template <typename W>
    W& widget(const std::string& id) {
        W* found = test::find_child<W>(*page, id);
        // Throws a runtime_error that names the id, so a missing widget ends the test with a
        // message instead of a null dereference.
        if (found == nullptr) throw std::runtime_error("no widget " + id);
        return *found;
    }
    std::string entry_text(const std::string& id) { return widget<Gtk::Entry>(id).get_text().raw(); }
    std::string label(const std::string& id) { return widget<Gtk::Label>(id).get_text().raw(); }
    void type(const std::string& id, const std::string& text) { widget<Gtk::Entry>(id).set_text(text); }
    std::string name_at(size_t index, const LanguageChoice& language = {}) {
        // Looks up the string at `index` of the monster name table, in the given language or in
        // the default choice.
        return project->get_string_provider()->get_value(StringType::POKEMON_NAMES, index, language);
    }
    lanternox_files::MdEntry& md(size_t index) { return module->monster_md->at(index); }
    // Walks root rows named MONSTER_NAME, then their groups, then the entries of each group, and
    // returns the name of the last entry whose item data is the integer md_index; returns "" when
    // there is none.
    std::string tree_label(size_t md_index) {
        std::string found;
        for (const auto& root_child : tree->root()->children()) {
            if (root_child.entry().name != monster::MONSTER_NAME) continue;
            for (const auto& group : root_child.children()) {
                for (const auto& entry : group.children()) {
                    const auto data = entry.entry().item_data;
                    if (data.is_int() && data.as_int() == static_cast<int64_t>(md_index)) found = entry.entry().name;
                }
            }
        }
        return found;
    }

    // Lets the main loop run until a message box showed and was answered; its text, "" for none.
    std::string next_box() {
        // The driver records the dialog's text, and the wait ends once that text is non-empty or
        // after 1.5 seconds; a box with empty text counts as none.
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        test::iterate_until([&] { return !seen.empty(); }, 1.5);
        return seen;
    }
    // Builds the invalid-value message for a range, so range_text(0, 255) ends with "range
    // [0,255].".
    static std::string range_text(long long min, long long max) {
        return "The value you entered is invalid.\n\nValid values must be in the range [" + std::to_string(min) + "," +
               std::to_string(max) + "].";
    }

    lanternox_files::MdProperties saved_md_properties;
    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<MonsterModule> module;
    std::unique_ptr<ItemTree> tree;
    std::unique_ptr<LxMonsterMonsterPage> page;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace lanternox::test
