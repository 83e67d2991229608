/*
 * Builds the whole application in its constructor: the icon search path, the main window from
 * lanternox.glade, the stylesheet, the event listeners, the modules and last the main window
 * controller. Each step is timed as a span inside the "__start" transaction. Activation only
 * registers the already built window with the application and presents it. The order matters,
 * because the controller needs the builder and window that load_builder() sets. load_builder() and
 * load_css() throw lanternox_files::Error on a missing or wrong file, which ends construction.
 */
#include "lanternox/app/lanternox_application.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/read_file.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/errors.h"
#include "ssb_debugger/paths.h"

namespace lanternox {

// The constructor is protected, so objects are only made through this factory and held by a
// RefPtr.
Glib::RefPtr<LanternoxApplication> LanternoxApplication::create(const std::filesystem::path& path,
                                                                std::shared_ptr<LanternoxSettingsStore> settings) {
    return Glib::RefPtr<LanternoxApplication>(new LanternoxApplication(path, std::move(settings)));
}

LanternoxApplication::LanternoxApplication(const std::filesystem::path& path_,
                                           std::shared_ptr<LanternoxSettingsStore> settings_)
    : Gtk::Application(APPLICATION_ID), path(path_), settings(std::move(settings_)) {
    // The transaction lives until the constructor returns, so every span below is recorded inside
    // it.
    auto transaction = record_transaction("__start");
    {
        auto span = record_span("sys", "load-theme");
        load_theme();
    }
    {
        auto span = record_span("sys", "load-builder");
        load_builder();
    }
    {
        auto span = record_span("sys", "load-css");
        load_css();
    }
    {
        auto span = record_span("sys", "init-events");
        init_events(*settings);
    }
    {
        auto span = record_span("sys", "load-modules");
        load_modules(*settings);
    }
    {
        auto span = record_span("sys", "load-main-controller");
        // The controller takes the builder and window made above, so this step has to come last.
        main_controller = create_main_controller(builder, *main_window, *settings);
    }
}

LanternoxApplication::~LanternoxApplication() = default;

std::filesystem::path LanternoxApplication::icons() {
    return data_dir() / "icons";
}

std::vector<std::filesystem::path> LanternoxApplication::icon_search_folders() {
    std::vector<std::filesystem::path> folders;
    // icons() is itself data_dir() / "icons", so the first two entries are the same folder;
    // load_theme() skips the repeat.
    for (const auto& folder : {icons(), data_dir() / "icons", ssb_debugger::get_debugger_data_dir() / "icons"}) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(folder, error);
        // A folder that cannot be made absolute is kept as given rather than dropped.
        folders.push_back(error ? folder : absolute);
    }
    return folders;
}

void LanternoxApplication::load_theme() {
    // On Linux the desktop's theme stays; only our icons join the search path.
    auto theme = Gtk::IconTheme::get_default();
    for (const auto& folder : icon_search_folders()) {
        // The search path is read again on each pass, so a folder appended in an earlier pass
        // counts as present and the duplicate from icons() is not appended twice.
        auto paths = theme->get_search_path();
        if (std::find(paths.begin(), paths.end(), folder.string()) == paths.end()) {
            theme->append_search_path(folder.string());
        }
    }
    theme->rescan_if_needed();
}

void LanternoxApplication::load_builder() {
    builder = make_builder(path / "lanternox.glade");
    auto* window = builder_get_assert<Gtk::ApplicationWindow>(builder, "main_window");
    if (window == nullptr) {
        // Without a main window nothing else can be built, so construction stops here.
        throw lanternox_files::Error("lanternox.glade has no application window 'main_window'.");
    }
    main_window.reset(window);
    // GLib warns when the name is set twice (a second application object, as in tests).
    if (Glib::get_application_name() != "Lanternox") Glib::set_application_name("Lanternox");
}

void LanternoxApplication::load_css() {
    std::string css;
    try {
        css = lxbase::read_text_file(path / "lanternox.css");
    } catch (const std::filesystem::filesystem_error& error) {
        throw lanternox_files::Error("Could not read " + (path / "lanternox.css").string() + ": " +
                                     error.code().message() + ".");
    }
    css_provider = Gtk::CssProvider::create();
    css_provider->load_from_data(css);
    // Without a default screen the stylesheet is still loaded, but it is applied nowhere.
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, css_provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

void LanternoxApplication::on_activate() {
    // The window already exists from construction; activation adds it to the application, which
    // then runs for as long as the window is open.
    add_window(*main_window);
    main_window->set_icon_name("lanternox");
    main_window->present();
}

}  // namespace lanternox
