/*
 * Base for square icon-view cells whose content is chosen by one integer GObject property. Size
 * requests answer cell_size() on both axes. Each render call first narrows the area through
 * paint_area. It then moves the origin to that area's corner and lets the derived class paint.
 */
#include "lanternox/module/tiled_img/index_cell_renderer.h"

#include <glib-object.h>
#include <glibmm/value.h>

namespace lanternox::tiled_img {

IndexCellRenderer::IndexCellRenderer(const char* property_name_, const char* blurb)
    : Gtk::CellRenderer(), property_name(property_name_), index_property(*this, property_name_, blurb) {}

IndexCellRenderer::IndexProperty::IndexProperty(Glib::Object& object, const char* name, const char* blurb)
    : Glib::PropertyBase(object, G_TYPE_INT) {
    // The value starts at 0, the same default the param spec declares.
    static_cast<Glib::Value<int>&>(value_).set(0);
    // The spec is installed on the GObject class. Later instances of the same type find it by name
    // and install nothing.
    if (!lookup_property(name)) {
        install_property(g_param_spec_int(name, name, blurb, 0, MAX_INDEX, 0, G_PARAM_READWRITE));
    }
}

int IndexCellRenderer::IndexProperty::get_value() const {
    return static_cast<const Glib::Value<int>&>(value_).get();
}

void IndexCellRenderer::get_preferred_width_vfunc(Gtk::Widget&, int& minimum_width, int& natural_width) const {
    // Minimum and natural sizes are the same, so the view neither shrinks nor stretches a cell;
    // the height request below matches.
    minimum_width = natural_width = cell_size();
}

void IndexCellRenderer::get_preferred_height_vfunc(Gtk::Widget&, int& minimum_height, int& natural_height) const {
    minimum_height = natural_height = cell_size();
}

Gdk::Rectangle IndexCellRenderer::paint_area(Gtk::Widget&, Gtk::CellRendererState, const Gdk::Rectangle& cell_area) {
    return cell_area;
}

void IndexCellRenderer::paint_selection_tint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
    // Paints 30% opaque blue over whatever the cell has already painted.
    cr->set_source_rgba(0, 0, 1, 0.3);
    cr->rectangle(0, 0, width, height);
    cr->fill();
}

void IndexCellRenderer::render_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area,
                                    bool selected) {
    // save and restore keep the translation from carrying over to the next cell drawn with the
    // same context.
    cr->save();
    cr->translate(cell_area.get_x(), cell_area.get_y());
    paint_cell(cr, cell_area, selected);
    cr->restore();
}

void IndexCellRenderer::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                     const Gdk::Rectangle&, const Gdk::Rectangle& cell_area,
                                     Gtk::CellRendererState flags) {
    // The background area is ignored, and only the selected bit of the flags is passed on.
    render_cell(cr, paint_area(widget, flags, cell_area), (flags & Gtk::CELL_RENDERER_SELECTED) != 0);
}

}  // namespace lanternox::tiled_img
