#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "lanternox/core/reports/capture_error.h"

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

// Whether a failed action is the user's doing rather than a fault of the program: a value or file
// the user gave (the user-error mark), a file the user chose that does not decode
// (lxbase::FormatError), or the operating system refusing (a failed write into a read-only
// folder, a missing file: std::system_error and Glib::FileError).
bool is_users_failure(std::exception_ptr error);

// Shows the failure of a user's action (an import, an export, a typed value) in the error box
// titled `title`. The message is the failure's own reason, after `text` when one is given. A
// failure of the user's is never offered for a report; any other is, as a fault of the program.
// Call it from the catch block of the action. Main thread only.
void display_failure(std::exception_ptr error, const std::string& title, const std::string& text = {},
                     Gtk::Window* window = nullptr);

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
