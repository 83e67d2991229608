/*
 * Tests the application object. Construction from the application folder builds a hidden main
 * window with its title, size, header bar, status label, style sheet and icon search path;
 * creating it again adds no icon folder twice; activation attaches and shows the window; the
 * missing-cairo error uses the program's own message box with no parent; and a folder without the
 * builder file makes construction throw. Each test runs over a temporary config folder, with a
 * settings store made after that folder exists.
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
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/support/dialog_driver.h"
#include "ssb_debugger/paths.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

class LanternoxApplicationTest : public test::GtkTest {
protected:
    // The settings store is made after the temporary config folder exists, and TearDown releases
    // them in reverse order.
    void SetUp() override {
        GtkTest::SetUp();
        temp_config.emplace();
        config_dir = temp_config->path();
        settings = std::make_shared<LanternoxSettingsStore>();
        // Answered, so the main window does not wait for the crash-report question.
        settings->set_allow_sentry(false);
    }
    void TearDown() override {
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
    auto icons = std::filesystem::absolute(data_dir() / "icons").string();
    EXPECT_NE(std::find(paths.begin(), paths.end(), icons), paths.end()) << icons;
    EXPECT_TRUE(Gtk::IconTheme::get_default()->lookup_icon("lanternox", 48, Gtk::IconLookupFlags(0)));
    EXPECT_EQ(&app->get_settings(), settings.get());
}

TEST_F(LanternoxApplicationTest, IconFoldersJoinTheSearchPathAbsoluteInOrderAndOnce) {
    auto app = LanternoxApplication::create(application_dir(), settings);
    const auto icons = std::filesystem::absolute(data_dir() / "icons").string();
    const auto debugger_icons = std::filesystem::absolute(ssb_debugger::get_debugger_data_dir() / "icons").string();
    // Gives the folder's index, or the path count when the folder is absent, so the ASSERT_LT
    // checks below test presence.
    auto position = [](const std::vector<Glib::ustring>& paths, const std::string& folder) {
        return std::find(paths.begin(), paths.end(), folder) - paths.begin();
    };
    auto paths = Gtk::IconTheme::get_default()->get_search_path();
    ASSERT_LT(position(paths, icons), std::ssize(paths)) << icons;
    ASSERT_LT(position(paths, debugger_icons), std::ssize(paths)) << debugger_icons;
    // The program's own icons are searched before the debugger's.
    EXPECT_LT(position(paths, icons), position(paths, debugger_icons));
    EXPECT_EQ(LanternoxApplication::icons(), data_dir() / "icons");
    for (const auto& folder : LanternoxApplication::icon_search_folders()) EXPECT_TRUE(folder.is_absolute()) << folder;

    // A second application object (as in tests) adds no folder twice.
    app.reset();
    app = LanternoxApplication::create(application_dir(), settings);
    // The search path is unchanged by the second creation, and the program icon folder appears
    // once.
    EXPECT_EQ(Gtk::IconTheme::get_default()->get_search_path(), paths);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), icons), 1);
}

TEST_F(LanternoxApplicationTest, ActivationAttachesAndPresentsTheMainWindow) {
    auto app = LanternoxApplication::create(application_dir(), settings);
    Gtk::ApplicationWindow& window = app->get_main_window();
    bool checked = false;
    app->signal_activate().connect(
        [&] {
            // Runs after the class handler: the window is attached and shown.
            auto windows = app->get_windows();
            EXPECT_NE(std::find(windows.begin(), windows.end(), &window), windows.end());
            EXPECT_EQ(window.get_icon_name(), "lanternox");
            EXPECT_TRUE(window.get_visible());
            checked = true;
            // Quitting from an idle callback lets activation finish before run returns; checked
            // shows the handler ran at all.
            Glib::signal_idle().connect_once([&] { app->quit(); });
        },
        true);
    // No command-line arguments are passed.
    EXPECT_EQ(app->run(0, nullptr), 0);
    EXPECT_TRUE(checked);
}

TEST_F(LanternoxApplicationTest, MissingCairoShowsTheProgramsErrorBoxCentredWithoutParent) {
    bool own_box = false;
    std::string image;
    std::string title;
    std::string text;
    Gtk::MessageType type = Gtk::MESSAGE_OTHER;
    Gtk::Window* parent = nullptr;
    Gtk::WindowPosition position = Gtk::WIN_POS_NONE;
    std::vector<std::string> buttons;
    // Records what the box shows while it is open.
    test::DialogDriver driver([&](Gtk::MessageDialog& box) {
        auto* shown = dynamic_cast<LanternoxMessageDialog*>(&box);
        own_box = shown != nullptr;
        if (shown) image = shown->image_file();
        title = box.get_title();
        text = box.property_text().get_value();
        type = box.property_message_type().get_value();
        parent = box.get_transient_for();
        position = box.property_window_position().get_value();
        buttons = test::button_labels(box);
    });
    show_cairo_missing_error();
    ASSERT_TRUE(driver.saw_dialog());
    EXPECT_TRUE(own_box);
    EXPECT_EQ(image, LanternoxMessageDialog::IMG_SAD);
    EXPECT_EQ(title, "Lanternox - Error!");
    EXPECT_NE(text.find("cairo"), std::string::npos) << text;
    EXPECT_EQ(type, Gtk::MESSAGE_ERROR);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(position, Gtk::WIN_POS_CENTER);
    // A single button answers the box.
    EXPECT_EQ(buttons.size(), 1u);
    // The box is gone once the call returns.
    EXPECT_TRUE(test::visible_message_dialogs().empty());
}

TEST_F(LanternoxApplicationTest, MissingBuilderFileFailsConstruction) {
    // The empty folder has no builder file, so creation throws Glib::FileError.
    auto empty = config_dir / "app";
    std::filesystem::create_directories(empty);
    EXPECT_THROW(LanternoxApplication::create(empty, settings), Glib::FileError);
}

}  // namespace
}  // namespace lanternox
