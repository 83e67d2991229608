#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lanternox/core/modules/view_class.h"

namespace lanternox {

class AbstractModule;
class RomProject;

// The arguments of an event; each event fills the fields it carries and leaves the others empty.
struct EventArgs {
    // By position: the script name (debugger_script_open), the selected text
    // (debugger_selected_string_changed).
    std::vector<std::string> args{};
    // project_open: the project that was just loaded.
    std::shared_ptr<RomProject> project{};
    // view_switch: the module that owns the view, the view shown (page or controller), and the shown
    // labels from the selected entry up to the root, the selected entry first.
    AbstractModule* module = nullptr;
    OpenView view{};
    std::vector<std::string> breadcrumbs{};
};

}  // namespace lanternox
