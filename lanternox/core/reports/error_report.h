#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace lanternox {

// The failure as people read it: the type and message of the failure, the stack recorded where it
// was thrown (for our own errors; other failures carry none), and then each failure it was raised
// from, after "Caused by:". Empty for no failure. `brief` keeps a message box readable: the first
// few frames of each stack, by function only; logs and report files get everything.
std::string format_traceback(std::exception_ptr exc_info, bool brief = false);

// The readable type name of a failure ("lanternox_files::UserValueError", "std::out_of_range").
std::string exception_type_name(std::exception_ptr exc_info);

// "Lanternox <version> Error Report", a blank line and the traceback.
std::string error_report_text(std::exception_ptr exc_info);

// Writes error_report_text to a new temporary ".txt" file that stays after the program ends (so
// the viewer it was handed to can still read it) and returns its path.
std::filesystem::path write_error_report(std::exception_ptr exc_info);

// Writes the report and opens it with the desktop's viewer of the file's address, without a
// shell. When that fails, says so in a message box ("Trying to display the error failed. Wow!").
void show_error_web(std::exception_ptr exc_info);

}  // namespace lanternox
