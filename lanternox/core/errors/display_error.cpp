/*
 * Shows failures to the user in one modal error dialog. display_error logs the message, may send a
 * crash report, then builds the dialog with optional "Error Details" and "Report Error" buttons
 * and blocks until it is closed. display_failure turns an exception into readable text and uses
 * is_users_failure to decide whether it may be reported, then hands off to display_error.
 * ask_user_report opens either the feedback window or an opener installed through
 * set_user_report_opener, which is kept in a function-local static.
 */
#include "lanternox/core/errors/display_error.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <spdlog/spdlog.h>

#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/errors/user_feedback_window.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;

namespace {

// Built on first use; an empty function means ask_user_report falls back to the feedback window.
UserReportOpener& user_report_opener() {
    static UserReportOpener opener;
    return opener;
}

// GTK resolves relative paths (and file choosers start) from the working directory; one that was
// deleted under the program makes them fail.
void leave_vanished_working_dir() {
    // The error_code overloads keep a deleted directory from throwing; the chdir runs only when
    // the path cannot be read or no longer exists.
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    if (!error && std::filesystem::exists(current, error)) return;
    // A failed chdir is only logged, and the error dialog is still shown.
    if (::chdir(Glib::get_home_dir().c_str()) != 0) {
        get_logger("lanternox.core.display_error")->warn("Could not change to the home directory");
    }
}

}  // namespace

Gtk::Window* main_window_or_null() {
    // The application's one application window is the main window; dialogs are plain windows.
    auto application = Glib::RefPtr<Gtk::Application>::cast_dynamic(Gio::Application::get_default());
    // There is no default application, or it is not a Gtk::Application, so there is no main
    // window.
    if (!application) return nullptr;
    for (Gtk::Window* window : application->get_windows()) {
        if (dynamic_cast<Gtk::ApplicationWindow*>(window) != nullptr) return window;
    }
    return nullptr;
}

void display_error(std::exception_ptr exc_info, const std::string& error_message, const DisplayErrorOptions& options) {
    std::string title = options.error_title.value_or(_("Lanternox - Error!"));
    // This runs before the dialog is built, so the dialog and anything opened from it start in a
    // directory that exists.
    leave_vanished_working_dir();
    // An explicit parent wins; otherwise the main window, which may be null, leaving the dialog
    // without a parent.
    Gtk::Window* parent = options.window != nullptr ? options.window : main_window_or_null();
    if (options.log) {
        auto logger = get_logger("lanternox.core.display_error");
        if (exc_info) {
            logger->error("{}\n{}", error_message, format_traceback(exc_info));
        } else {
            logger->error("{}", error_message);
        }
    }

    std::optional<std::string> event_id;
    // Both the caller and should_be_reported must agree. The context is copied so the caller's
    // options stay untouched, and its "message" entry is overwritten with error_message.
    if (options.should_report && should_be_reported(exc_info)) {
        ErrorContext context = options.context;
        context.insert_or_assign("message", error_message);
        event_id = capture_error(exc_info, context);
    }

    LanternoxMessageDialog dialog(parent, Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
                                  error_message, {.title = title});
    // A plain message with no exception and no report gives an ordinary OK dialog without the
    // button row.
    if (event_id || exc_info) {
        auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        if (exc_info) {
            auto* details = Gtk::manage(new Gtk::Button(_("Error Details")));
            // The lambda holds its own exception_ptr, so the exception outlives this call for as
            // long as the button exists.
            details->signal_clicked().connect([exc_info] { show_error_web(exc_info); });
            buttons->pack_start(*details, false, false, 0);
        }
        if (event_id) {
            auto* report = Gtk::manage(new Gtk::Button(_("Report Error")));
            // The id is captured by value because event_id is a local that is gone once the dialog
            // closes.
            report->signal_clicked().connect([id = *event_id] { ask_user_report(id); });
            buttons->pack_start(*report, false, false, 0);
        }
        buttons->set_halign(Gtk::ALIGN_START);
        dialog.get_message_area()->pack_end(*buttons, false, false, 10);
        // Managed widgets start hidden; without this the row would not appear.
        buttons->show_all();
        dialog.set_position(Gtk::WIN_POS_CENTER);
        dialog.get_content_area()->set_spacing(0);
    }
    // Blocks in a nested loop until the user closes the dialog, which is destroyed when this
    // function returns.
    dialog.run();
}

bool is_users_failure(std::exception_ptr error) {
    if (!error) return false;
    // A failure not meant for reports counts as the user's. Otherwise only FormatError does, and
    // every other type is the program's fault.
    if (!should_be_reported(error)) return true;
    try {
        std::rethrow_exception(error);
    } catch (const lanternox_files::FormatError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void display_failure(std::exception_ptr error, const std::string& title, const std::string& text,
                     Gtk::Window* window) {
    // The reason as the user reads it: the standard library's "filesystem error: " says nothing
    // the path and the system's reason after it do not.
    auto without = [](const std::string& what, const std::string& prefix) {
        // A starts-with test: "filesystem error: cannot open: No such file" becomes "cannot open:
        // No such file".
        return what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what;
    };
    std::string reason;
    try {
        // With a null error nothing is thrown, reason stays empty and the message is `text` alone.
        if (error) std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& e) {
        reason = without(e.what(), "filesystem error: ");
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = _("Unknown error");
    }
    std::string message = text;
    // The reason goes on its own line after the text, for example "Import failed\nPermission
    // denied". It is left out when it equals the text, and stands alone when the text is empty.
    if (!reason.empty() && reason != text) message += (message.empty() ? "" : "\n") + reason;
    display_error(error, message, {.error_title = title, .window = window, .should_report = !is_users_failure(error)});
}

void ask_user_report(const std::string& event_id) {
    const UserReportOpener& opener = user_report_opener();
    // An empty std::function tests false here.
    if (opener) {
        opener(event_id, main_window_or_null());
    } else {
        LxUserFeedbackWindow::create(event_id, main_window_or_null());
    }
}

void set_user_report_opener(UserReportOpener opener) {
    // Assigning an empty function restores the default window.
    user_report_opener() = std::move(opener);
}

}  // namespace lanternox
