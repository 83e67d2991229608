#pragma once

#include <functional>
#include <memory>

#include <glibmm/refptr.h>

namespace Gtk {
class ApplicationWindow;
class Builder;
}  // namespace Gtk

namespace lanternox {

class AbstractListener;
class EventManager;
class LanternoxSettingsStore;
class MainController;

// The steps of start-up, in the order main() and LanternoxApplication run them. Each lives in its
// own startup_*.cpp so the subsystem behind it can grow there.

// Starts the crash-report client; only called when the user allowed reports.
void init_crash_reports(LanternoxSettingsStore& settings);
// Applies the settings' choice of file-handler implementation, unless the library's override
// variable is set.
void select_implementation_type(const LanternoxSettingsStore& settings);
// Process locale and the "lanternox" text domain, from the settings' language.
void init_locale(const LanternoxSettingsStore& settings);
// Logging for every logger to the console and to lanternox.log in the shared configuration folder
// (rolled over at 100000 bytes, 5 backups): "time - logger - LEVEL - message", level from
// LANTERNOX_LOGLEVEL (CRITICAL, FATAL, ERROR, WARN, WARNING, INFO, DEBUG, NOTSET; default INFO,
// DEBUG in development builds).
void setup_logging();
// Failures that leave a signal handler or main-loop callback, or a thread, are logged as critical
// and shown in the uncaught-error box (uncaught.h). Call on the main thread.
void install_uncaught_exception_handlers();
// Whether the toolkit can draw: cairo makes an image surface and draws on it.
bool has_cairo_support();
// The error box shown when has_cairo_support() fails; runs modally.
void show_cairo_missing_error();

// Inside the application's start-up transaction.
void init_events(LanternoxSettingsStore& settings);
// Registers the Discord presence (made by `make_presence`, by default the real one) with `manager`
// when the settings enable it, and answers it. Answers null when it is disabled or could not be
// made; the latter is logged as a warning, and the program goes on without it.
std::shared_ptr<AbstractListener> init_events(const LanternoxSettingsStore& settings, EventManager& manager,
                                              const std::function<std::shared_ptr<AbstractListener>()>& make_presence = {});
void load_modules(LanternoxSettingsStore& settings);
// The one main window controller; the application keeps it for the run.
std::unique_ptr<MainController> create_main_controller(const Glib::RefPtr<Gtk::Builder>& builder,
                                                       Gtk::ApplicationWindow& main_window,
                                                       LanternoxSettingsStore& settings);

}  // namespace lanternox
