#pragma once

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixed_rooms_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/widget_lookup.h"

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
        open({}, options, [this](const ItemTreeEntryRef& entry) { opened.push_back(entry.entry().name); });
    }

    template <typename W>
    W& child(const std::string& id) {
        auto* found = find_child<W>(*shown, id);
        if (!found) throw std::logic_error("no widget " + id);
        return *found;
    }

    std::vector<std::string> opened;
    std::unique_ptr<Gtk::Widget> shown;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace lanternox::test
