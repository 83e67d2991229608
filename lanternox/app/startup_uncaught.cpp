#include <atomic>
#include <exception>
#include <thread>

#include <spdlog/spdlog.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/errors/uncaught.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

namespace {

std::thread::id main_thread;

// glibmm calls this inside its catch block when a signal handler, idle or timeout callback let a
// failure out; the main loop then goes on.
void on_callback_exception() {
    handle_exception(std::current_exception());
}

// A failure that left a thread (or main) cannot be survived: the log gets it, and on the main
// thread the user still sees it before the program ends.
[[noreturn]] void on_terminate() {
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        try {
            std::exception_ptr error = std::current_exception();
            if (error) {
                get_logger("system")->critical("Uncaught exception\n{}", format_traceback(error));
            } else {
                get_logger("system")->critical("Terminated without an exception in flight");
            }
            spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
            if (error && std::this_thread::get_id() == main_thread && gdk_display_get_default() != nullptr) {
                display_error(error, uncaught_error_message(error),
                              {.error_title = lanternox_files::_("Lanternox - Uncaught error!"), .log = false});
            }
        } catch (...) {
            // The program ends either way.
        }
    }
    std::abort();
}

}  // namespace

void install_uncaught_exception_handlers() {
    main_thread = std::this_thread::get_id();
    Glib::add_exception_handler(sigc::ptr_fun(&on_callback_exception));
    std::set_terminate(&on_terminate);
}

}  // namespace lanternox
