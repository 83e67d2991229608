#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Window;
}

namespace lanternox {

// Opens a web address in the user's browser; a failure is logged, not shown.
void open_in_browser(const std::string& url, Gtk::Window* parent = nullptr);

// Replaces the browser (tests record the addresses instead); an empty function restores it.
void set_browser_opener(std::function<void(const std::string& url)> opener);

}  // namespace lanternox
