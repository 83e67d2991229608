/*
 * Tests that the music module adds a single leaf entry whose page is the music main page, and that
 * the page's help button opens its help address through the browser-opener hook. No ROM is opened
 * and nothing is marked as modified.
 */
#include "lanternox/module/music/widget/main_page.h"

#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/music/module.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using music::LxMusicMainPage;
using music::MusicModule;

class MusicPageTest : public test::GtkTest {
protected:
    // Sets up gtkmm's wrapper machinery once per suite, before any widget is made.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
    }
    void TearDown() override {
        // Clears the opener so the lambda, which captures a local vector of the test, is not
        // called after the test has ended.
        set_browser_opener(nullptr);
        GtkTest::TearDown();
    }
};

TEST_F(MusicPageTest, OneEntryWhosePageLeadsToTheHelpPage) {
    // The module opens nothing: a project that was never loaded serves.
    RomProject project("never-opened.nds", nullptr);
    MusicModule module(project);
    ItemTree tree;
    tree.set_root({.name = "demo.nds"});
    // The module adds its entry under the root, and `finalize` has to run before the children are
    // read.
    module.load_tree_items(tree);
    tree.finalize();
    ASSERT_EQ(tree.root()->children().size(), 1u);
    const ItemTreeEntryRef row = tree.root()->children().at(0);
    const ItemTreeEntry entry = row.entry();
    EXPECT_EQ(entry.name, "Music");
    EXPECT_EQ(entry.icon, "lanternox-e-music-symbolic");
    EXPECT_TRUE(entry.item_data.is_none());
    EXPECT_TRUE(row.children().empty());
    ASSERT_NE(entry.view_class, nullptr);
    EXPECT_EQ(entry.view_class->name(), "LxMusicMainPage");

    // The page is built the same way the main window builds it, from the entry's view class and
    // item data. `unique_ptr` owns the page.
    std::unique_ptr<Gtk::Widget> page = entry.view_class->create_widget(module, entry.item_data);
    ASSERT_NE(dynamic_cast<LxMusicMainPage*>(page.get()), nullptr);
    Gtk::Window window;
    window.add(*page);
    window.show_all();
    test::screenshot(window, "music_page");

    std::vector<std::string> opened;
    // Clicks are recorded here instead of launching a browser.
    set_browser_opener([&](const std::string& url) { opened.push_back(url); });
    auto* button = test::find_child<Gtk::Button>(*page, "btn_help");
    ASSERT_NE(button, nullptr);
    button->clicked();
    EXPECT_EQ(opened,
              (std::vector<std::string>{
                  "https://lanternox.example.org/wiki/index.php?title=Lanternox:UI-Link/lanternox--music--main"}));
    EXPECT_FALSE(project.has_modifications());
    // The page is detached before the window, which is declared after it, is destroyed first.
    window.remove();
}

}  // namespace
}  // namespace lanternox
