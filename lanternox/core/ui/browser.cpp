/*
 * Opens a web address through a replaceable opener function or, when none is installed, through
 * GTK's default handler; set_browser_opener swaps that one process-wide function.
 */
#include "lanternox/core/ui/browser.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"

namespace lanternox {

namespace {

// A function-local static, so the opener exists before its first use whatever the order of static
// initialisation.
std::function<void(const std::string&)>& opener() {
    static std::function<void(const std::string&)> instance;
    return instance;
}

}  // namespace

void open_in_browser(const std::string& url, Gtk::Window* parent) {
    if (opener()) {
        opener()(url);
        return;
    }
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(parent ? parent->gobj() : nullptr, url.c_str(), GDK_CURRENT_TIME, &error)) {
        get_logger("lanternox.controller.browser")
            ->warn("Could not open {} in the browser: {}", url, error ? error->message : "unknown error");
        if (error) g_error_free(error);
    }
}

void set_browser_opener(std::function<void(const std::string&)> new_opener) {
    opener() = std::move(new_opener);
}

}  // namespace lanternox
