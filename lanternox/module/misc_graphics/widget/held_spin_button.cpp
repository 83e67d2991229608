#include "lanternox/module/misc_graphics/widget/held_spin_button.h"

#include <gtkmm/spinbutton.h>

#include <cctype>
#include <charconv>

namespace lanternox::misc_graphics {

bool parse_whole_number(const std::string& text, long long& value) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (begin < end && text[begin] == '+') ++begin;
    if (begin == end) return false;
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    return error == std::errc() && stop == text.data() + end;
}

void hold_spin_button_to_range(Gtk::SpinButton& field) {
    field.signal_input().connect(
        [&field](double* new_value) -> int {
            double low = 0, high = 0;
            field.get_range(low, high);
            long long typed = 0;
            const std::string text = field.get_text();
            if (!parse_whole_number(text, typed)) {
                // A number too large for the parser still starts with digits: it is above the range.
                const bool huge = !text.empty() && text.find_first_not_of("0123456789 +") == std::string::npos &&
                                  text.find_first_of("0123456789") != std::string::npos;
                *new_value = huge ? high : low;
                return 1;
            }
            *new_value = typed < low ? low : typed > high ? high : static_cast<double>(typed);
            return 1;
        },
        // After the class handler, whose "not handled" would otherwise be the signal's answer.
        true);
}

}  // namespace lanternox::misc_graphics
