/*
 * Checks that GTK builder files, template-based widgets and file chooser filters come out in the
 * language chosen in the settings. Each test gets a fresh config folder, named by
 * LANTERNOX_CONFIG_DIR. It writes a config.ini naming a locale and runs init_locale. SetUp
 * remembers the environment and the process locale; TearDown restores them and resets the gettext
 * domain. The main window's status label, a template page with one translatable and one plain
 * label, and each filter's name and rules are compared with the expected texts.
 */
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/label.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/main.h>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/ui/ui_utils.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

// A page of a template file of its own, with a translatable text.
class LxTranslatedTestPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxTranslatedTestPage"; }
    // The constructor shape that template instantiation calls with the C object and the builder;
    // the template must hold a label with the id label.
    LxTranslatedTestPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder) : Gtk::Box(cobject) {
        label = assert_not_none(builder_get_assert<Gtk::Label>(builder, "label"));
    }
    Gtk::Label* label = nullptr;
};

// Both labels carry the same English text, but only the first is marked translatable, so a
// translation can be told apart from a plain copy.
const char* const PAGE_UI = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <object class="GtkBox" id="LxTranslatedTestPage">
    <child>
      <object class="GtkLabel" id="label">
        <property name="label" translatable="yes">Any files</property>
      </object>
    </child>
    <child>
      <object class="GtkLabel" id="plain">
        <property name="label">Any files</property>
      </object>
    </child>
  </object>
</interface>
)";

// Runs init_locale with a language setting and puts the process's locale back afterwards.
class BuilderTranslationTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        test::GtkTest::SetUp();
        // g_dir_make_tmp fills in the XXXXXX with a unique name; the returned string is copied
        // into dir and then freed.
        gchar* made = g_dir_make_tmp("lx-builder-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        dir = made;
        g_free(made);
        remember("LANTERNOX_CONFIG_DIR");
        remember("LC_ALL");
        remember("LANGUAGE");
        setenv("LANTERNOX_CONFIG_DIR", dir.c_str(), 1);
        // setlocale with a null argument only queries. The result is copied, because the returned
        // string may be overwritten by the next call.
        previous_locale = std::setlocale(LC_ALL, nullptr);
        std::ofstream(dir / "page.ui") << PAGE_UI;
    }
    void TearDown() override {
        // Variables that were unset before the test are unset again, not set to an empty value.
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::setlocale(LC_ALL, previous_locale.c_str());
        // Setting the domain again to its own name makes gettext drop the translations it cached
        // under the old locale.
        textdomain(textdomain(nullptr));
        fs::remove_all(dir);
        test::GtkTest::TearDown();
    }
    void remember(const char* name) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    void use_language(const std::string& locale) {
        // LC_ALL is cleared because, when set for the run, it wins over the setting.
        unsetenv("LC_ALL");
        std::ofstream(dir / "config.ini") << "[General]\nlocale = " << locale << "\n";
        init_locale(LanternoxSettingsStore());
    }
    std::string main_window_text() {
        auto builder = make_builder(application_dir() / "lanternox.glade");
        auto* label = builder_get_assert<Gtk::Label>(builder, "main_status_label");
        std::string text = label ? label->get_text() : "(no label)";
        Gtk::Window* window = nullptr;
        builder->get_widget("main_window", window);
        // Only the label's text is needed; the top-level window from the builder belongs to the
        // caller and is deleted here.
        delete window;
        return text;
    }

    fs::path dir;
    std::string previous_locale;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(BuilderTranslationTest, BuilderFilesAndTemplatesSpeakTheChosenLanguage) {
    use_language("fr_FR.utf8");
    EXPECT_EQ(main_window_text(), "Ouvrez une ROM pour commencer.");

    std::unique_ptr<LxTranslatedTestPage> page(
        LocalePatchedGtkTemplate(dir / "page.ui").instantiate<LxTranslatedTestPage>());
    EXPECT_EQ(page->label->get_text(), "Tous les fichiers");
    // Only texts marked translatable are looked up.
    auto* plain = dynamic_cast<Gtk::Label*>(page->get_children().at(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->get_text(), "Any files");

    // Filters of file choosers carry translated names, and their patterns and types as given.
    Gtk::FileChooserDialog dialog("Open", Gtk::FILE_CHOOSER_ACTION_OPEN);
    add_dialog_file_filters(dialog);
    add_dialog_png_filter(dialog);
    std::vector<std::string> names;
    for (const auto& filter : dialog.list_filters()) names.push_back(filter->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"ROM Nintendo DS (*.nds)", "Tous les fichiers", "Image PNG (*.png)"}));

    use_language("ja_JP.utf8");
    EXPECT_EQ(main_window_text(), "ROMを開いて始めましょう。");

    use_language("C");
    EXPECT_EQ(main_window_text(), "Open a ROM to begin.");
}

TEST_F(BuilderTranslationTest, EveryFilterHasItsTypeAndPatternInOrder) {
    use_language("C");
    using Adder = void (*)(Gtk::FileChooser&);
    struct Case {
        Adder add;
        std::vector<std::string> expected;  // name, then its rules as GTK describes them
    };
    const Case cases[] = {
        {add_dialog_file_filters,
         {"('Nintendo DS ROMs (*.nds)', [(1, 'application/x-nintendo-ds-rom'), (0, '*.nds')])",
          "('Any files', [(0, '*')])"}},
        {add_dialog_gif_filter, {"('GIF image (*.gif)', [(1, 'image/gif'), (0, '*.gif')])"}},
        {add_dialog_png_filter, {"('PNG image (*.png)', [(1, 'image/png'), (0, '*.png')])"}},
        {add_dialog_xml_filter, {"('XML document (*.xml)', [(1, 'application/xml'), (0, '*.xml')])"}},
        {add_dialog_csv_filter, {"('CSV file (*.csv)', [(1, 'text/csv'), (0, '*.csv')])"}},
    };
    for (const auto& c : cases) {
        Gtk::FileChooserDialog dialog("Open", Gtk::FILE_CHOOSER_ACTION_OPEN);
        c.add(dialog);
        std::vector<std::string> described;
        for (const auto& filter : dialog.list_filters()) {
            // The filter's name and rules are turned into a GVariant and printed as text; the test
            // owns and releases both the text and the variant.
            GVariant* rules = gtk_file_filter_to_gvariant(filter->gobj());
            gchar* text = g_variant_print(rules, FALSE);
            described.emplace_back(text);
            g_free(text);
            g_variant_unref(rules);
        }
        EXPECT_EQ(described, c.expected);
    }
}

}  // namespace
}  // namespace lanternox
