#pragma once

#include <exception>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"

namespace Gtk {
class Builder;
class ListStore;
class TreeIter;
}  // namespace Gtk

namespace lanternox::lists {

class ListsModule;

// The two music tables of overlay 10: the dungeon music list the floors refer to by index, and
// the random music lists the game picks a track from. Every choice writes both tables whole.
class LxListsDungeonMusicPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsDungeonMusicPage"; }
    // Loads widget/lists/dungeon_music.ui; the caller owns the page. Throws when a random list
    // names a track the track table does not have.
    static LxListsDungeonMusicPage* create(ListsModule& module, const ItemData& item_data);
    LxListsDungeonMusicPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                            const ItemData& item_data);

    // The label of an entry of the dungeon music list at `index`, with `track_count` tracks
    // whose names are in `names`.
    static std::string entry_label(const lanternox_files::DungeonMusicEntry& entry, size_t index,
                                   const std::map<uint16_t, std::string>& names, size_t track_count);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    // The id, label and random flag of a choice, copied out of the choice store at once, so the
    // deferred handler does not depend on the renderer's row.
    struct Choice {
        int id = 0;
        std::string label;
        bool is_random = false;
    };

    void fill();
    std::string track_label(uint16_t track) const;
    void on_cr_tracks_track_changed(const std::string& path, const Choice& choice);
    void on_cr_random_track_changed(int k, const std::string& path, const Choice& choice);
    void write();

    ListsModule& module;
    bool loading = false;
    std::vector<lanternox_files::DungeonMusicEntry> music_list;
    std::vector<lanternox_files::RandomMusicList> random_lists;
    std::map<uint16_t, std::string> track_names;

    Glib::RefPtr<Gtk::ListStore> store_track_name;
    Glib::RefPtr<Gtk::ListStore> store_track_name_single;
    Glib::RefPtr<Gtk::ListStore> store_tracks;
    Glib::RefPtr<Gtk::ListStore> store_random_tracks;
};

}  // namespace lanternox::lists
