/*
 * Tests ItemTree, which wraps a Gtk::TreeStore with a fixed set of columns. It also covers
 * ItemTreeEntryRef, a handle to one row, and ItemData, the comparable value stored with each row.
 * The fixture gives each entry a minimal module and a shared view class, and build_chain makes a
 * small tree with known depth and siblings. Labels stay empty until finalize(), except for rows
 * being marked or updated, and entries added after finalizing get their labels straight away.
 * Marking prefixes a row's label with "*" and spreads the mark according to its RecursionType.
 * References follow their rows as the store changes and become invalid once their rows are
 * deleted.
 */
#include "lanternox/core/modules/item_tree.h"

#include <gtkmm/main.h>
#include <gtkmm/treestore.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/view_class.h"

namespace lanternox {
namespace {

// The smallest module that entries can point at: it has no dependencies and adds no tree items of
// its own.
class TreeTestModule : public AbstractModule {
public:
    static const char* name() { return "tree_test"; }
    static const char* class_name() { return "TreeTestModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 1; }
    explicit TreeTestModule(RomProject& rom_project) : AbstractModule(rom_project) {}
    const ModuleClass& module_class() const override { return ModuleClass::of<TreeTestModule>(); }
    void load_tree_items(ItemTree&) override {}
};

// The function-local static gives every entry the same ViewClass object, so comparing view_class
// pointers works; its factory returns null, so no view is ever built.
const ViewClass& test_view_class() {
    static const ViewClass view_class =
        ViewClass::widget("LxTreeTestPage", [](AbstractModule&, const ItemData&) { return nullptr; });
    return view_class;
}

class ItemTreeTest : public test::GtkTest {
protected:
    // gtkmm's wrappers of GTK objects; GtkTest initialises GTK only.
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }

    // Every entry uses the folder icon, the fixture's module and the shared view class; item data
    // is empty unless a value is passed in.
    ItemTreeEntry entry(const std::string& name, ItemData data = {}) {
        return {.icon = "folder", .name = name, .module = &module, .view_class = &test_view_class(), .item_data = data};
    }

    // root > a > b > c > leaf, plus a sibling of b ("b2") with a child, and a second child of root ("z").
    struct Chain {
        std::optional<ItemTreeEntryRef> root, a, b, b2, b2_child, c, leaf, z;
    };
    // A null parent adds under the root, so root's children are a and z in that order; b2 is added
    // after b, so a's children come back as b, b2.
    Chain build_chain() {
        Chain chain;
        chain.root = tree.set_root(entry("rom.nds"));
        chain.a = tree.add_entry(nullptr, entry("a"));
        chain.b = tree.add_entry(*chain.a, entry("b"));
        chain.b2 = tree.add_entry(*chain.a, entry("b2"));
        chain.b2_child = tree.add_entry(*chain.b2, entry("b2 child"));
        chain.c = tree.add_entry(*chain.b, entry("c"));
        chain.leaf = tree.add_entry(*chain.c, entry("leaf"));
        chain.z = tree.add_entry(nullptr, entry("z"));
        return chain;
    }

    // Both helpers read the columns straight from the row the reference points at.
    Glib::ustring label(const ItemTreeEntryRef& ref) { return ref.iter()->get_value(ItemTree::columns().final_label); }
    bool modified(const ItemTreeEntryRef& ref) { return ref.iter()->get_value(ItemTree::columns().modified); }

    // Every row of the store, depth first.
    std::vector<Gtk::TreeModel::Row> all_rows() {
        std::vector<Gtk::TreeModel::Row> rows;
        // The lambda is held in a std::function so it can call itself. It visits rows in
        // pre-order: rom.nds, a, b, c, leaf, b2, b2 child, z.
        std::function<void(const Gtk::TreeModel::Children&)> walk = [&](const Gtk::TreeModel::Children& children) {
            for (const auto& row : children) {
                rows.push_back(row);
                walk(row.children());
            }
        };
        walk(tree.store()->children());
        return rows;
    }

    // The module needs a project to belong to, and the ItemTree is created empty with no root.
    RomProject project{"unused.nds", nullptr};
    TreeTestModule module{project};
    ItemTree tree;
};

TEST_F(ItemTreeTest, LabelsStayEmptyUntilFinalizeThenNewEntriesAreLabelledAtOnce) {
    auto chain = build_chain();
    // c is marked before any finalize, so it is the only row that gets a label.
    tree.mark_as_modified(*chain.c);
    // Marking relabels the marked row, whatever the finalised state.
    EXPECT_EQ(label(*chain.c), "*c");
    for (const auto* ref : {&chain.root, &chain.a, &chain.b, &chain.leaf, &chain.z}) {
        EXPECT_EQ(label(**ref), "") << (*ref)->entry().name;
    }
    EXPECT_FALSE(tree.is_finalized());

    tree.finalize();
    EXPECT_TRUE(tree.is_finalized());
    EXPECT_EQ(label(*chain.root), "rom.nds");
    EXPECT_EQ(label(*chain.leaf), "leaf");
    EXPECT_EQ(label(*chain.c), "*c");
    for (const auto& row : all_rows()) EXPECT_TRUE(row.get_value(ItemTree::columns().visible));

    // Once the tree is finalized, add_entry labels a new row as soon as it is added.
    auto late = tree.add_entry(*chain.z, entry("late"));
    EXPECT_EQ(label(late), "late");

    // The main window empties the store before the next ROM; the tree stays finalised, so every
    // module's entries are labelled as they come, while the new root waits for the next finalize.
    tree.store()->clear();
    auto root = tree.set_root(entry("next.nds"));
    auto child = tree.add_entry(nullptr, entry("child"));
    EXPECT_TRUE(tree.is_finalized());
    EXPECT_EQ(label(root), "");
    EXPECT_EQ(label(child), "child");
    tree.finalize();
    EXPECT_EQ(label(root), "next.nds");
}

TEST_F(ItemTreeTest, MarkingSpreadsAsTheRecursionTypeSays) {
    struct Case {
        RecursionType recursion;
        std::vector<std::string> starred;
    };
    // Each expected list is in all_rows order. UP marks c and each of its ancestors; DOWN marks c
    // and its descendant leaf, but not the sibling branch under b2.
    const Case cases[] = {
        {RecursionType::NONE, {"c"}},
        // c has three ancestors: four rows get the mark.
        {RecursionType::UP, {"rom.nds", "a", "b", "c"}},
        {RecursionType::DOWN, {"c", "leaf"}},
    };
    for (const auto& test_case : cases) {
        // Each case rebuilds the tree and finalizes it, so an unmarked row's label equals its name
        // and the check below applies to every row.
        tree.store()->clear();
        auto chain = build_chain();
        tree.finalize();
        tree.mark_as_modified(*chain.c, test_case.recursion);
        std::vector<std::string> starred;
        for (const auto& row : all_rows()) {
            Glib::ustring text = row.get_value(ItemTree::columns().final_label);
            bool is_modified = row.get_value(ItemTree::columns().modified);
            Glib::ustring name = row.get_value(ItemTree::columns().name);
            // The modified column and the star prefix must agree on every row: marked rows read
            // "*" + name, and unmarked rows read the bare name.
            EXPECT_EQ(is_modified, text == "*" + name) << name;
            if (is_modified) starred.push_back(name);
        }
        EXPECT_EQ(starred, test_case.starred) << static_cast<int>(test_case.recursion);
    }
}

TEST_F(ItemTreeTest, UpdateKeepsTheMarkAndRelabelsTheSubtree) {
    auto chain = build_chain();  // never finalised: every label is empty
    tree.mark_as_modified(*chain.b);
    ItemData data = ItemData::pair(3, "x");
    // The new entry has no view_class, which is why the read-back below gives null.
    chain.b->update({.icon = "new-icon", .name = "renamed", .module = &module, .item_data = data});

    // The update keeps b's mark and relabels b, c and leaf, even though the tree was never
    // finalized.
    EXPECT_EQ(label(*chain.b), "*renamed");
    EXPECT_TRUE(modified(*chain.b));
    EXPECT_EQ(label(*chain.c), "c");
    EXPECT_EQ(label(*chain.leaf), "leaf");
    // Rows outside the subtree are left as they were.
    EXPECT_EQ(label(*chain.a), "");
    EXPECT_EQ(label(*chain.b2), "");

    ItemTreeEntry read = chain.b->entry();
    EXPECT_EQ(read.icon, "new-icon");
    EXPECT_EQ(read.name, "renamed");
    EXPECT_EQ(read.view_class, nullptr);
    EXPECT_EQ(read.item_data, data);
}

TEST_F(ItemTreeTest, MarkAllAsUnmodifiedClearsEveryMark) {
    auto chain = build_chain();
    tree.finalize();
    tree.mark_as_modified(*chain.leaf, RecursionType::UP);
    tree.mark_as_modified(*chain.b2, RecursionType::DOWN);
    tree.mark_as_modified(*chain.z);

    // The marks came from three different calls (UP, DOWN and single), and one call clears all of
    // them.
    tree.mark_all_as_unmodified();
    for (const auto& row : all_rows()) {
        Glib::ustring text = row.get_value(ItemTree::columns().final_label);
        // After finalize every label is non-empty, so an empty label here would mean the clear
        // wiped the text rather than just the star.
        EXPECT_FALSE(text.empty() || text[0] == '*') << text;
        EXPECT_FALSE(row.get_value(ItemTree::columns().modified)) << text;
    }

    // An empty store (no ROM loaded yet) is no failure.
    tree.store()->clear();
    // Neither call throws on an empty store.
    EXPECT_NO_THROW(tree.mark_all_as_unmodified());
    EXPECT_NO_THROW(tree.finalize());
}

TEST_F(ItemTreeTest, EntryReadsTheColumnsBackWithModifiedFalse) {
    auto root = tree.set_root(entry("rom.nds"));
    ItemTreeEntry written = entry("Level 4", ItemData::pair(ItemData("MAP"), ItemData(4)));
    written.icon = "image-x-generic";
    written.modified = true;  // adding ignores it
    auto ref = tree.add_entry(root, written);
    EXPECT_FALSE(modified(ref));

    // Marking sets the modified column, yet entry() still reads modified as false.
    tree.mark_as_modified(ref, RecursionType::UP);
    ItemTreeEntry read = ref.entry();
    EXPECT_FALSE(read.modified);
    EXPECT_EQ(read.icon, "image-x-generic");
    EXPECT_EQ(read.name, "Level 4");
    EXPECT_EQ(read.module, &module);
    EXPECT_EQ(read.view_class, &test_view_class());
    EXPECT_EQ(read.item_data, written.item_data);
}

TEST_F(ItemTreeTest, ReferencesFollowTheirRowsAndDieWithThem) {
    auto chain = build_chain();
    // children() lists the rows in the order they were added.
    auto children = chain.a->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], *chain.b);
    EXPECT_EQ(children[1], *chain.b2);

    // A row added before b in the store moves b; its reference still finds it.
    tree.store()->prepend(chain.a->iter()->children());
    EXPECT_EQ(chain.b->entry().name, "b");
    EXPECT_EQ(chain.a->children().size(), 3u);

    // Deleting a's children removes b, b2 and everything below them. References to those rows
    // become invalid, reading an entry or adding under one throws logic_error, and two invalid
    // references compare unequal.
    chain.a->delete_all_children();
    EXPECT_TRUE(chain.a->children().empty());
    EXPECT_TRUE(chain.a->valid());
    EXPECT_FALSE(chain.b->valid());
    EXPECT_FALSE(chain.leaf->valid());
    EXPECT_THROW(chain.leaf->entry(), std::logic_error);
    EXPECT_THROW(tree.add_entry(*chain.c, entry("orphan")), std::logic_error);
    EXPECT_FALSE(*chain.b == *chain.c) << "two dead references name no row";
}

TEST_F(ItemTreeTest, AddingWithoutParentNeedsALiveRoot) {
    // A null parent needs a live root. Before set_root, and again after the store is cleared, the
    // call throws, and a failed add leaves the store empty.
    EXPECT_THROW(tree.add_entry(nullptr, entry("early")), std::logic_error);
    tree.set_root(entry("rom.nds"));
    EXPECT_NO_THROW(tree.add_entry(nullptr, entry("fine")));
    tree.store()->clear();
    EXPECT_THROW(tree.add_entry(nullptr, entry("after clear")), std::logic_error);
    EXPECT_EQ(tree.store()->children().size(), 0u);
}

TEST_F(ItemTreeTest, WrapsOnlyAStoreWithItsColumns) {
    // create_store gives a store with the 8 ItemTree columns; wrapping it keeps that same store,
    // and the visible column holds booleans.
    auto store = ItemTree::create_store();
    ItemTree wrapped(store);
    EXPECT_EQ(wrapped.store(), store);
    EXPECT_EQ(store->get_n_columns(), 8);
    EXPECT_EQ(store->get_column_type(ItemTree::COL_VISIBLE), G_TYPE_BOOLEAN);

    Gtk::TreeModelColumnRecord texts;
    Gtk::TreeModelColumn<Glib::ustring> one, two;
    texts.add(one);
    texts.add(two);
    // A store with other columns, or a null RefPtr, is refused with invalid_argument.
    EXPECT_THROW(ItemTree(Gtk::TreeStore::create(texts)), std::invalid_argument);
    EXPECT_THROW(ItemTree(Glib::RefPtr<Gtk::TreeStore>()), std::invalid_argument);
}

// equals compares dungeon and floor after casting `other` to Floor; to_string gives the text
// ItemData shows for the record, such as "Floor(1, 2)".
struct Floor : ItemRecord {
    Floor(int d, int f) : dungeon(d), floor(f) {}
    bool equals(const ItemRecord& other) const override {
        const auto& o = static_cast<const Floor&>(other);
        return dungeon == o.dungeon && floor == o.floor;
    }
    std::string to_string() const override {
        return "Floor(" + std::to_string(dungeon) + ", " + std::to_string(floor) + ")";
    }
    int dungeon, floor;
};
// Room counts every other record as equal, but the table still expects a Room and a Floor never to
// be equal.
struct Room : ItemRecord {
    bool equals(const ItemRecord&) const override { return true; }
};

// Views compare item data to tell whether a loaded view still matches the selection.
TEST_F(ItemTreeTest, ItemDataComparesByValueAndSurvivesTheStore) {
    auto floor = std::make_shared<Floor>(1, 2);
    struct Case {
        ItemData a, b;
        bool equal;
        std::string a_text;
    };
    // Integers of different C++ types compare by value: int 5 equals int64_t 5, while int 5 and
    // size_t 6 differ. A number never equals text, char* and std::string with the same text are
    // equal, and pairs compare in order. A null record pointer equals an empty ItemData and reads
    // "None".
    const Case cases[] = {
        {{}, {}, true, "None"},
        {5, int64_t{5}, true, "5"},
        {5, size_t{6}, false, "5"},
        {5, "5", false, "5"},
        {"bg", std::string("bg"), true, "bg"},
        {ItemData::pair(1, "a"), ItemData::pair(1, "a"), true, "(1, 'a')"},
        {ItemData::pair(1, "a"), ItemData::pair("a", 1), false, "(1, 'a')"},
        {ItemData::pair(ItemData::pair(1, 2), {}), ItemData::pair(ItemData::pair(1, 2), {}), true, "((1, 2), None)"},
        {floor, floor, true, "Floor(1, 2)"},
        {floor, std::make_shared<Floor>(1, 2), true, "Floor(1, 2)"},
        {floor, std::make_shared<Floor>(1, 3), false, "Floor(1, 2)"},
        {floor, std::make_shared<Room>(), false, "Floor(1, 2)"},  // another record type: never equal
        {std::shared_ptr<Floor>(), {}, true, "None"},
    };
    auto root = tree.set_root(entry("rom.nds"));
    for (const auto& test_case : cases) {
        // The trace labels each case with its expected text, for example "(1, 'a')", so a failure
        // names its case.
        SCOPED_TRACE(test_case.a_text);
        // Comparing both ways round checks that equality is symmetric for every pair in the table.
        EXPECT_EQ(test_case.a == test_case.b, test_case.equal);
        EXPECT_EQ(test_case.b == test_case.a, test_case.equal);
        EXPECT_EQ(test_case.a.to_string(), test_case.a_text);
        // A row hands back equal data; a record comes back as the same shared object.
        ItemData stored = tree.add_entry(root, entry("x", test_case.a)).entry().item_data;
        EXPECT_TRUE(stored == test_case.a);
        if (test_case.a.is_record()) {
            // The only record value on the left side is `floor`, so reading back a stored record
            // must hand back that very object.
            EXPECT_EQ(stored.record<Floor>(), floor);
        }
    }
    EXPECT_EQ(floor->to_string(), "Floor(1, 2)");
    // Asking for the record as another type gives null.
    EXPECT_EQ(ItemData(floor).record<Room>(), nullptr);

    // A row added by other code without item data reads as none instead of crashing.
    Gtk::TreeModel::Row bare = *tree.store()->append();
    EXPECT_TRUE(bare.get_value(ItemTree::columns().item_data).is_none());
}

}  // namespace
}  // namespace lanternox
