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
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/support/project_test_support.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

// A project on the small demo ROM with the lists module's entries in a tree, and a window to show
// one of its pages in.
class ListsTest : public DemoProjectTest<lists::ListsModule> {
protected:
    ListsTest() : DemoProjectTest("lists") {}

    ItemTreeEntryRef lists_row() const {
        for (const auto& row : tree->root()->children()) {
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

    // The page of a child entry, built through its view class as the main window builds it.
    template <typename Page>
    Page& show_page(const std::string& name) {
        return DemoProjectTest::show_page<Page>(child_row(name));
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
};

}  // namespace lanternox::test
