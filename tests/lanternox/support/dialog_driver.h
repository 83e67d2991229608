#pragma once

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/main_loop_marks.h"
#include "support/screenshot.h"

namespace lanternox::test {

// gtkmm's wrappers need their type tables; the program gets them from its Gtk::Application, a test
// that builds gtkmm widgets straight away from here. Call after GTK itself was initialised.
inline void init_gtkmm() {
    Gtk::Main::init_gtkmm_internals();
}

// Every visible message box, newest last.
inline std::vector<Gtk::MessageDialog*> visible_message_dialogs() {
    std::vector<Gtk::MessageDialog*> found;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
        if (dialog != nullptr && dialog->get_mapped()) found.push_back(dialog);
    }
    return found;
}

// The labels of every button inside `widget`, in tree order.
inline std::vector<std::string> button_labels(Gtk::Widget& widget) {
    std::vector<std::string> labels;
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) labels.push_back(button->get_label());
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            for (auto& label : button_labels(*child)) labels.push_back(label);
        }
    }
    return labels;
}

inline Gtk::Button* find_button(Gtk::Widget& widget, const std::string& label) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget); button && button->get_label() == label) return button;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = find_button(*child, label)) return found;
        }
    }
    return nullptr;
}

using lxtest::iterate_until;

// Runs what the main loop has ready, then waits until the X server has handled every request made
// so far and runs what that brought in (the map, configure and focus events it caused).
inline void process_pending() {
    lxtest::drain_main_loop();
    gdk_display_sync(gdk_display_get_default());
    lxtest::drain_main_loop();
}

// Drives a modal box that the code under test runs: once a message box shows that was not on
// screen when the driver was made, `inspect` sees it (and may click in it) and the box is answered
// with `response` unless `inspect` closed it. Polling ends after 5 s, so a box that never shows
// leaves saw_dialog() false instead of hanging the test.
class DialogDriver {
public:
    using Inspect = std::function<void(Gtk::MessageDialog&)>;

    explicit DialogDriver(Inspect inspect_box, int response_id = Gtk::RESPONSE_OK)
        : inspect(std::move(inspect_box)), response(response_id) {
        auto shown = visible_message_dialogs();
        already_shown.insert(shown.begin(), shown.end());
        poll = Glib::signal_timeout().connect(
            [this] {
                Gtk::MessageDialog* fresh = nullptr;
                for (auto* dialog : visible_message_dialogs()) {
                    if (!already_shown.contains(dialog)) fresh = dialog;
                }
                if (fresh == nullptr) return ++polls < 250;  // 5 s
                Gtk::MessageDialog& dialog = *fresh;
                seen = true;
                inspect(dialog);
                if (dialog.get_mapped()) dialog.response(response);
                return false;
            },
            20);
    }
    ~DialogDriver() { poll.disconnect(); }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool saw_dialog() const { return seen; }

private:
    Inspect inspect;
    int response;
    std::set<Gtk::MessageDialog*> already_shown;
    sigc::connection poll;
    int polls = 0;
    bool seen = false;
};

}  // namespace lanternox::test
