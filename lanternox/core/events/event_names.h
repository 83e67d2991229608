#pragma once

#include <string_view>

namespace lanternox {

// The events of the program; the arguments each one carries are in EventArgs.
inline constexpr std::string_view EVT_MAIN_WINDOW_FOCUS = "main_window_focus";
inline constexpr std::string_view EVT_DEBUGGER_WINDOW_FOCUS = "debugger_window_focus";
inline constexpr std::string_view EVT_FOCUS_LOST = "focus_lost";
inline constexpr std::string_view EVT_PROJECT_OPEN = "project_open";                  // project
inline constexpr std::string_view EVT_VIEW_SWITCH = "view_switch";                    // module, view, breadcrumbs
inline constexpr std::string_view EVT_DEBUGGER_SCRIPT_OPEN = "debugger_script_open";  // args: script name
inline constexpr std::string_view EVT_DEBUGGER_SELECTED_STRING_CHANGED =
    "debugger_selected_string_changed";  // args: the selected text

}  // namespace lanternox
