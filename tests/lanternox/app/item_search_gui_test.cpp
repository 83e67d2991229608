/*
 * Exercises the item search against a real tree view. SetUp builds an ItemTree store from an
 * indented text fixture and shows it through a filter on the visible column. search() calls the
 * search functions in the order the tests depend on: normalize the text, collapse the view only
 * for a real query, set each row's visible flag in the store, then expand down to the matches. The
 * tests read back the visible names and the expanded rows through the filter, covering ancestors
 * and subtrees, case folding beyond ASCII, empty results, clearing and the match count.
 */
#include "lanternox/app/controller/item_search.h"

#include <gtkmm/main.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/item_tree.h"

namespace lanternox {
namespace {

using test::GtkTest;

// A small navigation tree; children are indented by two spaces per level.
const char* const FIXTURE[] = {
    "demo.nds",
    "  Map Backgrounds",
    "    S - System",
    "      S01P01A",
    "      BG_test",
    "        Layer 1",
    "        Layer 2",
    "    T - Town",
    "      T01P02",
    "  Scripts",
    "    Bgm list",
    "      Ambient",
    "  Écrans",
    "    Titre",
};

class ItemSearchTest : public GtkTest {
protected:
    // gtkmm's internals are set up before the store is made, as its column types need them.
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        store = ItemTree::create_store();
        std::vector<Gtk::TreeRow> parents;
        for (const char* line : FIXTURE) {
            const std::string text = line;
            // Example: "      BG_test" has six leading spaces, so depth is 3; parents is cut to
            // three entries and the row goes under its last one, "S - System".
            const size_t depth = text.find_first_not_of(' ') / 2;
            parents.resize(depth);
            Gtk::TreeRow row = depth == 0 ? *store->append() : *store->append(parents.back().children());
            // Name and label both get the text without its indentation, and every row starts
            // visible.
            row[ItemTree::columns().name] = text.substr(depth * 2);
            row[ItemTree::columns().final_label] = text.substr(depth * 2);
            row[ItemTree::columns().visible] = true;
            parents.push_back(row);
        }
        // The filter hides rows whose visible column is false; apply_search_filter sets that
        // column on the store, not on the filter.
        filter = Gtk::TreeModelFilter::create(store);
        filter->set_visible_column(ItemTree::columns().visible);
        window = std::make_unique<Gtk::Window>();
        // Managed and added to the window, so resetting the window in TearDown destroys the tree
        // view too.
        tree_view = Gtk::manage(new Gtk::TreeView());
        tree_view->set_model(filter);
        tree_view->append_column("Title", ItemTree::columns().final_label);
        window->add(*tree_view);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        GtkTest::TearDown();
    }

    void search(const std::string& text) {
        const auto normalized = normalize_search_text(text);
        // Collapsing only for a non-empty query lets clearing the search keep the rows the user
        // had expanded.
        if (!normalized.empty()) tree_view->collapse_all();
        apply_search_filter(store, normalized);
        expand_search_matches(*tree_view, filter, normalized);
    }

    // The shown names, and the names of the expanded rows, of the tree view.
    std::vector<std::string> shown() {
        std::vector<std::string> names;
        // Iterating the filter visits only visible rows, in tree order; returning false keeps the
        // iteration going.
        filter->foreach_iter([&](const Gtk::TreeModel::iterator& it) {
            names.push_back(Glib::ustring((*it)[ItemTree::columns().name]));
            return false;
        });
        return names;
    }
    std::set<std::string> expanded() {
        std::set<std::string> names;
        filter->foreach_path([&](const Gtk::TreeModel::Path& path) {
            // The view's model is the filter, so expansion is asked with filter paths.
            if (tree_view->row_expanded(path)) names.insert(Glib::ustring((*filter->get_iter(path))[ItemTree::columns().name]));
            return false;
        });
        return names;
    }

    Glib::RefPtr<Gtk::TreeStore> store;
    Glib::RefPtr<Gtk::TreeModelFilter> filter;
    // Made in SetUp: gtkmm's wrappers need its type tables first.
    std::unique_ptr<Gtk::Window> window;
    Gtk::TreeView* tree_view = nullptr;
};

TEST_F(ItemSearchTest, MatchesShowAncestorsAndSubtreesExpanded) {
    // Surrounding spaces are trimmed; "bg" matches Map Backgrounds, BG_test and Bgm list in any
    // case, their ancestors stay visible, and BG_test's layers and Bgm list's Ambient show as
    // subtrees.
    search("  bg ");
    EXPECT_EQ(shown(), (std::vector<std::string>{"demo.nds", "Map Backgrounds", "S - System", "BG_test", "Layer 1",
                                                 "Layer 2", "Scripts", "Bgm list", "Ambient"}));
    // Expanded down to each match, the match included, so its subtree shows; nothing else.
    EXPECT_EQ(expanded(), (std::set<std::string>{"demo.nds", "Map Backgrounds", "S - System", "BG_test", "Scripts",
                                                 "Bgm list"}));
}

TEST_F(ItemSearchTest, CaseIsIgnoredBeyondAscii) {
    search("ÉCRAN");
    EXPECT_EQ(shown(), (std::vector<std::string>{"demo.nds", "Écrans", "Titre"}));
    // The query is already folded; an unaccented "Ecrans" does not match "écr".
    EXPECT_TRUE(search_matches("Écrans", "écr"));
    EXPECT_FALSE(search_matches("Ecrans", "écr"));
}

TEST_F(ItemSearchTest, NoMatchLeavesTheTreeEmpty) {
    // The count of matching rows is 0, and the root is hidden with everything else.
    EXPECT_EQ(apply_search_filter(store, "zzz"), 0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ItemSearchTest, ClearingShowsEverythingWithoutCollapsing) {
    tree_view->expand_all();
    search("bg");
    search("   ");
    // All fourteen fixture rows are visible again once the query is only spaces.
    EXPECT_EQ(shown().size(), std::size(FIXTURE));
    // Rows expanded before the search are still expanded where they stayed visible.
    for (const char* name : {"demo.nds", "Map Backgrounds", "S - System", "BG_test", "Scripts", "Bgm list"}) {
        EXPECT_TRUE(expanded().count(name)) << name;
    }
}

TEST_F(ItemSearchTest, NestedMatchesAreCounted) {
    // The 8 are S - System, BG_test, T - Town, T01P02, Scripts, Bgm list, Ambient and Titre;
    // T01P02 counts although its parent also matches.
    EXPECT_EQ(apply_search_filter(store, "t"), 8);  // every name with a "t" in any case
}

}  // namespace
}  // namespace lanternox
