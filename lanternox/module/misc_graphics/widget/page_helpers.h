#pragma once

#include <string>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>

#include "image/image.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox::misc_graphics {

// Pieces the miscellaneous graphics pages share.

// The window the page sits in, or null while it has none.
Gtk::Window* page_window(Gtk::Widget& page);

// Paints the surface unscaled at the top left, nearest-neighbour filtered; nothing without one.
void paint_surface_nearest(const Cairo::RefPtr<Cairo::Context>& context,
                           const Cairo::RefPtr<Cairo::ImageSurface>& surface);

// The image enlarged `zoom` times (each pixel repeated), in RGBA.
lximage::Image zoomed_rgba(const lximage::Image& image, int zoom);

// Shows the failure being handled (call it from a catch block) through display_failure, titled
// `title`. A direct-colour image where an indexed one is needed is the user's choice of file, like
// every other wrong file, and is never offered for a report.
void display_import_failure(const std::string& title, const std::string& text = {});

}  // namespace lanternox::misc_graphics
