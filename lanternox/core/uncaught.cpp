#include "lanternox/core/uncaught.h"

#include <spdlog/spdlog.h>

#include "lanternox/core/display_error.h"
#include "lanternox/core/error_report.h"
#include "lanternox/core/logger.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;

std::string uncaught_error_message(std::exception_ptr error) {
    return _("An uncaught exception occurred! This shouldn't happen, please report it!") + "\n\n" +
           format_traceback(error, true);
}

void handle_exception(std::exception_ptr error) {
    if (!error) return;
    get_logger("system")->critical("Uncaught exception\n{}", format_traceback(error));
    try {
        // g_idle_add is safe from any thread; the box itself needs the main thread.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
                std::exception_ptr failure = *static_cast<std::exception_ptr*>(data);
                try {
                    display_error(failure, uncaught_error_message(failure),
                                  {.error_title = _("Lanternox - Uncaught error!"), .log = false});
                } catch (...) {
                    // A C callback must not let it through; the failure itself is logged already.
                    get_logger("system")->error("Could not show an uncaught error\n{}",
                                                format_traceback(std::current_exception()));
                }
                return G_SOURCE_REMOVE;
            },
            new std::exception_ptr(error), [](gpointer data) { delete static_cast<std::exception_ptr*>(data); });
    } catch (...) {
        // Nothing is left to tell the user with; the log has it.
    }
}

}  // namespace lanternox
