#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <memory>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "support/scoped_env.h"

namespace lanternox::test {

// What a main window under test stands on: a private configuration folder with the first-run
// questions answered, the built-in modules, and the project components as they were, restored at
// the end. Build it after GtkTest::SetUp and add_program_icons, destroy it before GtkTest::TearDown.
class MainWindowEnvironment {
public:
    explicit MainWindowEnvironment(const std::filesystem::path& config_dir)
        : config_env("LANTERNOX_CONFIG_DIR", config_dir.c_str()) {
        Gtk::Main::init_gtkmm_internals();
        settings = std::make_unique<LanternoxSettingsStore>();
        settings->set_assistant_shown(true);
        settings->set_allow_sentry(false);
        Modules::reset();
        load_modules(*settings);
    }
    ~MainWindowEnvironment() { set_project_components(saved_components); }
    MainWindowEnvironment(const MainWindowEnvironment&) = delete;
    MainWindowEnvironment& operator=(const MainWindowEnvironment&) = delete;

    // The main window of the application's builder file, not yet shown.
    static std::unique_ptr<Gtk::ApplicationWindow> load_main_window(Glib::RefPtr<Gtk::Builder>& builder) {
        builder = make_builder(application_dir() / "lanternox.glade");
        Gtk::ApplicationWindow* made = nullptr;
        builder->get_widget("main_window", made);
        return std::unique_ptr<Gtk::ApplicationWindow>(made);
    }

    lxtest::ScopedEnv config_env;
    ProjectComponents saved_components = project_components();
    std::unique_ptr<LanternoxSettingsStore> settings;
};

}  // namespace lanternox::test
