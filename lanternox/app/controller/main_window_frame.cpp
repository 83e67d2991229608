/*
 * Keeps the main window's title, header bar placement, stored geometry and focus reports in step
 * with the window. The constructor takes the header bar from the window's title bar and reads the
 * client-side-decoration setting once. The title methods then write to the header bar only while
 * it is still the window's title bar. configure_csd moves the header bar into main_box when
 * decorations are off, and after that the header bar no longer carries the title. Configure events
 * restart a one-shot timer that writes position, maximized state and size to the settings store;
 * disconnect, which the destructor also runs, drops that timer and the signal connections.
 */
#include "lanternox/app/controller/main_window_frame.h"

#include <spdlog/spdlog.h>

#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/ui_utils.h"

namespace lanternox {

namespace {

std::shared_ptr<spdlog::logger> frame_logger() {
    // The static local means the logger is looked up only on the first call.
    static auto log = get_logger("lanternox.controller.main_controller");
    return log;
}

}  // namespace

MainWindowFrame::MainWindowFrame(const Glib::RefPtr<Gtk::Builder>& builder_, Gtk::ApplicationWindow& window_,
                                 LanternoxSettingsStore& settings_)
    : builder(builder_),
      window(window_),
      settings(settings_),
      header_bar(dynamic_cast<Gtk::HeaderBar*>(window_.get_titlebar())),
      csd_enabled(settings_.csd_enabled()) {}

MainWindowFrame::~MainWindowFrame() {
    disconnect();
}

void MainWindowFrame::disconnect() {
    // The pending timer's lambda captures this, so it must be disconnected before the frame is
    // destroyed.
    resize_timeout.disconnect();
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
}

void MainWindowFrame::connect_handlers() {
    // Passing false connects the handler to run before GTK's default handler.
    connections.push_back(window.signal_configure_event().connect(
        sigc::mem_fun(*this, &MainWindowFrame::on_main_window_configure_event), false));
    connections.push_back(
        window.signal_window_state_event().connect(sigc::mem_fun(*this, &MainWindowFrame::on_main_window_state_event)));
}

// --- Title --------------------------------------------------------------------------------------

bool MainWindowFrame::header_bar_shows_title() const {
    // After configure_csd has moved the header bar into the box, get_titlebar no longer returns
    // it, so this is false.
    return csd_enabled && header_bar && window.get_titlebar() == header_bar;
}

void MainWindowFrame::set_title(const std::string& rom_name, bool is_modified) {
    // For example, rom_name "Foo" with is_modified true gives "*Foo (Lanternox)".
    title = (is_modified ? "*" : "") + rom_name + " (Lanternox)";
    if (header_bar_shows_title()) header_bar->set_title(title);
    // Window lists and task bars show the window's own title.
    window.set_title(title);
}

void MainWindowFrame::reset_title() {
    if (header_bar) header_bar->set_subtitle("");
    title.clear();
    // This checks only csd_enabled, not whether the header bar is still the title bar.
    if (header_bar && csd_enabled) header_bar->set_title("Lanternox");
    window.set_title("Lanternox");
}

void MainWindowFrame::set_breadcrumbs(const std::vector<std::string>& labels_root_last) {
    if (!header_bar_shows_title()) return;
    std::string subtitle;
    // The labels are stored root last, so they are walked in reverse. For example, {"Map",
    // "Dungeons", "ROM"} becomes "ROM > Dungeons > Map".
    for (auto it = labels_root_last.rbegin(); it != labels_root_last.rend(); ++it) {
        subtitle += (subtitle.empty() ? "" : " > ") + *it;
    }
    header_bar->set_subtitle(subtitle);
}

void MainWindowFrame::configure_csd() {
    if (header_bar == nullptr) return;
#ifdef __APPLE__
    // The part before the colon places all these buttons at the start of the bar and none at the
    // end.
    if (csd_enabled) header_bar->set_decoration_layout("close,minimize,maximize,menu:");
#endif
    if (csd_enabled) return;
    // The header bar becomes the first row of the window's box; the window manager draws the frame.
    header_bar->reference();
    gtk_window_set_titlebar(GTK_WINDOW(window.gobj()), nullptr);
    auto& box = builder_require<Gtk::Box>(builder, "main_box");
    box.pack_start(*header_bar, false, false);
    box.reorder_child(*header_bar, 0);
    header_bar->unreference();
    // The window manager's frame already shows the close button and the title.
    header_bar->set_show_close_button(false);
    header_bar->set_title("");
}

// --- Geometry and focus -------------------------------------------------------------------------

void MainWindowFrame::restore_geometry() {
    if (auto size = settings.get_window_size()) window.resize(size->first, size->second);
    if (auto position = settings.get_window_position()) window.move(position->first, position->second);
    if (settings.get_window_maximized()) window.maximize();
}

bool MainWindowFrame::on_main_window_configure_event(GdkEventConfigure*) {
    // Each configure event restarts the delay. For example, a drag that sends events every 16 ms
    // leads to one store, save_delay_ms after the last event.
    resize_timeout.disconnect();
    resize_timeout = Glib::signal_timeout().connect(
        [this] {
            // Returning false removes the timeout source, so the stale handle is cleared.
            resize_timeout = {};
            save_geometry();
            return false;
        },
        save_delay_ms);
    // Returning false lets GTK's own configure handling continue.
    return false;
}

void MainWindowFrame::stop_geometry_timer() {
    resize_timeout.disconnect();
}

void MainWindowFrame::save_geometry() {
    try {
        int x = 0, y = 0;
        window.get_position(x, y);
        settings.set_window_position({x, y});
        const bool maximized = window.is_maximized();
        settings.set_window_maximized(maximized);
        // The size is stored only while the window is not maximized, so restore_geometry resizes
        // to the unmaximized size before maximizing.
        if (!maximized) {
            int width = 0, height = 0;
            window.get_size(width, height);
            settings.set_window_size({width, height});
        }
    } catch (const std::exception& error) {
        // Errors from the settings store are logged here and not passed on, because this code runs
        // inside a timer callback.
        frame_logger()->warn("Could not store the window geometry: {}", error.what());
    }
}

bool MainWindowFrame::on_main_window_state_event(GdkEventWindowState* event) {
    // Only changes of the focused bit matter; other state changes, such as maximizing, are
    // ignored.
    if (event->changed_mask & GDK_WINDOW_STATE_FOCUSED) {
        if (event->new_window_state & GDK_WINDOW_STATE_FOCUSED) {
            EventManager::instance().main_window_has_focus();
        } else {
            EventManager::instance().main_window_lost_focus();
        }
    }
    return false;
}

}  // namespace lanternox
