/*
 * Two start-up checks that run before the application object exists. The first lets the settings
 * choose the file-handler implementation. The second tests whether cairo can draw, and the error
 * box is shown when it cannot.
 */
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/main.h>

#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/app/startup.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/implementation.h"

namespace lanternox {

void select_implementation_type(const LanternoxSettingsStore& settings) {
    // An override already in force wins, and then the settings are not read at all.
    if (lanternox_files::is_implementation_type_overridden()) return;
    lanternox_files::change_implementation_type(settings.get_implementation_type());
}

bool has_cairo_support() {
    try {
        // A 1×1 surface with one filled rectangle is enough to exercise drawing; any exception at
        // all, not only cairo's, counts as no support.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
        auto context = Cairo::Context::create(surface);
        context->rectangle(0, 0, 1, 1);
        context->fill();
        return true;
    } catch (...) {
        return false;
    }
}

void show_cairo_missing_error() {
    // Runs before the application object, which is what otherwise sets up gtkmm's wrappers.
    Gtk::Main::init_gtkmm_internals();
    LanternoxMessageDialog dialog(
        nullptr, Gtk::DialogFlags(0), Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
        lanternox_files::_(
            "The GTK bindings lack cairo support, which Lanternox needs to draw. Lanternox cannot start."),
        {.title = lanternox_files::_("Lanternox - Error!")});
    dialog.set_position(Gtk::WIN_POS_CENTER);
    // run() blocks until the user closes the box; what happens afterwards is up to the caller.
    dialog.run();
}

}  // namespace lanternox
