/*
 * Tests start_view_load, which builds a page widget or a controller for a module and an item
 * inside a main-loop task and then hands the result, or the exception, to a ViewLoaderHost. Small
 * fixture types stand in for a module, a page and a controller whose item data chooses where they
 * fail, and a global counter tracks how many controllers are alive. RecordingImpl captures
 * profiling transactions so each build's name and item-data tag can be checked. ViewLoaderTest
 * installs that recorder in SetUp, removes it in TearDown, and its load helper runs the main loop
 * until the host has been called exactly once.
 */
#include "lanternox/core/modules/view_loader.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox_files/core/errors.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

using std::chrono::milliseconds;

// A minimal module with no tree items; module_class gives the class description that the loader
// compares with the module type a view was declared for.
class LoaderTestModule : public AbstractModule {
public:
    static const char* name() { return "loader_test"; }
    static const char* class_name() { return "LoaderTestModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 5; }
    explicit LoaderTestModule(RomProject& rom_project) : AbstractModule(rom_project) {}
    const ModuleClass& module_class() const override { return ModuleClass::of<LoaderTestModule>(); }
    void load_tree_items(ItemTree&) override {}
};

// Inherits the constructor and changes only class_name, so a view declared for OtherModule is
// refused when given a LoaderTestModule.
class OtherModule : public LoaderTestModule {
public:
    using LoaderTestModule::LoaderTestModule;
    static const char* class_name() { return "OtherModule"; }
};

// Shows its item data; a text of "fail" makes its constructor throw.
class LxLoaderTestPage : public Gtk::Label {
public:
    static const char* class_name() { return "LxLoaderTestPage"; }
    // Returns a raw pointer, while LxOtherPage's create returns a unique_ptr; ViewClass::page is
    // used with both forms.
    static LxLoaderTestPage* create(LoaderTestModule& module, const ItemData& item_data) {
        return new LxLoaderTestPage(module, item_data);
    }
    LxLoaderTestPage(LoaderTestModule& owner, const ItemData& data) : module(owner) {
        if (data.is_text() && data.as_text() == "fail") throw std::runtime_error("page broke");
        // For ItemData::pair(2, "b") the text becomes "(2, 'b')", the same string the profiling
        // tag carries.
        set_text(data.to_string());
    }
    LoaderTestModule& module;
};

// A page that only a module of another class may open.
class LxOtherPage : public Gtk::Label {
public:
    static const char* class_name() { return "LxOtherPage"; }
    static std::unique_ptr<LxOtherPage> create(OtherModule&, const ItemData&) {
        return std::make_unique<LxOtherPage>();
    }
};

// Besides the window holding the label, three separate top-level objects (a label, a dialog and a
// switch) let the tests check which builder objects unload destroys.
const char* const CONTROLLER_UI = R"(<interface>
  <object class="GtkWindow" id="window"><child><object class="GtkBox" id="box">
    <child><object class="GtkLabel" id="label"><property name="label">older view</property></object></child>
  </object></child></object>
  <object class="GtkLabel" id="lonely"/>
  <object class="GtkDialog" id="dialog"/>
  <object class="GtkSwitch" id="switch"/>
</interface>)";

// Raised only after the constructor's throw check passes and lowered in the destructor, so zero
// means no controller is left alive.
int controllers_alive = 0;

// Loads its builder in async_init; the item data picks where it fails.
class TestController : public AbstractController {
public:
    static const char* class_name() { return "TestController"; }
    TestController(LoaderTestModule& owner, const ItemData& data) : AbstractController(owner, data) {
        if (data == ItemData("fail in constructor")) throw std::runtime_error("controller broke");
        ++controllers_alive;
    }
    ~TestController() override { --controllers_alive; }
    void async_init() override {
        // Throws before the builder is assigned, so a failed init leaves initialised false and no
        // widgets created.
        if (item_data == ItemData("fail in init")) throw lanternox_files::UserValueError("init broke");
        builder = Gtk::Builder::create_from_string(CONTROLLER_UI);
        initialised = true;
    }
    // Looks up the label in the builder on each call, so it is only usable after async_init has
    // created the builder.
    Gtk::Widget* get_view() override {
        Gtk::Label* label = nullptr;
        builder->get_widget("label", label);
        return label;
    }
    Glib::RefPtr<Gtk::Builder> get_builder() { return builder; }
    bool initialised = false;
};

// Function-local statics give each ViewClass one fixed address, so tests can compare the loaded
// view_class by pointer.
const ViewClass& page_class() {
    static const ViewClass view_class = ViewClass::page<LxLoaderTestPage, LoaderTestModule>();
    return view_class;
}
const ViewClass& controller_class() {
    static const ViewClass view_class = ViewClass::controller_class<TestController, LoaderTestModule>();
    return view_class;
}

// What profiling saw: transaction names and their tags.
struct Recorded {
    std::string name;
    Tags tags;
};
std::vector<Recorded>& recorded() {
    static std::vector<Recorded> list;
    return list;
}
// transaction appends an entry and returns a Context holding its index rather than a pointer,
// because later push_back calls may reallocate the vector; span returns nullptr, so only
// transactions are recorded.
class RecordingImpl : public ProfilingImpl {
public:
    class Context : public TaggableContext {
    public:
        explicit Context(size_t at) : index(at) {}
        void set_tag(const std::string& key, const std::string& value) override { recorded()[index].tags[key] = value; }
        size_t index;
    };
    std::unique_ptr<TaggableContext> transaction(const std::string& name, const Tags& tags) override {
        recorded().push_back({name, tags});
        return std::make_unique<Context>(recorded().size() - 1);
    }
    std::unique_ptr<TaggableContext> span(const std::string&, const std::string&, const Tags&) override {
        return nullptr;
    }
};
std::vector<std::unique_ptr<ProfilingImpl>> recording_only() {
    std::vector<std::unique_ptr<ProfilingImpl>> impls;
    impls.push_back(std::make_unique<RecordingImpl>());
    return impls;
}

// Either callback raises calls, which lets the load helper check that exactly one of them fired.
class RecordingHost : public ViewLoaderHost {
public:
    void on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) override {
        loaded_module = &module;
        loaded = std::move(view);
        loaded_item = item_data;
        ++calls;
    }
    void on_view_loaded_error(std::exception_ptr exception) override {
        error = exception;
        ++calls;
    }
    // Rethrows the stored exception to read its message; it is only called once error has been
    // checked to be set.
    std::string error_text() const {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    int calls = 0;
    AbstractModule* loaded_module = nullptr;
    std::optional<LoadedView> loaded;
    ItemData loaded_item;
    std::exception_ptr error;
};

class ViewLoaderTest : public test::GtkTest {
protected:
    // gtkmm's wrappers of GTK objects; GtkTest initialises GTK only.
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        recorded().clear();
        // The recorder is installed per test on an emptied list, so counts of recorded
        // transactions start at zero.
        set_impls_factory(recording_only);
    }
    void TearDown() override {
        // Resetting the factory keeps later tests from writing into this suite's recorder.
        set_impls_factory(nullptr);
        GtkTest::TearDown();
    }

    // Starts the loader as the main window does and runs the main loop until it reported.
    void load(AbstractModule& on, const ViewClass* view_class, const ItemData& item_data) {
        start_view_load(on, view_class, item_data, host);
        EXPECT_EQ(host.calls, 0) << "the view is built in a task, after the caller returned to the main loop";
        lxtest::iterate_until([&] { return host.calls != 0; }, 20);
        ASSERT_EQ(host.calls, 1);
        // Nothing else arrives afterwards: the main loop runs until it has nothing left.
        lxtest::drain_main_loop();
        EXPECT_EQ(host.calls, 1);
    }

    // Declared before module, so the project exists when the module is constructed with a
    // reference to it.
    RomProject project{"unused.nds", nullptr};
    LoaderTestModule module{project};
    RecordingHost host;
};

TEST_F(ViewLoaderTest, BuildsAPageWithTheModuleAndItemData) {
    ItemData item = ItemData::pair(2, "b");
    load(module, &page_class(), item);
    ASSERT_FALSE(host.error);
    EXPECT_EQ(host.loaded_module, &module);
    EXPECT_EQ(host.loaded_item, item);
    ASSERT_TRUE(host.loaded);
    EXPECT_EQ(host.loaded->view_class, &page_class());
    EXPECT_FALSE(host.loaded->controller);
    auto* page = dynamic_cast<LxLoaderTestPage*>(host.loaded->widget.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(&page->module, &module);
    EXPECT_EQ(page->get_text(), "(2, 'b')");

    // One transaction per build, named module class and view class joined by a slash, with the
    // item data as its tag.
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].name, "LoaderTestModule/LxLoaderTestPage");
    EXPECT_EQ(recorded()[0].tags["item-data"], "(2, 'b')");
}

TEST_F(ViewLoaderTest, ALoadWhoseHostWentAwayBuildsAndReportsNothing) {
    // The main window closed its project (or itself) while a load was still queued.
    auto gone = std::make_unique<RecordingHost>();
    // The host is destroyed before the main loop runs the queued task, and the empty recording
    // shows the task then builds nothing.
    start_view_load(module, &page_class(), ItemData(1), *gone);
    gone.reset();
    lxtest::drain_main_loop();
    EXPECT_TRUE(recorded().empty()) << "no view was built";

    // A host of its own still gets its view.
    load(module, &page_class(), ItemData(2));
    EXPECT_TRUE(host.loaded);
}

TEST_F(ViewLoaderTest, BuildsAControllerAndRunsItsAsyncInit) {
    load(module, &controller_class(), ItemData(7));
    ASSERT_FALSE(host.error);
    ASSERT_TRUE(host.loaded);
    // A controller result carries no widget; the view comes from the controller itself after its
    // async_init.
    EXPECT_FALSE(host.loaded->widget);
    auto* controller = dynamic_cast<TestController*>(host.loaded->controller.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->initialised);
    EXPECT_EQ(controller->view_class(), &controller_class());
    auto* view = dynamic_cast<Gtk::Label*>(controller->get_view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_text(), "older view");
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].name, "LoaderTestModule/TestController");
    EXPECT_EQ(recorded()[0].tags["item-data"], "7");

    // unload destroys the builder's widgets, the top-levels included, but not its switches.
    int destroyed_window = 0, destroyed_lonely = 0, destroyed_dialog = 0, destroyed_switch = 0;
    // g_signal_connect_swapped passes the counter as the callback's only argument, and the unary
    // plus turns the captureless lambda into the plain function pointer G_CALLBACK needs.
    auto count = [](GObject* object, int* counter) {
        g_signal_connect_swapped(object, "destroy", G_CALLBACK(+[](int* c) { ++*c; }), counter);
    };
    auto builder = controller->get_builder();
    count(builder->get_object("window")->gobj(), &destroyed_window);
    count(builder->get_object("lonely")->gobj(), &destroyed_lonely);
    count(builder->get_object("dialog")->gobj(), &destroyed_dialog);
    count(builder->get_object("switch")->gobj(), &destroyed_switch);
    controller->unload();
    // A second unload leaves every count at 1, so the builder's objects are destroyed only once.
    controller->unload();
    EXPECT_EQ(destroyed_window, 1);
    EXPECT_EQ(destroyed_lonely, 1);
    EXPECT_EQ(destroyed_dialog, 1);
    EXPECT_EQ(destroyed_switch, 0);
    // Dropping both the builder handle and the loaded view releases the controller, bringing
    // controllers_alive back to 0.
    builder.reset();
    host.loaded.reset();
    EXPECT_EQ(controllers_alive, 0);
}

TEST_F(ViewLoaderTest, FailuresReachTheErrorCallbackOnly) {
    // A factory that returns nullptr must fail with the same message as giving no view class at
    // all.
    static const ViewClass builds_nothing =
        ViewClass::widget("LxNothingPage", [](AbstractModule&, const ItemData&) { return nullptr; });
    static const ViewClass other_page = ViewClass::page<LxOtherPage, OtherModule>();
    struct Case {
        const char* what;
        const ViewClass* view_class;
        ItemData item_data;
        std::string message;
    };
    const Case cases[] = {
        {"page constructor", &page_class(), "fail", "page broke"},
        {"controller constructor", &controller_class(), "fail in constructor", "controller broke"},
        {"async_init", &controller_class(), "fail in init", "init broke"},
        {"no view class", nullptr, 1, "Invalid view object."},
        {"factory builds nothing", &builds_nothing, 1, "Invalid view object."},
        {"page of another module", &other_page, 1, "A view of OtherModule was given the module LoaderTestModule."},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.what);
        // A fresh host per case clears the previous call count, result and error.
        host = RecordingHost();
        load(module, test_case.view_class, test_case.item_data);
        EXPECT_FALSE(host.loaded);
        ASSERT_TRUE(host.error);
        EXPECT_EQ(host.error_text(), test_case.message);
        EXPECT_EQ(controllers_alive, 0) << "a controller whose init failed is not kept";
    }
}

TEST_F(ViewLoaderTest, ControllersLoadTheirBuilderFileFromBesideTheirCode) {
    // g_dir_make_tmp replaces the X characters to create a new empty folder; its string is copied
    // into a path and freed with g_free.
    gchar* made = g_dir_make_tmp("lx-controller-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    std::filesystem::path folder = made;
    g_free(made);
    std::ofstream(folder / "test_controller.glade") << CONTROLLER_UI;

    // The builder file is looked up in the folder of the given source path, so only the file name
    // beside it is passed.
    auto builder = AbstractController::get_builder(folder / "test_controller.cpp", "test_controller.glade");
    Gtk::Label* label = nullptr;
    builder->get_widget("label", label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "older view");
    Gtk::Widget* window = nullptr;
    builder->get_widget("window", window);
    ASSERT_NE(window, nullptr);
    // The builder's top-level window is deleted here before the folder is removed.
    delete window;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lanternox
