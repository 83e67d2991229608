/*
 * Fixture that puts one dungeon floor page in a window over the project and module
 * FixedRoomsFixture opens. It gives tests typed access to the page's named widgets and tree
 * stores. build_page closes any previous page before it makes the next. TearDown closes the page
 * before it resets the page class's static remembered state, then runs the base teardown.
 */
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fixed_rooms_fixture.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox::test {

// A demo project with one floor page in a window. The page's remembered tab, list, zoom and map
// choice go back to their defaults after each test.
class FloorPageFixture : public FixedRoomsFixture {
protected:
    // The reset static members outlive a page and would otherwise carry one test's tab and list
    // choices into the next test.
    void TearDown() override {
        close_page();
        dungeon::LxDungeonFloorPage::last_open_tab_id = 0;
        dungeon::LxDungeonFloorPage::last_open_tab_item_lists = dungeon::FloorEditItemList::FLOOR;
        dungeon::LxDungeonFloorPage::last_scale_factor.reset();
        dungeon::LxDungeonFloorPage::last_show_full_map = false;
        FixedRoomsFixture::TearDown();
    }

    // The page of floor `floor_key` of `dungeon_id`, as its tree entry opens it.
    dungeon::LxDungeonFloorPage& build_page(int dungeon_id, int floor_key) {
        // Closing first means a test holds only one page and window at a time.
        close_page();
        const auto entry = module->get_floor_entry(dungeon_id, floor_key);
        if (!entry) throw std::logic_error("no such floor");
        // `info` is kept so that floor() can find the same floor's data after later edits.
        info = entry->entry().item_data.record<dungeon::FloorViewInfo>();
        page.reset(dungeon::LxDungeonFloorPage::create(*module, entry->entry().item_data));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 900);
        window->add(*page);
        window->show_all();
        return *page;
    }
    void close_page() {
        // The page is owned by `page`, not by the window, so it is taken out of the window before
        // either is destroyed.
        if (window && page) window->remove();
        page.reset();
        window.reset();
    }

    // Looked up on each call, so it reflects every write the page has made.
    lanternox_files::MappaFloor& floor() { return *module->get_mappa_floor(*info); }

    template <typename W>
    W& child(const std::string& id) {
        auto* found = find_child<W>(*page, id);
        if (!found) throw std::logic_error("no widget " + id);
        return *found;
    }
    Glib::RefPtr<Gtk::ListStore> store(const std::string& tree_id) {
        // cast_dynamic gives null when the tree's model is not a ListStore.
        return Glib::RefPtr<Gtk::ListStore>::cast_dynamic(child<Gtk::TreeView>(tree_id).get_model());
    }
    std::string text_at(const std::string& tree_id, int row, int column) {
        Glib::ustring text;
        // The row index is turned into a string path for get_iter.
        store(tree_id)->get_iter(std::to_string(row))->get_value(column, text);
        return text.raw();
    }

    std::shared_ptr<dungeon::FloorViewInfo> info;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<dungeon::LxDungeonFloorPage> page;
};

}  // namespace lanternox::test
