/*
 * Shows the framework page: a thumbnail and two buttons open the tutorial and readme addresses in
 * the browser, and hovering the thumbnail switches the mouse cursor. The enter and leave handlers
 * only schedule the cursor change in an idle callback. The latest request replaces any earlier
 * one, and the destructor cancels whatever is still pending so the callback never runs on a
 * destroyed page.
 */
#include "lanternox/module/patch/widget/quelt_page.h"

#include <gdkmm/cursor.h>
#include <gdkmm/display.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/patch/module.h"

namespace lanternox::patch {

LxPatchQueltPage* LxPatchQueltPage::create(PatchModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/patch/quelt.ui");
    return page_template.instantiate<LxPatchQueltPage>(module, item_data);
}

LxPatchQueltPage::LxPatchQueltPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule&,
                                   const ItemData&)
    : Gtk::Box(cobject) {
    thumbnail = builder_get_assert<Gtk::Button>(builder, "thumbnail_button");
    thumbnail_picture = builder_get_assert<Gtk::Image>(builder, "thumbnail_image");
    btn_c_readme = builder_get_assert<Gtk::Button>(builder, "btn_c_readme");
    btn_rust_readme = builder_get_assert<Gtk::Button>(builder, "btn_rust_readme");
    // The thumbnail picture is loaded from the application's data directory, not from the
    // template.
    thumbnail_picture->set((data_dir() / "images" / "thumb_quelt.png").string());

    // The top-level window is looked up at click time, since the page may be placed into a window
    // only after construction.
    auto parent = [this] { return dynamic_cast<Gtk::Window*>(get_toplevel()); };
    // The false argument connects these before the default handler; both handlers return false, so
    // the button still handles the crossing events itself.
    thumbnail->signal_enter_notify_event().connect(sigc::mem_fun(*this, &LxPatchQueltPage::on_thumbnail_enter), false);
    thumbnail->signal_leave_notify_event().connect(sigc::mem_fun(*this, &LxPatchQueltPage::on_thumbnail_leave), false);
    thumbnail->signal_clicked().connect([parent] { open_in_browser(QUELT_TUTORIAL_URL, parent()); });
    btn_c_readme->signal_clicked().connect([parent] { open_in_browser(QUELT_README_URL, parent()); });
    btn_rust_readme->signal_clicked().connect([parent] { open_in_browser(QUELT_RUST_README_URL, parent()); });
}

LxPatchQueltPage::~LxPatchQueltPage() {
    pending_cursor.disconnect();
}

bool LxPatchQueltPage::on_thumbnail_enter(GdkEventCrossing*) {
    set_cursor_later("pointer");
    return false;
}

bool LxPatchQueltPage::on_thumbnail_leave(GdkEventCrossing*) {
    set_cursor_later("default");
    return false;
}

void LxPatchQueltPage::set_cursor_later(const char* cursor_name) {
    // Dropping the earlier idle callback lets only the last crossing set the cursor: a quick enter
    // then leave ends on the default cursor.
    pending_cursor.disconnect();
    // cursor_name is captured as a bare pointer; both callers pass string literals, which outlive
    // the callback.
    pending_cursor = Glib::signal_idle().connect([this, cursor_name] {
        Glib::RefPtr<Gdk::Window> window = thumbnail->get_window();
        Gtk::Window* main = main_window_or_null();
        // The main window's display is preferred, and the default display is used when there is no
        // main window.
        Glib::RefPtr<Gdk::Display> display = main ? main->get_display() : Gdk::Display::get_default();
        if (window && display) window->set_cursor(Gdk::Cursor::create(display, cursor_name));
        // Returning false removes the idle source, so the callback runs once.
        return false;
    });
}

}  // namespace lanternox::patch
