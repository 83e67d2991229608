#include "lanternox/core/modules/abstract_controller.h"

#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/window.h>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/view_class.h"

namespace lanternox {

AbstractController::AbstractController(AbstractModule& owner, ItemData data)
    : module(owner), item_data(std::move(data)) {}

AbstractController::~AbstractController() {
    // Destructors see only this base, so the name comes from the descriptor the controller was built by.
    static auto log = get_logger("lanternox.core.abstract_controller");
    log->debug("{} controller unloaded.", built_as ? built_as->name() : std::string("AbstractController"));
}

void AbstractController::unload() {
    if (unloaded || !builder) return;
    unloaded = true;
    // The builder's own list: holding RefPtrs to the objects while deleting window wrappers would
    // unreference deleted wrappers afterwards. The builder keeps every object alive meanwhile.
    GSList* objects = gtk_builder_get_objects(builder->gobj());
    for (GSList* item = objects; item; item = item->next) {
        GObject* object = G_OBJECT(item->data);
        // Switches are left out: they go with the container that holds them.
        if (!GTK_IS_WIDGET(object) || GTK_IS_SWITCH(object)) continue;
        if (GTK_IS_WINDOW(object)) {
            // gtkmm keeps a window alive for as long as its C++ wrapper lives, and builder
            // top-levels belong to whoever holds the builder.
            delete Glib::wrap(GTK_WINDOW(object));
        } else {
            // gtkmm has no public destroy(); pages and popovers not packed anywhere need it to go away.
            gtk_widget_destroy(GTK_WIDGET(object));
        }
    }
    g_slist_free(objects);
}

Glib::RefPtr<Gtk::Builder> AbstractController::get_builder(const std::filesystem::path& code_file,
                                                           const std::string& builder_file_name) {
    return make_builder(code_file.parent_path() / builder_file_name);
}

}  // namespace lanternox
