#pragma once

#include <string>
#include <vector>

#include <glibmm/refptr.h>

namespace Gtk {
class ListStore;
}

namespace lanternox::monster {

// A list store of one text column that every entry page of a project shows in its completions
// (the item names, the monster names). Filling one with a row per item or monster is the larger
// part of building a page, so the pages share it. The texts are the key: a page asks for the store
// of the texts it computed, and gets the last store when those are unchanged, else a new one, so a
// name edited anywhere shows in the next page opened. A page may still show an earlier store; none
// changes once handed out. Main thread only.
class SharedTextStore {
public:
    SharedTextStore();
    ~SharedTextStore();
    SharedTextStore(const SharedTextStore&) = delete;
    SharedTextStore& operator=(const SharedTextStore&) = delete;

    // A store holding exactly `texts`, in order.
    Glib::RefPtr<Gtk::ListStore> get(std::vector<std::string> texts);
    // The texts of the store get() returned last.
    const std::vector<std::string>& texts() const { return current_texts; }
    // How many stores were built so far.
    int builds() const { return build_count; }

private:
    std::vector<std::string> current_texts;
    Glib::RefPtr<Gtk::ListStore> store;
    int build_count = 0;
};

}  // namespace lanternox::monster
