/*
 * Runs the program-wide event bus and tracks window focus. trigger hands an event to each
 * registered listener in turn and logs any failure, so one faulty listener does not stop the rest.
 * Focus gains fire their event at once, once per transition. A loss clears its flag and schedules
 * one delayed check through the injected timer. That check fires focus_lost only if the program
 * had focus and neither window has regained it.
 */
#include "lanternox/core/events/event_manager.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include <glibmm/exception.h>
#include <glibmm/main.h>
#include <spdlog/spdlog.h>

#include "base/demangle.h"
#include "base/error.h"
#include "lanternox/core/events/abstract_listener.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/tasks/main_loop.h"

namespace lanternox {

namespace {

std::shared_ptr<spdlog::logger> event_manager_logger() {
    // The logger is fetched once and reused for every event.
    static auto log = get_logger("lanternox.core.events.event_manager");
    return log;
}

std::string listener_name(const AbstractListener& listener) {
    // This uses the dynamic type, so the log names the concrete listener class rather than
    // AbstractListener.
    return lxbase::type_name(typeid(listener));
}

}  // namespace

EventManager& EventManager::instance() {
    static EventManager manager;
    return manager;
}

// An empty timer falls back to the main-loop timeout; a caller may inject another timer in its
// place.
EventManager::EventManager(OneShotTimer one_shot) : timer(one_shot ? std::move(one_shot) : main_loop_timeout) {}

EventManager::~EventManager() {
    // A pending check captures `this`; disconnecting it keeps that check from running on a
    // destroyed manager.
    focus_check.disconnect();
}

void EventManager::trigger(std::string_view event_name, const EventArgs& args) {
    auto span = record_span("trigger-event", std::string(event_name));
    event_manager_logger()->debug("Event {} triggered.", event_name);
    // A copy: a listener may register or unregister listeners while it handles the event.
    auto receivers = listeners;
    for (const auto& listener : receivers) {
        try {
            listener->on(event_name, args);
        } catch (const lxbase::Error& error) {
            event_manager_logger()->error("Error while handling event {} with handler {}: {}\n{}", event_name,
                            listener_name(*listener), error.what(), error.backtrace());
        } catch (const std::exception& error) {
            event_manager_logger()->error("Error while handling event {} with handler {}: {}", event_name, listener_name(*listener),
                            error.what());
        } catch (const Glib::Exception& error) {
            event_manager_logger()->error("Error while handling event {} with handler {}: {}", event_name, listener_name(*listener),
                            error.what().raw());
        } catch (...) {
            event_manager_logger()->error("Error while handling event {} with handler {}: unknown error", event_name,
                            listener_name(*listener));
        }
    }
}

void EventManager::register_listener(std::shared_ptr<AbstractListener> listener) {
    // A null listener, or one already registered, is ignored; listeners are compared by pointer,
    // not by value.
    if (!listener || std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) return;
    listeners.push_back(std::move(listener));
}

void EventManager::unregister_listener(const std::shared_ptr<AbstractListener>& listener) {
    // A listener that is not registered leaves the list unchanged.
    std::erase(listeners, listener);
}

void EventManager::main_window_has_focus() {
    gained_focus(main_window_focused, EVT_MAIN_WINDOW_FOCUS);
}

void EventManager::main_window_lost_focus() {
    lost_focus(main_window_focused);
}

void EventManager::debugger_window_has_focus() {
    gained_focus(debugger_window_focused, EVT_DEBUGGER_WINDOW_FOCUS);
}

void EventManager::debugger_window_lost_focus() {
    lost_focus(debugger_window_focused);
}

void EventManager::gained_focus(bool& window_flag, std::string_view event_name) {
    // An already focused window fires no second event.
    if (window_flag) return;
    had_focus = true;
    window_flag = true;
    trigger(event_name);
}

void EventManager::lost_focus(bool& window_flag) {
    window_flag = false;
    // Losses during the wait share one check. If main loses focus at 0 ms and the debugger gains
    // it at 50 ms, the check at 1000 ms sees the debugger focused and fires nothing.
    if (check_scheduled) return;
    check_scheduled = true;
    // Focus moving from one program window to the other passes through "no window focused"; only a
    // loss that lasts is a loss of the program.
    focus_check = timer(FOCUS_LOST_CHECK_MS, [this] { check_focus(); });
}

void EventManager::check_focus() {
    // This is cleared first so a later loss can schedule a new check.
    check_scheduled = false;
    // had_focus limits focus_lost to once per focused stretch; it is set again only by the next
    // gain.
    if (had_focus && !main_window_focused && !debugger_window_focused) {
        had_focus = false;
        trigger(EVT_FOCUS_LOST);
    }
}

}  // namespace lanternox
