#pragma once

#include <string>

namespace Gtk {
class SpinButton;
}

namespace lanternox::misc_graphics {

// Makes the field read typed text leniently and hold it to its range: text that is not a whole
// number (or lies below the range) becomes the lower bound, a number above it the upper bound.
void hold_spin_button_to_range(Gtk::SpinButton& field);

// A whole number with optional surrounding spaces and sign, or nothing.
bool parse_whole_number(const std::string& text, long long& value);

}  // namespace lanternox::misc_graphics
