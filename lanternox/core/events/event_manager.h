#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>

#include "lanternox/core/events/event_args.h"

namespace lanternox {

class AbstractListener;

// The event bus of the user interface, and the tracker of which program window (the main window or
// the script debugger's) has the focus. Main thread only.
class EventManager {
public:
    // Runs `callback` once, `milliseconds` later, on the main loop; the connection cancels it.
    using OneShotTimer = std::function<sigc::connection(unsigned int milliseconds, std::function<void()> callback)>;

    // How long both windows must be without focus before the program counts as unfocused.
    static constexpr unsigned int FOCUS_LOST_CHECK_MS = 1000;

    // The manager of the program, made on first use.
    static EventManager& instance();

    // Without a timer, the focus check is a main-loop timeout.
    explicit EventManager(OneShotTimer timer = {});
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Delivers the event to every listener in registration order. A listener's failure is logged and
    // the others still get the event; nothing reaches the caller.
    void trigger(std::string_view event_name, const EventArgs& args = {});

    void register_listener(std::shared_ptr<AbstractListener> listener);  // once: a second call does nothing
    void unregister_listener(const std::shared_ptr<AbstractListener>& listener);

    void main_window_has_focus();
    void main_window_lost_focus();
    void debugger_window_has_focus();
    void debugger_window_lost_focus();

    // Whether the main window has the focus: false until it first gains it. Animated drawers redraw
    // only while it is true.
    bool get_if_main_window_has_focus() const { return main_window_focused; }

private:
    void gained_focus(bool& window_flag, std::string_view event_name);
    void lost_focus(bool& window_flag);
    void check_focus();

    OneShotTimer timer;
    std::vector<std::shared_ptr<AbstractListener>> listeners;
    bool had_focus = false;
    bool main_window_focused = false;
    bool debugger_window_focused = false;
    bool check_scheduled = false;
    sigc::connection focus_check;
};

}  // namespace lanternox
