/*
 * Hands out one-column text stores for the entry page completions, building a new store only when
 * the requested texts differ from those of the last one.
 */
#include "lanternox/module/monster/widget/shared_text_store.h"

#include <gtkmm/liststore.h>

#include <utility>

namespace lanternox::monster {

SharedTextStore::SharedTextStore() = default;
SharedTextStore::~SharedTextStore() = default;

Glib::RefPtr<Gtk::ListStore> SharedTextStore::get(std::vector<std::string> texts) {
    // The whole vector is compared, so one changed name anywhere gives a fresh store and counts as
    // a build.
    if (store && texts == current_texts) return store;
    // Filled before anything shows it: no view handles the rows one by one.
    Gtk::TreeModelColumn<Glib::ustring> text_column;
    Gtk::TreeModelColumnRecord columns;
    columns.add(text_column);
    auto filled = Gtk::ListStore::create(columns);
    for (const std::string& text : texts) (*filled->append()).set_value(text_column, Glib::ustring(text));
    store = std::move(filled);
    current_texts = std::move(texts);
    ++build_count;
    return store;
}

}  // namespace lanternox::monster
