/*
 * Sets the APP translation domain before loading, so the file's texts are translated as they are
 * parsed.
 */
#include "lanternox/core/ui/make_builder.h"

#include <gtkmm/builder.h>

#include "lanternox/core/ui/ui_utils.h"

namespace lanternox {

Glib::RefPtr<Gtk::Builder> make_builder(const std::filesystem::path& gui_file) {
    auto builder = Gtk::Builder::create();
    builder->set_translation_domain(APP);
    builder->add_from_file(gui_file.string());
    return builder;
}

}  // namespace lanternox
