#pragma once

#include <filesystem>

#include <glibmm/refptr.h>

namespace Gtk {
class Builder;
}

namespace lanternox {

// A builder loaded from `gui_file` (a .glade or .ui file), its translatable texts looked up in the
// "lanternox" domain by GTK itself: on Linux GTK follows the process locale and the catalogues
// that init_locale bound, so the file needs no rewriting before it is loaded.
// Throws Glib::Error (file or markup) when the file does not load.
Glib::RefPtr<Gtk::Builder> make_builder(const std::filesystem::path& gui_file);

}  // namespace lanternox
