#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "lanternox/core/errors/capture_error.h"

namespace Gtk {
class Window;
}

namespace lanternox {

struct DisplayErrorOptions {
    // Nothing: "Lanternox - Error!".
    std::optional<std::string> error_title{};
    // Parent of the box; null: the main window.
    Gtk::Window* window = nullptr;
    // Writes the message and the failure to the log at level error.
    bool log = true;
    // Handed to the crash report with the message.
    ErrorContext context{};
    // False for failures the user's input caused: they are never offered for a report.
    bool should_report = true;
};

// Shows a failure to the user, in the one error box of the program: logs it, sends it to the
// crash-report service when the user allowed that and the failure may be reported, and offers
// "Error Details" (with a failure) and "Report Error" (when a report was sent). `exc_info` may be
// null for a plain message. Returns once the user closed the box. Main thread only.
void display_error(std::exception_ptr exc_info, const std::string& error_message,
                   const DisplayErrorOptions& options = {});

// Opens the window in which the user adds a comment to the sent report `event_id`, over the main
// window; does not wait for it.
void ask_user_report(const std::string& event_id);

// Replaces what ask_user_report opens (the feedback window, LxUserFeedbackWindow); nullptr restores it.
using UserReportOpener = std::function<void(const std::string& event_id, Gtk::Window* parent)>;
void set_user_report_opener(UserReportOpener opener);

// The window error boxes stand over by default: the application's main window, or null before
// there is one.
Gtk::Window* main_window_or_null();

}  // namespace lanternox
