/*
 * Checks LxStatusPage, the view that shows an icon, a title and a description taken from
 * LxStatusPageData. Built through its view class, the page must show the data's icon at 128 pixels
 * and both texts, wrapping long text within the window. It must refuse item data of any other
 * kind, and refuse templates whose top widget has the wrong name or type. The fixture holds a
 * RomProject and a minimal module built over it, which the tests pass as the page's owner, and it
 * adds the program icons before each test.
 */
#include "lanternox/core/modules/widget/status_page.h"

#include <glibmm/fileutils.h>
#include <gtkmm/builder.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/main.h>

#include "lanternox/support/gtk_test.h"
// After gtest: the X11 headers it pulls in define macros that gtest's own headers trip over.
#include "lanternox/support/dialog_driver.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/types/assertion_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/modules/widget/status_page_data.h"

namespace lanternox {
namespace {

// A minimal module with no dependencies and no tree items, registered through ModuleClass::of so
// that a page has a module to belong to.
class StatusTestModule : public AbstractModule {
public:
    static const char* name() { return "status_test"; }
    static const char* class_name() { return "StatusTestModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 5; }
    explicit StatusTestModule(RomProject& rom_project) : AbstractModule(rom_project) {}
    const ModuleClass& module_class() const override { return ModuleClass::of<StatusTestModule>(); }
    void load_tree_items(ItemTree&) override {}
};

// Editors mark their folders with empty subclasses; the page shows them like the base.
class LxStatusPageDataActing : public LxStatusPageData {
public:
    using LxStatusPageData::LxStatusPageData;
};

// Item data of a foreign kind, used only as input the page must refuse; equals always reports
// true.
class OtherRecord : public ItemRecord {
public:
    bool equals(const ItemRecord&) const override { return true; }
};

// A depth-first search that returns the widget itself if it is a W, else the first match among its
// descendants in child order, or nullptr.
template <typename W>
W* find_child(Gtk::Widget& widget) {
    if (auto* found = dynamic_cast<W*>(&widget)) return found;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = find_child<W>(*child)) return found;
        }
    }
    return nullptr;
}

// Unlike find_child, this looks only at direct children, so it finds labels placed straight in the
// page.
std::vector<Gtk::Label*> labels_in(Gtk::Container& container) {
    std::vector<Gtk::Label*> labels;
    for (Gtk::Widget* child : container.get_children()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) labels.push_back(label);
    }
    return labels;
}

class StatusPageTest : public test::GtkTest {
protected:
    // gtkmm's internals are set up once for the suite, after the base setup.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        test::GtkTest::SetUp();
        // The program icons are added before every test, so that the icon name in the data can be
        // looked up.
        add_program_icons();
    }

    RomProject project{"unused.nds", nullptr};
    // The module is declared after the project, so it is constructed from an already built
    // project.
    StatusTestModule module{project};
};

TEST_F(StatusPageTest, ShowsIconTitleAndDescriptionOfItsData) {
    const std::string description =
        "This section lets you edit static backgrounds used in various places of the game.\n\n"
        "Pick one on the left to begin; a long description wraps instead of widening the page.";
    // The same checks run for the base data type and for an empty subclass of it.
    for (bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "marker subclass" : "plain data");
        std::shared_ptr<LxStatusPageData> data =
            marker ? std::make_shared<LxStatusPageDataActing>("lanternox", "Acting (ssa)", description)
                   : std::make_shared<LxStatusPageData>("lanternox", "Backgrounds", description);
        // Built the way the view loader builds every view.
        std::unique_ptr<Gtk::Widget> view = LxStatusPage::view_class().create_widget(module, ItemData(data));
        auto* page = dynamic_cast<LxStatusPage*>(view.get());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(LxStatusPage::view_class().name(), "LxStatusPage");
        // The page keeps the module it was built with and the very same data pointer.
        EXPECT_EQ(&page->module, &module);
        EXPECT_EQ(page->item_data, data);

        // The builder that made the page is gone by now; the page must stand on its own.
        Gtk::Window window;
        window.set_default_size(640, 480);
        window.add(*page);
        window.show();
        // Waits until the page is mapped, so that the allocations read below are real.
        ASSERT_TRUE(test::iterate_until([&] { return page->get_mapped(); }));

        auto* image = find_child<Gtk::Image>(*page);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->property_icon_name().get_value(), "lanternox");
        EXPECT_EQ(image->property_pixel_size().get_value(), 128);
        auto labels = labels_in(*page);
        // Exactly two labels are direct children: the title first, then the description.
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0]->get_text(), data->title);
        EXPECT_EQ(labels[1]->get_text(), description);
        for (auto* label : labels) {
            EXPECT_TRUE(label->get_mapped());
            EXPECT_GT(label->get_allocated_height(), 0);
            // Wrapped to the page, not clipped by it.
            EXPECT_LE(label->get_allocated_width(), window.get_allocated_width());
        }
        // The screenshot is taken only once, for the plain data.
        if (!marker) {
            // The icon and both texts show on the display.
            const test::Screenshot shot = test::screenshot(window, "status_page");
            EXPECT_GT(shot.part(*image).colours(), 1u);
            for (auto* label : labels) EXPECT_GT(shot.part(*label).colours(), 1u) << label->get_text();
        }
        // The page leaves the window before the window goes out of scope; the unique_ptr still
        // owns it.
        window.remove();
    }
}

TEST_F(StatusPageTest, OtherItemDataIsRefused) {
    // Empty, int, string and a foreign record: none of them holds LxStatusPageData.
    const ItemData wrong[] = {ItemData(), ItemData(3), ItemData("Backgrounds"),
                              ItemData(std::make_shared<OtherRecord>())};
    for (const auto& item_data : wrong) {
        SCOPED_TRACE(item_data.to_string());
        EXPECT_THROW(LxStatusPage::create(module, item_data), AssertionError);
    }
}

TEST_F(StatusPageTest, TemplatesNeedATopWidgetOfThePagesTypeNamedAfterIt) {
    EXPECT_EQ(LxStatusPage::gtk_template().path(), data_dir() / "widget" / "status_page.ui");
    // The directory name carries the process id, so test runs at the same time don't share files.
    auto dir = std::filesystem::temp_directory_path() / ("lx-template-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        const char* top;
    };
    const Case cases[] = {
        {"unnamed.ui", R"(<object class="GtkBox" id="something_else"/>)"},
        {"wrong_type.ui", R"(<object class="GtkLabel" id="LxStatusPage"/>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream writes a one-object interface file and closes it at the end of the
        // statement, before the template reads it.
        std::ofstream(dir / c.name) << "<interface>" << c.top << "</interface>";
        // An absolute file name is taken as it is.
        LocalePatchedGtkTemplate file(dir / c.name);
        // Instantiating either file must throw AssertionError.
        EXPECT_THROW(file.instantiate<LxStatusPage>(module, std::make_shared<LxStatusPageData>("a", "b", "c")),
                     AssertionError);
    }
    // A missing file shows up as Glib::FileError when load is called.
    EXPECT_THROW(LocalePatchedGtkTemplate(dir / "missing.ui").load(), Glib::FileError);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lanternox
