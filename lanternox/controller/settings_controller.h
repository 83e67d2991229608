#pragma once

#include <glibmm/refptr.h>

namespace Gtk {
class Builder;
class Window;
}  // namespace Gtk

namespace lanternox {

class LanternoxSettingsStore;

// The settings dialog of the main builder file.
class SettingsController {
public:
    SettingsController(Gtk::Window& parent_window, const Glib::RefPtr<Gtk::Builder>& builder,
                       LanternoxSettingsStore& settings);
    ~SettingsController();
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    void run();
};

}  // namespace lanternox
