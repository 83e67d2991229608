#include "lanternox/core/settings_store.h"
#include "lanternox/core/startup.h"

namespace lanternox {

// The main window's controller is created here.
void create_main_controller(const Glib::RefPtr<Gtk::Builder>&, Gtk::ApplicationWindow&, LanternoxSettingsStore&) {}

}  // namespace lanternox
