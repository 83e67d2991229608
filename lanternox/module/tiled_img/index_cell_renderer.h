#pragma once

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <gdkmm/rectangle.h>
#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

namespace lanternox::tiled_img {

// The icon-view cell of the chunk and tile pickers: a square of cell_size() pixels showing the
// item chosen by one integer property (bind it to the model's index column). The derived renderer
// names the property and paints the item; it initialises Glib::ObjectBase with its own type name.
class IndexCellRenderer : public Gtk::CellRenderer {
public:
    static constexpr int MAX_INDEX = 999999;

    // Width and height of a cell.
    virtual int cell_size() const = 0;
    // Draws one cell as the icon view would, with its top-left corner at the area's (tests and
    // benchmarks draw off screen with it).
    void render_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area, bool selected);

protected:
    // `property_name` is the integer property, 0 to MAX_INDEX; GLib refuses other values with a
    // warning and keeps the old one.
    IndexCellRenderer(const char* property_name, const char* blurb);

    Glib::PropertyProxy<int> property_index() { return {this, property_name}; }
    int index() const { return index_property.get_value(); }

    // Paints the cell of `index()` with the context's origin at the cell's top-left corner; the
    // context is restored afterwards.
    virtual void paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area,
                            bool selected) = 0;
    // The part of the view's area the cell is drawn in: all of it unless overridden.
    virtual Gdk::Rectangle paint_area(Gtk::Widget& widget, Gtk::CellRendererState flags,
                                      const Gdk::Rectangle& cell_area);
    // The blue tint of a selected cell over the rectangle (0, 0)-(width, height).
    static void paint_selection_tint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);

    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum_width, int& natural_width) const override;
    void get_preferred_height_vfunc(Gtk::Widget& widget, int& minimum_height, int& natural_height) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    // An integer property with a range, which Glib::Property cannot declare.
    class IndexProperty : public Glib::PropertyBase {
    public:
        IndexProperty(Glib::Object& object, const char* name, const char* blurb);
        int get_value() const;
    };

    const char* property_name;
    IndexProperty index_property;
};

}  // namespace lanternox::tiled_img
