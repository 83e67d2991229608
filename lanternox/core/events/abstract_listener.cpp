/*
 * Gives the base listener its empty default handlers and its dispatcher. The dispatcher maps an
 * event name to the matching named handler and checks that the event carries the argument that
 * handler needs.
 */
#include "lanternox/core/events/abstract_listener.h"

#include <stdexcept>

#include "lanternox/core/events/event_names.h"

namespace lanternox {

void AbstractListener::on_project_open(const std::shared_ptr<RomProject>&) {}

void AbstractListener::on_view_switch(AbstractModule&, const OpenView&, const std::vector<std::string>&) {}

void AbstractListener::on_debugger_script_open(const std::string&) {}

// Names with no branch here, such as debugger_selected_string_changed, are ignored unless a
// subclass overrides on().
void AbstractListener::on(std::string_view event_name, const EventArgs& args) {
    if (event_name == EVT_MAIN_WINDOW_FOCUS) {
        on_main_window_focus();
    } else if (event_name == EVT_DEBUGGER_WINDOW_FOCUS) {
        on_debugger_window_focus();
    } else if (event_name == EVT_FOCUS_LOST) {
        on_focus_lost();
    } else if (event_name == EVT_PROJECT_OPEN) {
        // A missing argument throws to the caller of on(); EventManager::trigger catches and logs
        // it.
        if (!args.project) throw std::invalid_argument("The event project_open carries no project.");
        on_project_open(args.project);
    } else if (event_name == EVT_VIEW_SWITCH) {
        if (!args.module) throw std::invalid_argument("The event view_switch carries no module.");
        on_view_switch(*args.module, args.view, args.breadcrumbs);
    } else if (event_name == EVT_DEBUGGER_SCRIPT_OPEN) {
        if (args.args.empty()) throw std::invalid_argument("The event debugger_script_open carries no script name.");
        // Only the first positional argument is used; any further ones are ignored.
        on_debugger_script_open(args.args.front());
    }
}

}  // namespace lanternox
