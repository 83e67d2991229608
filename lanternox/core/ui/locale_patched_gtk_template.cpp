/*
 * Finds a builder template under the data folder, loads it through make_builder, and supplies the
 * checks that instantiate runs before and after building a page over the template's top widget.
 */
#include "lanternox/core/ui/locale_patched_gtk_template.h"

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/make_builder.h"

namespace lanternox {

LocalePatchedGtkTemplate::LocalePatchedGtkTemplate(std::filesystem::path filename) : relative(std::move(filename)) {}

std::filesystem::path LocalePatchedGtkTemplate::path() const {
    return data_dir() / relative;
}

Glib::RefPtr<Gtk::Builder> LocalePatchedGtkTemplate::load() const {
    return make_builder(path());
}

bool LocalePatchedGtkTemplate::has_top_widget(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, GType type) {
    GObject* top = gtk_builder_get_object(builder->gobj(), id);
    // True only when the object exists and is an instance of the type or a subtype of it.
    return top != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(top, type);
}

void LocalePatchedGtkTemplate::throw_missing_top(const char* id) const {
    throw AssertionError("The template " + path().string() + " has no top widget '" + id + "' of the page's type.");
}

}  // namespace lanternox
