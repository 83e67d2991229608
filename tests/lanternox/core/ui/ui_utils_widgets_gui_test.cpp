/*
 * Exercises the UI helpers under a live GTK: builder look-ups with the UI_ASSERT switch off and
 * on, null checks that pass values through, dark-theme detection from a background colour,
 * list-store rows and tree-view columns, calls deferred through the main loop, widget destruction,
 * and opening a folder with the desktop's folder handler. The fixture saves UI_ASSERT in SetUp and
 * restores it in TearDown, so any test may flip that global. The folder test starts this same
 * program again as a child process with a private XDG environment, then reads back what the
 * handler wrote.
 */
#include "lanternox/core/ui/ui_utils.h"

#include <glibmm/convert.h>
#include <glibmm/miscutils.h>
#include <glibmm/spawn.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtkmm/main.h>

#include "lanternox/support/gtk_test.h"
// After gtest: the X11 headers it pulls in define macros that gtest's own headers trip over.
#include "lanternox/support/dialog_driver.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/list_utils.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

// Builder description shared by the look-up and destroy tests. It has a top-level window holding a
// box that holds a label, plus a free adjustment with upper 10, so look-ups cover both widgets and
// objects that are not widgets.
const char* const UI = R"(<interface>
  <object class="GtkAdjustment" id="adjustment"><property name="upper">10</property></object>
  <object class="GtkWindow" id="window">
    <child><object class="GtkBox" id="box">
      <child><object class="GtkLabel" id="label"><property name="label">hello</property></object></child>
    </object></child>
  </object>
</interface>)";

class UiUtilsTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        // Registers gtkmm's wrapper classes so that C objects made by a builder are wrapped as
        // their own C++ types, which the look-ups' type checks rely on.
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        test::GtkTest::SetUp();
        // UI_ASSERT is a process-wide switch; restoring it in TearDown keeps one test's setting,
        // including after a failed assertion, from reaching the next test.
        previous_assert = UI_ASSERT;
    }
    void TearDown() override {
        UI_ASSERT = previous_assert;
        test::GtkTest::TearDown();
    }
    bool previous_assert = false;
};

TEST_F(UiUtilsTest, BuilderLookUpsCheckTypesOnlyWhenAsked) {
    auto builder = Gtk::Builder::create_from_string(UI);
    Gtk::Window* window = nullptr;
    builder->get_widget("window", window);
    // get_widget hands out the builder's top-level window without an owner, so the test deletes it
    // through this pointer when the test ends.
    std::unique_ptr<Gtk::Window> owner(window);

    // Each look-up runs once with the switch off and once with it on. Found objects must come back
    // the same both times; only the failure cases differ.
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "UI_ASSERT" : "unchecked");
        UI_ASSERT = checked;
        auto* label = builder_get_assert<Gtk::Label>(builder, "label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), "hello");
        // Pointer equality with the box's first child shows that the look-up returns the existing
        // label's wrapper, not a second object.
        EXPECT_EQ(builder_get_assert<Gtk::Container>(builder, "box")->get_children().front(), label);
        // The adjustment is not a widget, so it comes back as a handle that is tested for truth
        // rather than compared with nullptr.
        auto adjustment = builder_get_assert<Gtk::Adjustment>(builder, "adjustment");
        ASSERT_TRUE(adjustment);
        EXPECT_EQ(adjustment->get_upper(), 10);
        if (checked) {
            // With the switch on, each failure throws: a missing id, a widget of the wrong class,
            // a non-widget asked for as a widget, and an object of the wrong non-widget class.
            EXPECT_THROW(builder_get_assert<Gtk::Label>(builder, "missing"), AssertionError);
            EXPECT_THROW(builder_get_assert<Gtk::Button>(builder, "label"), AssertionError);
            EXPECT_THROW(builder_get_assert<Gtk::Label>(builder, "adjustment"), AssertionError);
            EXPECT_THROW(builder_get_assert<Gtk::ListStore>(builder, "adjustment"), AssertionError);
        } else {
            // With the switch off, the same kinds of failure give an empty result instead of
            // throwing.
            EXPECT_EQ(builder_get_assert<Gtk::Label>(builder, "missing"), nullptr);
            EXPECT_EQ(builder_get_assert<Gtk::Button>(builder, "label"), nullptr);
            EXPECT_FALSE(builder_get_assert<Gtk::ListStore>(builder, "missing"));
        }
        // Code that cannot work without the object fails whatever the switch says.
        EXPECT_EQ(&builder_require<Gtk::Label>(builder, "label"), label);
        EXPECT_EQ(builder_require<Gtk::Adjustment>(builder, "adjustment")->get_upper(), 10);
        // builder_require throws on all four failures whichever way the switch is set.
        EXPECT_THROW(builder_require<Gtk::Label>(builder, "missing"), AssertionError);
        EXPECT_THROW(builder_require<Gtk::Button>(builder, "label"), AssertionError);
        EXPECT_THROW(builder_require<Gtk::ListStore>(builder, "adjustment"), AssertionError);
        EXPECT_THROW(builder_require<Gtk::ListStore>(builder, "missing"), AssertionError);
    }
    // The builder's object stays alive after a look-up of it was dropped.
    EXPECT_EQ(builder_get_assert<Gtk::Adjustment>(builder, "adjustment")->get_upper(), 10);

    // An empty builder handle fails with its own message. The look-up's std::invalid_argument is
    // nested inside the AssertionError, and rethrow_if_nested brings it back.
    try {
        builder_get_assert<Gtk::Label>({}, "label");
        FAIL() << "no builder";
    } catch (const AssertionError& error) {
        EXPECT_STREQ(error.what(), "Builder was not valid");
        EXPECT_THROW(std::rethrow_if_nested(error), std::invalid_argument) << "the failed look-up is the cause";
    }
}

// assert_not_none returns its argument unchanged when it holds something and throws AssertionError
// when it holds nothing. This holds for raw pointers, shared pointers, optionals and tree
// iterators.
TEST_F(UiUtilsTest, AssertNotNoneHandsTheValueThrough) {
    int value = 4;
    EXPECT_EQ(assert_not_none(&value), &value);
    EXPECT_EQ(*assert_not_none(std::make_shared<int>(5)), 5);
    EXPECT_EQ(assert_not_none(std::optional<int>(0)).value(), 0) << "a present zero is a value";
    EXPECT_THROW(assert_not_none(static_cast<int*>(nullptr)), AssertionError);
    EXPECT_THROW(assert_not_none(std::optional<int>()), AssertionError);
    // A default-constructed tree iterator points at no row, so it counts as empty.
    EXPECT_THROW(assert_not_none(Gtk::TreeModel::iterator()), AssertionError);
}

// Each case sets a fresh label's background through CSS and checks is_dark_theme. Magenta rgb(200,
// 0, 200) has more total channel value than green rgb(0, 200, 0), yet it is dark while green is
// light, which holds only if green weighs more than red and blue together.
TEST_F(UiUtilsTest, DarkThemeFollowsTheBackgroundsLuma) {
    struct Case {
        const char* colour;
        bool dark;
    };
    const Case cases[] = {
        {"white", false},
        {"rgb(77, 77, 77)", true},  // 0.3 grey
        {"rgb(0, 200, 0)", false},  // green weighs most
        {"rgb(200, 0, 200)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        Gtk::Label label("x");
        auto css = Gtk::CssProvider::create();
        css->load_from_data(std::string("label { background-color: ") + c.colour + "; }");
        // User priority ranks above theme providers, so the case's colour wins over whatever the
        // desktop theme sets.
        label.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_USER);
        EXPECT_EQ(is_dark_theme(label), c.dark);
    }
}

TEST_F(UiUtilsTest, ListStoreRowsByIndexAndNewColumns) {
    Gtk::TreeModelColumnRecord record;
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<bool> editable;
    record.add(name);
    record.add(editable);
    auto store = Gtk::ListStore::create(record);

    // An index equal to the row count gives an empty iterator: 0 on the empty store, 3 once three
    // rows exist. A larger index throws: 1 on the empty store, 5 on three rows.
    EXPECT_FALSE(get_list_store_iter_by_idx(store, 0)) << "an empty store has no first row";
    EXPECT_THROW(get_list_store_iter_by_idx(store, 1), AssertionError);
    for (const char* text : {"a", "b", "c"}) (*store->append())[name] = text;
    EXPECT_EQ((*get_list_store_iter_by_idx(store, 0))[name], "a");
    EXPECT_EQ((*get_list_store_iter_by_idx(store, 2))[name], "c");
    EXPECT_FALSE(get_list_store_iter_by_idx(store, 3));
    EXPECT_THROW(get_list_store_iter_by_idx(store, 5), AssertionError);

    std::vector<Glib::ustring> walked;
    // iter_tree_model visits rows in store order, giving a, b, c.
    for (const auto& row : iter_tree_model(store)) walked.push_back(row[name]);
    EXPECT_EQ(walked, (std::vector<Glib::ustring>{"a", "b", "c"}));

    Gtk::TreeView view(store);
    auto* renderer = Gtk::make_managed<Gtk::CellRendererText>();
    // Each renderer property is bound to a model column number: "text" to 0 (name) and "editable"
    // to 1 (editable), in the order the record added the columns.
    auto* column = create_tree_view_column("Name", *renderer, {{"text", 0}, {"editable", 1}});
    view.append_column(*column);
    EXPECT_EQ(column->get_title(), "Name");
    EXPECT_EQ(column->get_cells(), std::vector<Gtk::CellRenderer*>{renderer});
    (*get_list_store_iter_by_idx(store, 1))[editable] = true;
    // cell_set_cell_data loads one row's values into the renderer the way drawing does. Row 1 then
    // shows "b" with editable true, and row 0's unset bool column reads back as false.
    column->cell_set_cell_data(store, get_list_store_iter_by_idx(store, 1), false, false);
    EXPECT_EQ(renderer->property_text().get_value(), "b");
    EXPECT_TRUE(renderer->property_editable().get_value());
    column->cell_set_cell_data(store, get_list_store_iter_by_idx(store, 0), false, false);
    EXPECT_FALSE(renderer->property_editable().get_value());
}

// glib_async wraps a callable so that calling the wrapper only queues the call. The queued call
// runs on a later main-loop turn with its own copies of the arguments, which is why "1x" arrives
// and not "1changed".
TEST_F(UiUtilsTest, GlibAsyncDefersOneCallWithTheSameArguments) {
    std::vector<std::string> calls;
    auto deferred =
        glib_async([&](int number, const std::string& text) { calls.push_back(std::to_string(number) + text); });
    {
        std::string temporary = "x";
        deferred(1, temporary);
        temporary = "changed";  // the call keeps a copy
    }
    EXPECT_TRUE(calls.empty()) << "nothing runs before the main loop's next idle turn";
    // iterate_until spins the main loop until the predicate holds or the 1.0 limit runs out.
    test::iterate_until([&] { return !calls.empty(); }, 1.0);
    EXPECT_EQ(calls, std::vector<std::string>{"1x"});

    // A handler of a page that is gone by then is not called.
    int owner_calls = 0;
    auto owner = std::make_unique<Gtk::Label>();
    // This overload ties the queued call to a widget, and the call is dropped if the widget is
    // destroyed before the loop runs it. tracked would add 1 and kept adds 2 * 10, so a total of
    // 20 shows that only kept ran.
    auto tracked = glib_async(*owner, [&](int) { ++owner_calls; });
    tracked(1);
    owner.reset();
    Gtk::Label keeper;
    auto kept = glib_async(keeper, [&](int add) { owner_calls += add * 10; });
    kept(2);
    test::process_pending();
    EXPECT_EQ(owner_calls, 20);
}

// safe_destroy takes null without effect, ends a builder's top-level window, and removes a managed
// child from its parent. The weak pointers are set to null by GObject when the object is
// finalized, so a null value proves the object was freed and not merely hidden.
TEST_F(UiUtilsTest, SafeDestroyEndsTopLevelsAndManagedWidgets) {
    safe_destroy(nullptr);
    auto builder = Gtk::Builder::create_from_string(UI);
    Gtk::Window* window = nullptr;
    builder->get_widget("window", window);
    ASSERT_NE(window, nullptr);
    GObject* c_window = G_OBJECT(window->gobj());
    g_object_add_weak_pointer(c_window, reinterpret_cast<gpointer*>(&c_window));
    // Dropping the builder first releases the builder's own reference to the window, so
    // safe_destroy's destroy is the last thing holding it.
    builder.reset();
    safe_destroy(window);
    EXPECT_EQ(c_window, nullptr) << "the builder's top-level is gone";

    Gtk::Window holder;
    auto* button = Gtk::make_managed<Gtk::Button>("x");
    holder.add(*button);
    GObject* c_button = G_OBJECT(button->gobj());
    g_object_add_weak_pointer(c_button, reinterpret_cast<gpointer*>(&c_button));
    safe_destroy(button);
    EXPECT_EQ(c_button, nullptr);
    EXPECT_EQ(holder.get_child(), nullptr);
}

// Opening a folder goes to the desktop's handler of folders, here a stand-in that writes down the
// address it was given. GLib reads where handlers are registered once per process, so the open
// runs in a fresh run of this test program that sees only the stand-in.
TEST_F(UiUtilsTest, OpenDirHandsTheFoldersAddressToTheDesktop) {
    // In the child run both variables are set, so this branch opens the folder and waits for the
    // handler's record. In the parent run they are unset, and the parent builds the setup below.
    if (const char* folder = std::getenv("LX_OPEN_DIR_FOLDER")) {
        const fs::path record = std::getenv("LX_OPEN_DIR_RECORD");
        try {
            open_dir(folder);
        } catch (const lanternox_files::Error& error) {
            // Turning the library error into a test failure makes the child exit non-zero with the
            // message in its output, which the parent prints.
            FAIL() << error.what();
        }
        // The handler is a separate process, so the record can appear late. Requiring a non-empty
        // file keeps a just-created, not yet written file from counting.
        EXPECT_TRUE(test::iterate_until([&] { return fs::exists(record) && fs::file_size(record) > 0; }, 10.0));
        return;
    }

    // g_dir_make_tmp fills in the XXXXXX to make a unique directory and returns an allocated path,
    // which is freed once copied into root.
    gchar* made = g_dir_make_tmp("lx-open-dir-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    const fs::path root = made;
    g_free(made);
    fs::create_directories(root / "data" / "applications");
    fs::create_directories(root / "config");
    const fs::path record = root / "opened.txt";
    // The entry claims inode/directory and runs sh with the record path as $0 and the folder's
    // address (%u) as $1. printf %s writes the address with no trailing newline, so getline later
    // reads it whole.
    std::ofstream(root / "data" / "applications" / "lx-test-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test files\nMimeType=inode/directory;\n"
        << "Exec=sh -c 'printf %s \"$1\" > \"$0\"' " << record.string() << " %u\n";
    // Makes the test entry the default handler for folders in the child's config, so GLib picks
    // it.
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\ninode/directory=lx-test-files.desktop\n";
    // A name that needs escaping in an address.
    const fs::path folder = root / "My ROMs & hacks #1";
    fs::create_directories(folder);

    // The child gets the parent's environment minus XDG_* variables, so it sees only the temporary
    // data and config folders. GTEST_* variables are also left out, so the parent's gtest settings
    // from the environment do not carry over into the child run.
    std::vector<std::string> environment = Glib::listenv();
    std::vector<std::string> child_env;
    for (const auto& name : environment) {
        if (name.starts_with("XDG_") || name.starts_with("GTEST_")) continue;
        child_env.push_back(name + "=" + Glib::getenv(name));
    }
    // Both the user and the system XDG search paths point into the temporary root, so handlers
    // registered anywhere else are not found.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"XDG_DATA_HOME", (root / "data").string()},
                                                          {"XDG_DATA_DIRS", (root / "data").string()},
                                                          {"XDG_CONFIG_HOME", (root / "config").string()},
                                                          {"XDG_CONFIG_DIRS", (root / "config").string()},
                                                          {"LX_OPEN_DIR_FOLDER", folder.string()},
                                                          {"LX_OPEN_DIR_RECORD", record.string()}}) {
        child_env.push_back(name + "=" + value);
    }
    // /proc/self/exe names this test binary, and the filter makes the child run only this test,
    // which takes the child branch above.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> argv{self, "--gtest_filter=UiUtilsTest.OpenDirHandsTheFoldersAddressToTheDesktop"};
    std::string output, errors;
    int status = -1;
    // spawn_sync blocks until the child ends; status is its wait status, which is 0 only for a
    // clean exit with code 0.
    Glib::spawn_sync("", argv, child_env, Glib::SPAWN_DEFAULT, Glib::SlotSpawnChildSetup(), &output, &errors, &status);
    EXPECT_EQ(status, 0) << output << errors;

    // The desktop hands a local folder to its handler as an address or as a path.
    std::string opened;
    std::getline(std::ifstream(record), opened);
    EXPECT_EQ(opened.starts_with("file://") ? Glib::filename_from_uri(opened) : opened, folder.string());
    fs::remove_all(root);
}

}  // namespace
}  // namespace lanternox
