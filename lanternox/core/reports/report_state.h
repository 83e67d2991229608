#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/reports/debugging_info.h"

namespace lanternox {

// Width and height of a window; both nothing while the window is not open.
struct ReportWindowSize {
    std::optional<int> width{};
    std::optional<int> height{};
};

struct ReportFocusedScript {
    std::string name;     // file name of the focused script editor
    std::string content;  // the whole text of its source view
};

struct ReportDebuggerState {
    ReportWindowSize window{};
    // Names of the scripts open in the debugger; nothing while it is closed.
    std::optional<std::vector<std::string>> open_scripts{};
    std::optional<ReportFocusedScript> focused_script{};
};

// What a crash report tells about the editor: the main window, its open ROM and view, and the
// script debugger.
struct ReportState {
    ReportWindowSize window{};
    // The ROM's header name and its static game data in text form; nothing without a project.
    std::optional<std::string> rom_filename{};
    std::optional<std::string> rom_edition{};
    // Class names of the module and the view of the entry requested last: while a view loads, or
    // after its load failed, the view named is that one, not the one still on screen.
    std::string module;
    std::string view;
    // Asks the module what it can tell about the view on screen; absent while none is. May throw;
    // the report then carries the failure's text instead.
    std::function<std::optional<DebuggingInfo>()> collect_debugging_info{};
    ReportDebuggerState ssb_debugger{};
};

// Gives the state at the moment of a report. Throws when the state cannot be collected (for
// example before any view was loaded); the report then goes without it.
using ReportStateProvider = std::function<ReportState()>;

// The main window registers its provider once it exists (nullptr removes it). Main thread only.
void set_report_state_provider(ReportStateProvider provider);
const ReportStateProvider& report_state_provider();

}  // namespace lanternox
