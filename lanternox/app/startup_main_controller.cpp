/*
 * Makes the main window controller from the loaded builder, the main window and the settings. The
 * caller owns the returned controller.
 */
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"

namespace lanternox {

std::unique_ptr<MainController> create_main_controller(const Glib::RefPtr<Gtk::Builder>& builder,
                                                       Gtk::ApplicationWindow& main_window,
                                                       LanternoxSettingsStore& settings) {
    return std::make_unique<MainController>(builder, main_window, settings);
}

}  // namespace lanternox
