#include "lanternox/core/errors/uncaught.h"

#include <spdlog/spdlog.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/tasks/main_loop.h"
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
        // The box needs the main thread; this may be called from any.
        post_to_main_loop([error] {
            try {
                display_error(error, uncaught_error_message(error),
                              {.error_title = _("Lanternox - Uncaught error!"), .log = false});
            } catch (...) {
                // Not back to the exception handlers, which would post it again; the failure
                // itself is logged already.
                get_logger("system")->error("Could not show an uncaught error\n{}",
                                            format_traceback(std::current_exception()));
            }
        });
    } catch (...) {
        // Nothing is left to tell the user with; the log has it.
    }
}

}  // namespace lanternox
