#pragma once

#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/value.h>

namespace Gdk {
class Pixbuf;
}
namespace Gtk {
class ListStore;
class TreeIter;
}

namespace lanternox::lists {

// Values of one list store row, column 0 first.
Glib::ValueBase int_value(int number);
Glib::ValueBase text_value(const std::string& text);
Glib::ValueBase bool_value(bool flag);
Glib::ValueBase pixbuf_value(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);
// A text column without text (NULL): a cell attribute bound to it stays unset.
Glib::ValueBase null_text_value();

// Appends a row with all its values at once: the store reports one finished row, where appending
// and then setting column by column would report a change per column.
// A row's text (empty for none) and number columns.
std::string text_at(const Gtk::TreeIter& iter, int column);
int int_at(const Gtk::TreeIter& iter, int column);

void append_values(const Glib::RefPtr<Gtk::ListStore>& store, const std::vector<Glib::ValueBase>& values);

}  // namespace lanternox::lists
