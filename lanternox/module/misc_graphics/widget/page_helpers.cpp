/*
 * Small helpers shared by the miscellaneous graphics pages: finding a page's window, painting a
 * Cairo surface with nearest-neighbour filtering, enlarging an image by pixel repetition, and
 * passing an import failure to display_failure. None keeps state. display_import_failure reads the
 * exception being handled, so it only works when called inside a catch block.
 */
#include "lanternox/module/misc_graphics/widget/page_helpers.h"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox_files/core/errors.h"

namespace lanternox::misc_graphics {

Gtk::Window* page_window(Gtk::Widget& page) {
    // get_toplevel gives the topmost ancestor, or the widget itself; the cast yields null when
    // that is not a window, as for a page not yet packed into one.
    return dynamic_cast<Gtk::Window*>(page.get_toplevel());
}

void paint_surface_nearest(const Cairo::RefPtr<Cairo::Context>& context,
                           const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
    if (!surface) return;
    context->set_source(surface, 0, 0);
    // The filter belongs to the source pattern, so it can only be set after set_source has
    // installed that pattern.
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
}

lximage::Image zoomed_rgba(const lximage::Image& image, int zoom) {
    const lximage::Image rgba = image.to_rgba();
    auto out = lximage::Image::new_rgba(rgba.width() * zoom, rgba.height() * zoom);
    for (int y = 0; y < out.height(); ++y) {
        // Each output pixel reads source pixel (x / zoom, y / zoom): with zoom 4, output columns 0
        // to 3 all read source column 0.
        for (int x = 0; x < out.width(); ++x) out.set_rgba(x, y, rgba.get_rgba(x / zoom, y / zoom));
    }
    return out;
}

void display_import_failure(const std::string& title, const std::string& text) {
    std::exception_ptr error = std::current_exception();
    try {
        std::rethrow_exception(error);
    } catch (const lanternox_files::NotIndexedImageError&) {
        error = lanternox_files::mark_as_user_err(error);
    } catch (...) {
    }
    display_failure(error, title, text);
}

}  // namespace lanternox::misc_graphics
