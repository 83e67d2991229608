#pragma once

#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
// After gtest: the X11 header it pulls in defines names gtest uses.
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/str/str.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

// A project on the small demo ROM with the items and moves branches in a tree, and a window to
// show one of their pages in.
class MovesItemsTest : public DemoProjectTest<moves_items::MovesItemsModule> {
protected:
    MovesItemsTest() : DemoProjectTest("moves_items") {}

    // Saves every marked file into the ROM file and opens it again.
    void save_and_reopen() {
        for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
        project->save_as_is();
        close_project();
        open_project();
    }

    ItemTreeEntryRef branch(const std::string& title) const {
        for (const auto& row : tree->root()->children()) {
            if (row.entry().module == module.get() && row.entry().name == title) return row;
        }
        throw std::logic_error("No branch " + title + ".");
    }
    // The entry of item or move `id`; the items follow the item lists and sort keys entries.
    ItemTreeEntryRef row(const std::string& title, size_t id) const {
        return branch(title).children().at(title == "Items" ? id + ITEM_ROWS_BEFORE : id);
    }
    ItemTreeEntryRef lists_row() const { return branch("Items").children().at(0); }
    ItemTreeEntryRef keys_row() const { return branch("Items").children().at(1); }
    static constexpr size_t ITEM_ROWS_BEFORE = 2;

    // The page of a tree entry, built through its view class as the main window builds it.
    template <typename Page>
    Page& show(const ItemTreeEntryRef& ref) {
        return show_page<Page>(ref, 900, 760);
    }
    template <typename W>
    W& child(const std::string& id) {
        W* found = find_child<W>(*page, id);
        if (found == nullptr) throw std::logic_error("The page has no " + id + ".");
        return *found;
    }
    // Runs `edit`; returns the text of the message box it brought up, "" when none came.
    std::string box_after(const std::function<void()>& edit) {
        std::string seen;
        DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        edit();
        // A box is posted to the main loop while the handler runs; it shows and is answered here.
        process_pending();
        return seen;
    }
    std::string string_in(StringType block, size_t id, size_t language) {
        auto strings = project->get_string_provider();
        const auto lang = strings->get_languages().at(language);
        return strings->get_model(lang)->strings.at(strings->get_index(block, id));
    }
    std::string default_string_file() {
        auto strings = project->get_string_provider();
        return StringProvider::file_path(strings->get_language());
    }
};

}  // namespace lanternox::test
