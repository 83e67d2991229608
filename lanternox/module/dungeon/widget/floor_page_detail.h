#pragma once

// Helpers shared by the source files of the floor page; included by those files only.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/liststore.h>

namespace lanternox::dungeon::floor_detail {

// What a widget of the layout tab is, and the integer type an entry's text must fit; COIN is the
// money amount (a multiple of 5).
enum class FieldKind { COMBO, ENTRY, SCALE };
enum class FieldWidth { NONE, I8, U8, I16, U16, COIN };

template <typename T>
T& widget(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& id) {
    T* found = nullptr;
    builder->get_widget(id, found);
    if (!found) throw std::logic_error("The floor template has no widget " + id + ".");
    return *found;
}

inline Glib::RefPtr<Gtk::ListStore> list_store(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& id) {
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(builder->get_object(id));
    if (!store) throw std::logic_error("The floor template has no list store " + id + ".");
    return store;
}

template <typename T>
T* cell(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& id) {
    auto* found = dynamic_cast<T*>(builder->get_object(id).get());
    if (!found) throw std::logic_error("The floor template has no cell " + id + ".");
    return found;
}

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
