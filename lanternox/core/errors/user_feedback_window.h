#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/window.h>

#include <string>

namespace Gtk {
class Builder;
class Button;
class Entry;
class TextView;
}  // namespace Gtk

namespace lanternox {

// Lets the user add a name and a comment to a crash report that was sent. Modal over its parent
// and destroyed with it; the window deletes itself once closed.
class LxUserFeedbackWindow : public Gtk::Window {
public:
    static const char* class_name() { return "LxUserFeedbackWindow"; }

    // Builds the window from widget/user_feedback.ui and shows it over `parent` (may be null).
    // The window owns itself.
    static LxUserFeedbackWindow* create(const std::string& event_id, Gtk::Window* parent);

    LxUserFeedbackWindow(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, std::string event_id,
                         Gtk::Window* parent);

    const std::string& event_id() const { return report_event_id; }

    Gtk::Entry& name_entry() { return *entry_name; }
    Gtk::TextView& comments_view() { return *textview_comments; }
    Gtk::Button& send_button() { return *button_send; }
    Gtk::Button& cancel_button() { return *button_cancel; }

    // Sends the comment (refused with a message when it is blank) and closes the window.
    void on_button_send_clicked();
    void on_button_cancel_clicked();

protected:
    // Closing the window hides it like Cancel; the window then deletes itself.
    bool on_delete_event(GdkEventAny* event) override;

private:
    std::string report_event_id;
    Gtk::Button* button_send = nullptr;
    Gtk::Button* button_cancel = nullptr;
    Gtk::Entry* entry_name = nullptr;
    Gtk::TextView* textview_comments = nullptr;
};

}  // namespace lanternox
