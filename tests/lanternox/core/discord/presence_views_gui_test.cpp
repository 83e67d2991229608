/*
 * Checks how describe_view turns an open view into presence texts. The fixture builds the built-in
 * modules that can exist without a ROM and keys them by class name. describe wraps a widget as an
 * OpenView together with its module, breadcrumbs and a fixed ROM text. Pages made through a
 * ViewClass carry their view class and item, and view_origin reads these back. Views made any
 * other way report no origin and get the module's general texts. The moves-and-items pages differ
 * only in their status page title, and the last test fixes which details each title gets.
 */
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/discord/presence_texts.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/app/builtin_modules.h"

namespace lanternox {
namespace {

// A page with a field for the presence, as the strings editor's page will have.
class LanguagePage : public Gtk::Label, public PresenceFields {
public:
    // Holds the language name that presence_text gives out for the "langname" field.
    explicit LanguagePage(std::string language_) : language(std::move(language_)) {}
    std::optional<std::string> presence_text(std::string_view field) const override {
        // Only "langname" has a value; every other field is empty, so the module's own texts fill
        // the rest.
        return field == "langname" ? std::optional(language) : std::nullopt;
    }

private:
    std::string language;
};

class PlainController : public AbstractController {
public:
    using AbstractController::AbstractController;
    // Has no widget, so this controller serves only to show that view_origin gives no origin for a
    // controller.
    Gtk::Widget* get_view() override { return nullptr; }
};

class PresenceViewsTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        // Runs once for the suite, after the base setup, so that gtkmm widgets can be built in the
        // tests.
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        test::GtkTest::SetUp();
        // Keys the map by class_name, so tests look modules up by names such as "StringsModule"
        // and "MovesItemsModule".
        for (const auto& module_class : builtin_module_classes()) {
            // Modules that open their files when built, which this project without ROM lacks.
            if (module_class.name == "lists" || module_class.name == "misc_graphics" || module_class.name == "monster" ||
                module_class.name == "portrait" || module_class.name == "script") {
                continue;
            }
            // Every factory gets the same ROM-less project, which is why the modules that open
            // files while being built are skipped above.
            modules[module_class.class_name] = module_class.factory(project);
        }
    }

    PresenceTexts describe(const std::string& module_class, Gtk::Widget* widget,
                           const std::vector<std::string>& breadcrumbs = {"entry"}) {
        // Presents the bare widget as the open view that describe_view expects.
        const OpenView view = widget;
        return describe_view(
            {.module = *modules.at(module_class), .view = view, .breadcrumbs = breadcrumbs, .rom_text = rom_text});
    }

    // No ROM is loaded; only the file name is set.
    RomProject project{"unused.nds", nullptr};
    std::map<std::string, std::unique_ptr<AbstractModule>> modules;
    // The second presence line when a view gives no state text of its own, as the direct page
    // below shows.
    const std::string rom_text = "Version dev";
};

TEST_F(PresenceViewsTest, PagesKnowTheViewClassAndItemTheyWereBuiltFor) {
    auto& module = *modules.at("StringsModule");
    // The factory turns the item's text into the page's language, so the page built below reports
    // "Français" for "langname".
    const auto view_class = ViewClass::widget("LxStringsStringsPage", [](AbstractModule&, const ItemData& item) {
        return std::make_unique<LanguagePage>(item.as_text());
    });
    auto page = view_class.create_widget(module, ItemData("Français"));
    const auto origin = view_origin(page.get());
    EXPECT_EQ(origin.view_class, &view_class);
    ASSERT_NE(origin.item_data, nullptr);
    EXPECT_EQ(*origin.item_data, ItemData("Français"));
    // The page is known, so its "langname" text replaces the ROM text as the second line.
    EXPECT_EQ(describe("StringsModule", page.get()), (PresenceTexts{"Editing Text Strings", "Français"}));

    // Views made without a view class are unknown: the module's texts for any view apply.
    LanguagePage direct("English");
    EXPECT_EQ(view_origin(&direct).view_class, nullptr);
    EXPECT_EQ(view_origin(&direct).item_data, nullptr);
    // The direct page has presence fields too, but without an origin they are not asked, and the
    // ROM text stays.
    EXPECT_EQ(describe("StringsModule", &direct), (PresenceTexts{"Editing Text Strings", rom_text}));
    // Passes 3 as the second constructor argument; only the missing origin matters here.
    PlainController controller(module, 3);
    EXPECT_EQ(view_origin(&controller).view_class, nullptr);
    // A null widget gives no origin rather than failing.
    EXPECT_EQ(view_origin(static_cast<Gtk::Widget*>(nullptr)).view_class, nullptr);
}

TEST_F(PresenceViewsTest, TheMovesAndItemsFoldersAreToldApartByTheirTitle) {
    struct Case {
        std::string title;
        const char* details;
    };
    // Only the "Items" title gives "Editing Items"; any other title, including "Item Lists", gives
    // "Editing Moves".
    const Case cases[] = {{"Items", "Editing Items"}, {"Moves", "Editing Moves"}, {"Item Lists", "Editing Moves"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each page is built through the status page's own view class, so it carries that view
        // class and the status data as its origin.
        auto page = LxStatusPage::view_class().create_widget(
            *modules.at("MovesItemsModule"),
            ItemData(std::make_shared<LxStatusPageData>("lanternox", c.title, "Pick one on the left.")));
        EXPECT_EQ(describe("MovesItemsModule", page.get()), (PresenceTexts{c.details, rom_text}));
    }
}

}  // namespace
}  // namespace lanternox
