#pragma once

#include <exception>
#include <string>

namespace lanternox {

// What happens to a failure nobody caught: it is logged as critical ("Uncaught exception" and its
// traceback, under the logger "system") and, on the main loop, shown in the error box titled
// "Lanternox - Uncaught error!". Callable from any thread.
void handle_exception(std::exception_ptr error);

// The text of that box: a plea to report it, a blank line and a short traceback.
std::string uncaught_error_message(std::exception_ptr error);

}  // namespace lanternox
