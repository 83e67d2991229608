/*
 * Lets the user attach a name and a comment to an already sent report. create instantiates the
 * window from a template, shows it and arranges for it to free itself. Send, Cancel and closing
 * the window all end in hide(). That hide schedules the delete on the main loop, so the window
 * owns itself from creation to that point.
 */
#include "lanternox/core/errors/user_feedback_window.h"

#include <glibmm/main.h>
#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/reports/sentry.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;

namespace {

const LocalePatchedGtkTemplate& window_template() {
    // The template is loaded once and shared by every window created later.
    static const LocalePatchedGtkTemplate file("widget/user_feedback.ui");
    return file;
}

// Unicode blanks too: a comment of only non-breaking spaces is still empty.
std::string stripped(const Glib::ustring& text) {
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && g_unichar_isspace(*begin)) ++begin;
    while (end != begin && g_unichar_isspace(*std::prev(end))) --end;
    return Glib::ustring(begin, end).raw();
}

}  // namespace

LxUserFeedbackWindow* LxUserFeedbackWindow::create(const std::string& event_id, Gtk::Window* parent) {
    auto* window = window_template().instantiate<LxUserFeedbackWindow>(event_id, parent);
    // Every close path goes through hide(), so this is the only place the window is freed.
    // Deleting it inside the handler would free the object whose signal is still emitting.
    window->signal_hide().connect([window] {
        // Deleted once the handlers of this hide have returned.
        post_to_main_loop([window] { delete window; });
    });
    window->present();
    return window;
}

LxUserFeedbackWindow::LxUserFeedbackWindow(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                           std::string event_id, Gtk::Window* parent)
    : Gtk::Window(cobject), report_event_id(std::move(event_id)) {
    // The widgets are looked up by their ids in the template; the accessors dereference these
    // pointers.
    button_send = builder_get_assert<Gtk::Button>(builder, "button_send");
    button_cancel = builder_get_assert<Gtk::Button>(builder, "button_cancel");
    entry_name = builder_get_assert<Gtk::Entry>(builder, "entry_name");
    textview_comments = builder_get_assert<Gtk::TextView>(builder, "textview_comments");
    // With a null parent the window stands alone and is not tied to another window's lifetime.
    if (parent != nullptr) {
        set_transient_for(*parent);
        set_attached_to(*parent);
    }
    property_destroy_with_parent() = true;
    set_modal(true);
    set_title(_("Report Error"));
    button_send->signal_clicked().connect(sigc::mem_fun(*this, &LxUserFeedbackWindow::on_button_send_clicked));
    button_cancel->signal_clicked().connect(sigc::mem_fun(*this, &LxUserFeedbackWindow::on_button_cancel_clicked));
}

void LxUserFeedbackWindow::on_button_send_clicked() {
    std::string name = stripped(entry_name->get_text());
    // A blank name is sent as "Anonymous"; only the comment is required.
    if (name.empty()) name = "Anonymous";
    std::string comments = stripped(textview_comments->get_buffer()->get_text());
    // A blank comment sends nothing; the window stays open for the user to type one or cancel.
    if (comments.empty()) {
        LanternoxMessageDialog message(
            this, Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
            _("Please include a comment in your report. You don't need to submit empty reports, we receive all errors "
              "automatically. Your comments help us to understand the issue, but they are not required. If you don't "
              "want to submit comments, hit Cancel."),
            {.title = _("Report Error")});
        message.run();
        return;
    }
    // Only the name and the comment come from the user; the email is a fixed constant.
    sentry::capture_user_feedback(
        {.event_id = report_event_id, .email = sentry::FEEDBACK_EMAIL, .name = name, .comments = comments});
    hide();
}

void LxUserFeedbackWindow::on_button_cancel_clicked() {
    hide();
}

bool LxUserFeedbackWindow::on_delete_event(GdkEventAny*) {
    hide();
    // Returning true stops the default destroy. The hide above triggers the deferred delete
    // instead, so the object is freed exactly once.
    return true;
}

}  // namespace lanternox
