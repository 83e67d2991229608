#pragma once

namespace lanternox {

// The wiki that holds the program's help pages (without a slash at the end). Pages of the main
// window and of editors alike lie below it.
inline constexpr const char* HELP_BASE_URL = "https://lanternox.example.org/wiki";

}  // namespace lanternox
