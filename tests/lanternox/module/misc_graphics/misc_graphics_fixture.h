#pragma once

// A project of the demo ROM with the miscellaneous graphics module's tree rows, and the steps the
// page tests share: show a row's page in a window, catch the message box an action shows, and
// see (crash_client) whether a failure was offered for a report.

#include <glib.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/module/misc_graphics/module.h"

namespace lanternox::misc_graphics_test {

using misc_graphics::MiscGraphicsModule;
namespace fs = std::filesystem;

class MiscGraphicsFixture : public test::DemoProjectTest<MiscGraphicsModule> {
protected:
    MiscGraphicsFixture() : DemoProjectTest("misc_graphics") { open_at_set_up = false; }
    static void SetUpTestSuite() {
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        DemoProjectTest::SetUpTestSuite();
    }
    void SetUp() override {
        DemoProjectTest::SetUp();
        dir = temp_config->path();
        // Reports are allowed, so that a failure offered for one reaches crash_client.
        settings->set_allow_sentry(true);
    }
    // Opens a project of the small demo ROM, or of one built without the miscellaneous graphics
    // (none of the module's files).
    void open(bool base_only = false) {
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
            lanternox_demo::write_demo_rom(rom_path, demo_options);
        }
        open_project();
    }

    ItemTreeEntryRef root_row() const { return top_row("Misc. Graphics"); }
    ItemTreeEntryRef row_named(const std::string& name) const {
        for (const auto& row : root_row().children()) {
            if (row.entry().name == name) return row;
        }
        throw std::logic_error("No row " + name);
    }
    template <typename P>
    P& show(const std::string& row_name) {
        return show_page<P>(row_named(row_name), 600, 400);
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
    fs::path dir;
};

}  // namespace lanternox::misc_graphics_test
