/*
 * Starts the program. It reads the settings and sets up crash reporting, the implementation type,
 * the locale, GTK, logging and exception handlers, in that order. It then checks for cairo support
 * and hands the application to the task delegator's main loop.
 */
#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/tasks/async_task_delegator.h"
#include "lanternox/app/lanternox_application.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"

int main(int argc, char** argv) {
    using namespace lanternox;
    try {
        auto settings = std::make_shared<LanternoxSettingsStore>();
        // Crash reports first, so that failures of everything after them can be reported.
        if (settings->get_allow_sentry()) init_crash_reports(*settings);
        select_implementation_type(*settings);
        init_locale(*settings);
        // Without a display nothing can be shown, so the message goes to stderr and the program
        // exits with code 1.
        if (!gtk_init_check(&argc, &argv)) {
            std::fprintf(stderr, "Lanternox could not open a display.\n");
            return 1;
        }
        setup_logging();
        install_uncaught_exception_handlers();
        if (!has_cairo_support()) {
            show_cairo_missing_error();
            return 1;
        }
        auto application = LanternoxApplication::create(application_dir(), settings);
        AsyncTaskDelegator::run_main(*application.get(), argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Lanternox could not start: %s\n", error.what());
        return 1;
    }
}
