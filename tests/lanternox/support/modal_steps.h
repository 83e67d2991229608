#pragma once

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/ui/choose_path.h"

namespace lanternox::test {

// Answers every file chooser asked for while it lives through the given hook, then lets choosers
// show again.
class ChoosePathAnswers {
public:
    explicit ChoosePathAnswers(ChoosePathHook answer) { set_choose_path_hook(std::move(answer)); }
    ~ChoosePathAnswers() { set_choose_path_hook({}); }
    ChoosePathAnswers(const ChoosePathAnswers&) = delete;
    ChoosePathAnswers& operator=(const ChoosePathAnswers&) = delete;
};

// Answers the windows the page runs modally, one step after the other: a step waits until a
// visible window it accepts shows, then acts on it until the action says it is done. Polling
// stops after 5 s, so a window that never shows leaves steps_done() short instead of hanging.
class ModalSteps {
public:
    struct Step {
        std::function<bool(Gtk::Window&)> accepts;
        std::function<bool(Gtk::Window&)> act;  // true when done
    };

    explicit ModalSteps(std::vector<Step> steps_) : steps(std::move(steps_)) {
        poll = Glib::signal_timeout().connect(
            [this] {
                if (done == steps.size()) return false;
                for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                    if (window->get_mapped() && steps[done].accepts(*window)) {
                        if (steps[done].act(*window)) ++done;
                        break;
                    }
                }
                if (++polls < 250) return true;
                // Given up: close what still runs, so the test goes on to report the failure.
                for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                    if (auto* dialog = dynamic_cast<Gtk::Dialog*>(window); dialog && dialog->get_mapped()) {
                        dialog->response(Gtk::RESPONSE_DELETE_EVENT);
                    }
                }
                return false;
            },
            20);
    }
    ~ModalSteps() { poll.disconnect(); }
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;

    size_t steps_done() const { return done; }

private:
    std::vector<Step> steps;
    sigc::connection poll;
    size_t done = 0;
    int polls = 0;
};

inline ModalSteps::Step answer(Gtk::Dialog& dialog, int response, std::function<void()> before = {}) {
    return {[&dialog](Gtk::Window& window) { return &window == &dialog; },
            [&dialog, response, before](Gtk::Window&) {
                if (before) before();
                dialog.response(response);
                return true;
            }};
}

// The save chooser: goes to `folder`, then takes `name` there, each once the chooser shows the
// last step done (it changes folders asynchronously), then clicks its accept button until it closes.
inline ModalSteps::Step save_as(const std::filesystem::path& folder, const std::string& name) {
    return {[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
            [folder, name, asked = false](Gtk::Window& window) mutable {
                auto* chooser = GTK_FILE_CHOOSER(window.gobj());
                gchar* current = gtk_file_chooser_get_current_folder(chooser);
                const bool there = current != nullptr && std::filesystem::path(current) == folder;
                g_free(current);
                if (!there) {
                    if (!asked) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
                    asked = true;
                    return false;
                }
                gchar* chosen = gtk_file_chooser_get_filename(chooser);
                const bool named = chosen != nullptr && std::filesystem::path(chosen) == folder / name;
                g_free(chosen);
                if (!named) {
                    gtk_file_chooser_set_current_name(chooser, name.c_str());
                    return false;
                }
                GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_ACCEPT);
                // The chooser checks the folder asynchronously and may let a click pass: clicked
                // again until it closes, so this step never counts as done.
                if (accept) gtk_button_clicked(GTK_BUTTON(accept));
                return false;
            }};
}

// The open chooser: selects `file` (which the chooser does asynchronously), then accepts.
inline ModalSteps::Step open_file(const std::filesystem::path& file) {
    return {[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
            [file](Gtk::Window& window) {
                auto* chooser = GTK_FILE_CHOOSER(window.gobj());
                gchar* chosen = gtk_file_chooser_get_filename(chooser);
                const bool selected = chosen != nullptr && std::filesystem::path(chosen) == file;
                g_free(chosen);
                if (!selected) {
                    gtk_file_chooser_set_filename(chooser, file.c_str());
                    return false;
                }
                gtk_dialog_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_ACCEPT);
                return true;
            }};
}

}  // namespace lanternox::test
