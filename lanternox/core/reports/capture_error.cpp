/*
 * Decides which failures may be offered as crash reports, and sends a failure to the crash-report
 * client only when the user's setting allows it and a running client can capture.
 */
#include "lanternox/core/reports/capture_error.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "lanternox/core/reports/capture_error_client.h"
#include "lanternox/core/logging/crash_report_client.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {

bool should_be_reported(std::exception_ptr exc_info) {
    if (!exc_info) return true;
    // User errors are checked before rethrowing; the rethrow only serves to classify the exception
    // by its type.
    if (lanternox_files::is_user_err(exc_info)) return false;
    try {
        std::rethrow_exception(exc_info);
    } catch (const std::system_error&) {
        return false;
    } catch (const Glib::FileError&) {
        return false;
    } catch (...) {
        return true;
    }
}

std::optional<std::string> capture_error(std::exception_ptr exc_info, const ErrorContext& context) {
    try {
        LanternoxSettingsStore settings;
        if (!settings.get_allow_sentry()) return std::nullopt;
        auto client = crash_report_client();
        auto* capturing = dynamic_cast<CaptureErrorClient*>(client.get());
        if (!client->is_running() || capturing == nullptr) return std::nullopt;
        return capturing->capture(settings, exc_info, context);
    } catch (...) {
        // Any failure while reading settings or capturing is logged with its traceback and
        // swallowed, so reporting never adds a second error.
        get_logger("lanternox.core.capture_error")
            ->error("Failed capturing error\n{}", format_traceback(std::current_exception()));
        return std::nullopt;
    }
}

}  // namespace lanternox
