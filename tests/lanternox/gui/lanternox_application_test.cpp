/*
 * Checks that LanternoxApplication, built from the application folder with a settings store in a
 * temporary config directory, sets up its main window without showing it. The window must have its
 * title, default size, header bar, status label, stylesheet and icon search path. Running the
 * application must attach and show the window on activation, and a folder without the builder file
 * must make create throw. The fixture creates the directory before the store and releases them in
 * reverse order.
 */
#include "lanternox/app/lanternox_application.h"

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gtk_test.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/settings/settings_store.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

class LanternoxApplicationTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        temp_config.emplace();
        config_dir = temp_config->path();
        settings = std::make_shared<LanternoxSettingsStore>();
        // Answered, so the main window does not wait for the crash-report question.
        settings->set_allow_sentry(false);
    }
    void TearDown() override {
        // Released in the reverse of SetUp's order: the store goes before the temporary directory
        // it was created alongside.
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }
    std::filesystem::path config_dir;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::shared_ptr<LanternoxSettingsStore> settings;
};

TEST_F(LanternoxApplicationTest, BuildsTheMainWindowFromTheApplicationFolder) {
    auto app = LanternoxApplication::create(application_dir(), settings);
    Gtk::ApplicationWindow& window = app->get_main_window();
    EXPECT_EQ(window.get_title(), "Lanternox");
    int width = 0, height = 0;
    window.get_default_size(width, height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 800);
    // Construction alone must leave the window hidden.
    EXPECT_FALSE(window.get_visible()) << "only activation shows the window";
    EXPECT_EQ(Glib::get_application_name(), "Lanternox");
    EXPECT_EQ(app->get_id(), LanternoxApplication::APPLICATION_ID);

    auto* header = dynamic_cast<Gtk::HeaderBar*>(window.get_titlebar());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->get_title(), "Lanternox");

    Gtk::Label* status = nullptr;
    app->get_builder()->get_widget("main_status_label", status);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->get_text(), "Open a ROM to begin.");
    // lanternox.css was applied at application priority.
    EXPECT_EQ(status->get_style_context()->get_font().get_weight(), Pango::WEIGHT_BOLD);

    auto paths = Gtk::IconTheme::get_default()->get_search_path();
    // The icon folder under data_dir must be on the default theme's search path in absolute form,
    // and the "lanternox" icon must resolve at size 48.
    auto icons = std::filesystem::absolute(data_dir() / "icons").string();
    EXPECT_NE(std::find(paths.begin(), paths.end(), icons), paths.end()) << icons;
    EXPECT_TRUE(Gtk::IconTheme::get_default()->lookup_icon("lanternox", 48, Gtk::IconLookupFlags(0)));
    // The application keeps the very store passed to create, compared by address.
    EXPECT_EQ(&app->get_settings(), settings.get());
}

TEST_F(LanternoxApplicationTest, ActivationAttachesAndPresentsTheMainWindow) {
    auto app = LanternoxApplication::create(application_dir(), settings);
    Gtk::ApplicationWindow& window = app->get_main_window();
    bool checked = false;
    // The true argument connects this handler after the class handler, so the checks see the
    // window already added to the application and shown.
    app->signal_activate().connect(
        [&] {
            // Runs after the class handler: the window is attached and shown.
            auto windows = app->get_windows();
            EXPECT_NE(std::find(windows.begin(), windows.end(), &window), windows.end());
            EXPECT_EQ(window.get_icon_name(), "lanternox");
            EXPECT_TRUE(window.get_visible());
            checked = true;
            // Quitting from an idle lets activation finish before the loop stops. run then returns
            // 0, and checked shows the handler really ran.
            Glib::signal_idle().connect_once([&] { app->quit(); });
        },
        true);
    EXPECT_EQ(app->run(0, nullptr), 0);
    EXPECT_TRUE(checked);
}

TEST_F(LanternoxApplicationTest, MissingBuilderFileFailsConstruction) {
    auto empty = config_dir / "app";
    std::filesystem::create_directories(empty);
    // The folder exists but holds no builder file, so loading it makes create throw
    // Glib::FileError.
    EXPECT_THROW(LanternoxApplication::create(empty, settings), Glib::FileError);
}

}  // namespace
}  // namespace lanternox
