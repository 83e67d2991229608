/*
 * Builds the translated range message for a rejected number and schedules the error box for it on
 * the main loop, without logging or a report offer.
 */
#include "lanternox/core/errors/catch_overflow.h"

#include <fmt/format.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;

namespace {

std::string range_message(long long min, long long max) {
    static constexpr const char* TEXT =
        "The value you entered is invalid.\n\nValid values must be in the range [{},{}].";
    try {
        // If the translation's placeholders don't fit two arguments, fmt throws format_error and
        // the untranslated text is used instead.
        return fmt::format(fmt::runtime(_(TEXT)), min, max);
    } catch (const fmt::format_error&) {
        // A translation whose placeholders do not match must not hide the message.
        return fmt::format(fmt::runtime(TEXT), min, max);
    }
}

}  // namespace

void show_overflow_error(std::exception_ptr error, long long min, long long max) {
    std::string message = range_message(min, max);
    // The message is built now and captured by value; the box appears only after the current
    // handler has returned to the main loop.
    post_to_main_loop([error, message] {
        display_error(error, message,
                      {.error_title = _("Lanternox - Value out of range"), .log = false, .should_report = false});
    });
}

}  // namespace lanternox
