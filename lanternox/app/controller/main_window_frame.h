#pragma once

#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <sigc++/connection.h>

namespace Gtk {
class ApplicationWindow;
class Builder;
class HeaderBar;
}  // namespace Gtk

namespace lanternox {

class LanternoxSettingsStore;

// The frame of the main window: its title and header bar (drawn by the window itself or, without
// client-side decorations, as the first row of its box), its stored geometry, and the focus it
// reports to the event manager.
//
// Main thread only.
class MainWindowFrame {
public:
    // How long the window must stay unmoved and unresized before its geometry is stored.
    static constexpr unsigned int GEOMETRY_SAVE_DELAY_MS = 1000;

    // `builder` is the main builder and `window` its main_window; both and the store must outlive
    // the frame.
    MainWindowFrame(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window,
                    LanternoxSettingsStore& settings);
    ~MainWindowFrame();
    MainWindowFrame(const MainWindowFrame&) = delete;
    MainWindowFrame& operator=(const MainWindowFrame&) = delete;

    // Construction steps, in the order the main window runs them.
    void connect_handlers();
    void restore_geometry();
    void configure_csd();

    // "name (Lanternox)", with "*" before it while the project has unsaved changes.
    void set_title(const std::string& rom_name, bool is_modified);
    // The title of a window that shows no project.
    void reset_title();
    // The path of the shown view's tree entry, root first, as the header bar's subtitle.
    void set_breadcrumbs(const std::vector<std::string>& labels_root_last);
    const std::string& title_text() const { return title; }

    bool on_main_window_configure_event(GdkEventConfigure* event);
    bool on_main_window_state_event(GdkEventWindowState* event);
    // Drops a geometry store that is still waiting (the window closed).
    void stop_geometry_timer();
    void disconnect();

    unsigned int geometry_save_delay_ms() const { return save_delay_ms; }
    // Tests shorten the delay.
    void set_geometry_save_delay_ms(unsigned int delay_ms) { save_delay_ms = delay_ms; }

private:
    void save_geometry();
    // Whether the header bar is the window's title bar and carries the title.
    bool header_bar_shows_title() const;

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow& window;
    LanternoxSettingsStore& settings;
    Gtk::HeaderBar* header_bar = nullptr;
    bool csd_enabled = true;
    std::string title;
    unsigned int save_delay_ms = GEOMETRY_SAVE_DELAY_MS;
    sigc::connection resize_timeout;
    std::vector<sigc::connection> connections;
};

}  // namespace lanternox
