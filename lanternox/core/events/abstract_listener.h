#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox/core/events/event_args.h"

namespace lanternox {

// A listener of the event bus. Every handler does nothing unless overridden. on() receives every
// event first, also those without a named handler, and by default calls the named handler of the
// event; an event whose arguments are missing fails there, and the manager logs it.
class AbstractListener {
public:
    virtual ~AbstractListener() = default;

    virtual void on_main_window_focus() {}
    virtual void on_debugger_window_focus() {}
    virtual void on_focus_lost() {}
    virtual void on_project_open(const std::shared_ptr<RomProject>& project);
    virtual void on_view_switch(AbstractModule& module, const OpenView& view,
                                const std::vector<std::string>& breadcrumbs);
    virtual void on_debugger_script_open(const std::string& script_name);

    virtual void on(std::string_view event_name, const EventArgs& args);
};

}  // namespace lanternox
