#pragma once

#include <functional>

namespace lanternox {

// Builds the main window's current view anew (pages call it after they changed what they show
// from outside their own widgets, such as an import). The main window lives above the editors, so
// it installs the reloader while it exists; with none installed nothing happens.
using ViewReloader = std::function<void()>;
void set_view_reloader(ViewReloader reloader);
void reload_view();

}  // namespace lanternox
