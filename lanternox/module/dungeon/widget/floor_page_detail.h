#pragma once

// Helpers shared by the source files of the floor page; included by those files only.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtkmm/liststore.h>

namespace lanternox::dungeon::floor_detail {

// What a widget of the layout tab is, and the integer type an entry's text must fit; COIN is the
// money amount (a multiple of 5).
enum class FieldKind { COMBO, ENTRY, SCALE };
enum class FieldWidth { NONE, I8, U8, I16, U16, COIN };

inline std::string text_at(const Gtk::TreeModel::Row& row, int column) {
    Glib::ustring text;
    row.get_value(column, text);
    return text.raw();
}

inline void set_text(const Gtk::TreeModel::Row& row, int column, const std::string& text) {
    row.set_value(column, Glib::ustring(text));
}

// A weight or level text of a list row as a number; the rows hold only numbers the page checked
// or wrote, anything else counts as 0.
inline int64_t number_in(const std::string& text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "007": at least three digits, as the labels of monsters, items and music show indices.
inline std::string three_digits(long long i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%03lld", i);
    return buffer;
}

}  // namespace lanternox::dungeon::floor_detail
