#pragma once

#include <glibmm/property.h>
#include <glibmm/ustring.h>
#include <gtkmm/cellrenderertext.h>

namespace lanternox {

class CustomEditable;

// A text cell renderer whose editor is a multi-line text view (CustomEditable). Set `editable`,
// bind `text` (and `full-text` when the shown text is shortened) and connect to `edited`, which
// carries the row path and the new text.
class CellRendererTextView : public Gtk::CellRendererText {
public:
    CellRendererTextView();

    // The text to edit when it differs from the shown `text`; empty: edit `text`.
    Glib::PropertyProxy<Glib::ustring> property_full_text() { return full_text.get_proxy(); }

protected:
    Gtk::CellEditable* start_editing_vfunc(GdkEvent* event, Gtk::Widget& widget, const Glib::ustring& path,
                                           const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                                           Gtk::CellRendererState flags) override;

private:
    void on_editor_done(CustomEditable& editable, Gtk::Widget& tree_view, const Glib::ustring& path);

    Glib::Property<Glib::ustring> full_text;
};

}  // namespace lanternox
