#pragma once

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/dungeon/fixed_rooms_fixture.h"
#include "lanternox/errors/dialog_driver.h"
#include "lanternox/gui/widget_lookup.h"

namespace lanternox::test {

// A demo project with one dungeon page (of the settings, list or invalid kind) in a window.
class DungeonPagesFixture : public FixedRoomsFixture {
protected:
    void TearDown() override {
        close_page();
        FixedRoomsFixture::TearDown();
    }

    // Builds the page the way the view loader does: `create(module, item_data)`.
    template <typename Page>
    Page& show(const ItemData& item_data) {
        close_page();
        auto* page = Page::create(*module, item_data);
        shown.reset(page);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 900);
        window->add(*page);
        window->show_all();
        return *page;
    }
    void close_page() {
        if (window && shown) window->remove();
        shown.reset();
        window.reset();
    }

    // As open(), with a project that records the label of every entry it is asked to open.
    void open_recording_views(const lanternox_demo::DemoOptions& options) {
        const std::filesystem::path rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::build_demo_rom(options).save_to_file(rom_path);
        project = std::make_shared<RomProject>(
            rom_path, [this](const ItemTreeEntryRef& entry) { opened.push_back(entry.entry().name); });
        project->load();
        rom_module = rom::rom_module_of(*project);
        module = std::dynamic_pointer_cast<dungeon::DungeonModule>(project->get_module("dungeon"));
        ASSERT_TRUE(rom_module && module);
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
    }

    template <typename W>
    W& child(const std::string& id) {
        auto* found = find_child<W>(*shown, id);
        if (!found) throw std::logic_error("no widget " + id);
        return *found;
    }

    // The text and title of the message box that `action` shows.
    std::pair<std::string, std::string> box_after(const std::function<void()>& action) {
        std::string text;
        std::string title;
        DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            text = dialog.property_text().get_value();
            title = dialog.get_title();
        });
        action();
        iterate_until([&] { return !text.empty(); }, 2.0);
        return {text, title};
    }

    std::vector<std::string> opened;
    std::unique_ptr<Gtk::Widget> shown;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace lanternox::test
