#pragma once

#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/value.h>

namespace Gtk {
class ListStore;
}

namespace lanternox::lists {

// Values of one list store row, column 0 first.
Glib::ValueBase int_value(int number);
Glib::ValueBase text_value(const std::string& text);
Glib::ValueBase bool_value(bool flag);

// Appends a row with all its values at once: the store reports one finished row, where appending
// and then setting column by column would report a change per column.
void append_values(const Glib::RefPtr<Gtk::ListStore>& store, const std::vector<Glib::ValueBase>& values);

}  // namespace lanternox::lists
