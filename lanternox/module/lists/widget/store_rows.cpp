/*
 * Wraps ints, text, flags and pixbufs as typed GLib values for list store rows, reads text and int
 * columns back, and appends a row with all its values in one call.
 */
#include "lanternox/module/lists/widget/store_rows.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/ustring.h>
#include <gtkmm/liststore.h>

namespace lanternox::lists {

// Each value is initialized with its GType before it is set, so the store receives a value of the
// column's type.
Glib::ValueBase int_value(int number) {
    Glib::Value<int> value;
    value.init(Glib::Value<int>::value_type());
    value.set(number);
    return value;
}

Glib::ValueBase text_value(const std::string& text) {
    Glib::Value<Glib::ustring> value;
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(text);
    return value;
}

Glib::ValueBase bool_value(bool flag) {
    Glib::Value<bool> value;
    value.init(Glib::Value<bool>::value_type());
    value.set(flag);
    return value;
}

Glib::ValueBase pixbuf_value(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
    Glib::Value<Glib::RefPtr<Gdk::Pixbuf>> value;
    value.init(Glib::Value<Glib::RefPtr<Gdk::Pixbuf>>::value_type());
    value.set(pixbuf);
    return value;
}

std::string text_at(const Gtk::TreeIter& iter, int column) {
    Glib::ustring text;
    iter->get_value(column, text);
    return text.raw();
}

int int_at(const Gtk::TreeIter& iter, int column) {
    int value = 0;
    iter->get_value(column, value);
    return value;
}

// Initialized as a string but never set, so it holds NULL rather than empty text.
Glib::ValueBase null_text_value() {
    Glib::ValueBase value;
    value.init(G_TYPE_STRING);
    return value;
}

// Column i gets values[i]. The GValue structs are copied bitwise, so `values` must outlive the
// call; GTK copies them into the store. Position -1 appends at the end.
void append_values(const Glib::RefPtr<Gtk::ListStore>& store, const std::vector<Glib::ValueBase>& values) {
    std::vector<int> columns;
    std::vector<GValue> gvalues;
    for (size_t i = 0; i < values.size(); ++i) {
        columns.push_back(static_cast<int>(i));
        gvalues.push_back(*values[i].gobj());
    }
    GtkTreeIter iter;
    gtk_list_store_insert_with_valuesv(store->gobj(), &iter, -1, columns.data(), gvalues.data(),
                                       static_cast<int>(values.size()));
}

}  // namespace lanternox::lists
