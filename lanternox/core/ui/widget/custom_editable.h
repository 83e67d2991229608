#pragma once

#include <gdk/gdk.h>
#include <glibmm/ustring.h>
#include <gtkmm/celleditable.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

namespace lanternox {

// The editor CellRendererTextView puts over a cell: a word-wrapping text view in a scrolled
// window. Return ends the edit, Escape cancels it, Shift+Return (or Ctrl/Alt+Return) inserts a
// line break, Tab ends the edit and still moves the focus.
//
// The interface comes first among the bases: glibmm must learn of it before the event box creates
// the class's GType, or GLib refuses to add it.
class CustomEditable : public Gtk::CellEditable, public Gtk::EventBox {
public:
    CustomEditable();

    // Whether the edit ended without keeping the text (GtkCellEditable's "editing-canceled").
    bool editing_canceled() const;
    void set_editing_canceled(bool canceled);

    // The whole buffer, without hidden characters.
    Glib::ustring get_text() const;
    void set_text(const Glib::ustring& text);

    Gtk::ScrolledWindow scrolled;
    Gtk::TextView editor;

protected:
    void start_editing_vfunc(GdkEvent* event) override;
    // Runs after the handlers connected to "editing-done" (the renderer's completion).
    void on_editing_done() override;
    void on_remove_widget() override;

private:
    bool on_editor_key_press(GdkEventKey* event);
};

}  // namespace lanternox
