#pragma once

#include <filesystem>

namespace ssb_debugger {

// The folder holding the window's layout file debugger.glade (top-level window "main_window").
// An installed program keeps it in "ssb_debugger" beside its executable; a build run from the
// source tree uses this library's source folder.
std::filesystem::path get_debugger_package_dir();

// The debugger's data folder; its "icons" sub-folder belongs on the icon search path.
std::filesystem::path get_debugger_data_dir();

}  // namespace ssb_debugger
