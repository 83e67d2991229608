#include "lanternox/controller/settings_controller.h"

namespace lanternox {

// The dialog joins the main builder file here.
SettingsController::SettingsController(Gtk::Window&, const Glib::RefPtr<Gtk::Builder>&, LanternoxSettingsStore&) {}
SettingsController::~SettingsController() = default;
void SettingsController::run() {}

}  // namespace lanternox
