/*
 * Edits the dungeon music list and the random music lists of overlay 10. create checks that every
 * track in the random lists exists, and only then builds the page. fill() copies both tables from
 * the module into members, then builds the choice stores and one row per table entry. A handler
 * connected to each combo renderer copies the chosen id, label and random flag, then runs
 * deferred. The deferred handler updates the row label and the in-memory table, then calls
 * write(), which hands both tables to the module whole.
 */
#include "lanternox/module/lists/widget/dungeon_music_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/liststore.h>

#include <exception>
#include <stdexcept>
#include <tuple>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::DungeonMusicEntry;
using lanternox_files::RandomMusicList;

namespace {

// Columns of the stores, as the template declares them.
constexpr int COL_CHOICE_ID = 0;
constexpr int COL_CHOICE_LABEL = 1;
constexpr int COL_CHOICE_RANDOM = 2;
constexpr int COL_INDEX = 0;
constexpr int COL_TRACK_LABEL = 1;  // the label of a music list row; track k of a random list is column k

// The game picks among at most this many random lists.
constexpr int RANDOM_CHOICES = 30;
// An entry holding this id gets its own label and is never looked up by name. It is also the first
// choice of the music list.
constexpr uint16_t INVALID_TRACK = 999;

}  // namespace

LxListsDungeonMusicPage* LxListsDungeonMusicPage::create(ListsModule& module, const ItemData& item_data) {
    // A random list naming a missing track stops the page before any widget is made.
    const auto data = module.get_project().load_rom_data();
    const auto tracks = data->script_data.bgms_by_id();
    for (const RandomMusicList& list : module.get_dungeon_music_lists().second) {
        for (uint16_t track : list) {
            if (!tracks.contains(track)) {
                throw std::out_of_range("A random music list names the track " + std::to_string(track) +
                                        ", which the track table does not have.");
            }
        }
    }
    static const LocalePatchedGtkTemplate page_template("widget/lists/dungeon_music.ui");
    return built_or_thrown(page_template.instantiate<LxListsDungeonMusicPage>(module, item_data));
}

LxListsDungeonMusicPage::LxListsDungeonMusicPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                 ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // A failure is kept in construction_error instead of leaving the constructor.
    try {
        store_track_name = builder_get_assert<Gtk::ListStore>(builder, "store_track_name");
        store_track_name_single = builder_get_assert<Gtk::ListStore>(builder, "store_track_name_single");
        store_tracks = builder_get_assert<Gtk::ListStore>(builder, "store_tracks");
        store_random_tracks = builder_get_assert<Gtk::ListStore>(builder, "store_random_tracks");

        // fill() runs before any renderer is connected.
        fill();

        // The chosen row belongs to the choice store; its values are copied before the call is
        // deferred, and the deferred call is dropped with the page.
        auto connect = [&](const char* renderer_id, bool has_random_flag, auto handler) {
            auto* renderer = builder_require<Gtk::CellRendererCombo>(builder, renderer_id).get();
            auto deferred = glib_async(*this, handler);
            renderer->signal_changed().connect(
                [deferred, has_random_flag](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
                    Choice choice;
                    chosen->get_value(COL_CHOICE_ID, choice.id);
                    Glib::ustring label;
                    chosen->get_value(COL_CHOICE_LABEL, label);
                    choice.label = label.raw();
                    // For renderers without the flag, is_random keeps its default of false.
                    if (has_random_flag) chosen->get_value(COL_CHOICE_RANDOM, choice.is_random);
                    deferred(path.raw(), choice);
                });
        };
        // Only the music list's choices carry a random flag.
        connect("cr_tracks_track", true,
                [this](const std::string& path, const Choice& choice) { on_cr_tracks_track_changed(path, choice); });
        // Renderers cr_random_track1 to cr_random_track4 edit track k of a list. Each lambda
        // captures its own k.
        for (int k = 1; k <= 4; ++k) {
            const std::string id = "cr_random_track" + std::to_string(k);
            connect(id.c_str(), false, [this, k](const std::string& path, const Choice& choice) {
                on_cr_random_track_changed(k, path, choice);
            });
        }
    } catch (...) {
        construction_error = std::current_exception();
    }
}

// The cases are checked in order: a random reference, the invalid id, then a lookup. Example:
// entry {track 5, not random} with 40 tracks and a name for 5 gives that name plus the suffix of
// 5.
std::string LxListsDungeonMusicPage::entry_label(const DungeonMusicEntry& entry, size_t index,
                                                 const std::map<uint16_t, std::string>& names, size_t track_count) {
    if (entry.is_random_ref) return _("Random ") + std::to_string(entry.track_or_ref);
    if (entry.track_or_ref == INVALID_TRACK) return _("Invalid? (#999)");
    const auto name = names.find(entry.track_or_ref);
    // This case puts the row index in the suffix, not the track. Example: row 7 naming track 500
    // out of 300 gives "INVALID!!!" with the suffix of 7.
    if (entry.track_or_ref >= track_count || name == names.end()) {
        return _("INVALID!!!") + number_label_suffix(static_cast<long long>(index));
    }
    return name->second + number_label_suffix(entry.track_or_ref);
}

// Labels for the random lists. create() checks the same condition before the page is built.
std::string LxListsDungeonMusicPage::track_label(uint16_t track) const {
    const auto name = track_names.find(track);
    if (name == track_names.end()) {
        throw std::out_of_range("A random music list names the track " + std::to_string(track) +
                                ", which the track table does not have.");
    }
    return name->second + number_label_suffix(track);
}

void LxListsDungeonMusicPage::fill() {
    // Done clears loading when fill() returns or throws.
    loading = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading};

    // These are copies; the handlers change them, and write() sends them back to the module.
    std::tie(music_list, random_lists) = module.get_dungeon_music_lists();
    const auto data = module.get_project().load_rom_data();
    // track_names is a std::map, so the track choices appear in id order.
    for (const auto& [id, bgm] : data->script_data.bgms_by_id()) track_names[id] = bgm.name;

    // Whole rows at once: the stores' row-changed signals must not see half-filled rows.
    append_values(store_track_name, {int_value(INVALID_TRACK), text_value(_("Invalid? (#999)")), bool_value(false)});
    for (const auto& [id, name] : track_names) {
        const std::string label = name + number_label_suffix(id);
        append_values(store_track_name, {int_value(id), text_value(label), bool_value(false)});
        append_values(store_track_name_single, {int_value(id), text_value(label)});
    }
    // Random choice n has id n and the random flag set. The flag, not the id, tells it apart from
    // track n.
    for (int n = 0; n < RANDOM_CHOICES; ++n) {
        append_values(store_track_name, {int_value(n), text_value(_("Random ") + std::to_string(n)), bool_value(true)});
    }

    // Column 0 is the row's position as text; the handlers parse it back to index the table.
    for (size_t i = 0; i < music_list.size(); ++i) {
        append_values(store_tracks,
                      {text_value(std::to_string(i)), text_value(entry_label(music_list[i], i, track_names,
                                                                              data->script_data.bgms_by_id().size()))});
    }
    // Every random list is read at positions 0 to 3, one label per column 1 to 4.
    for (size_t i = 0; i < random_lists.size(); ++i) {
        const RandomMusicList& tracks = random_lists[i];
        append_values(store_random_tracks, {text_value(std::to_string(i)), text_value(track_label(tracks[0])),
                                            text_value(track_label(tracks[1])), text_value(track_label(tracks[2])),
                                            text_value(track_label(tracks[3]))});
    }
}

void LxListsDungeonMusicPage::on_cr_tracks_track_changed(const std::string& path, const Choice& choice) {
    if (loading) return;
    Gtk::TreeModel::iterator iter = store_tracks->get_iter(path);
    if (!iter) return;
    Glib::ustring index_text;
    iter->get_value(COL_INDEX, index_text);
    // The position text written by fill() gives the index into music_list.
    const size_t index = std::stoul(index_text.raw());
    if (index >= music_list.size()) return;
    iter->set_value(COL_TRACK_LABEL, Glib::ustring(choice.label));
    // choice.is_random decides whether the id is stored as a track or as a random list reference.
    music_list[index] = DungeonMusicEntry(std::nullopt, static_cast<uint16_t>(choice.id), choice.is_random);
    write();
}

void LxListsDungeonMusicPage::on_cr_random_track_changed(int k, const std::string& path, const Choice& choice) {
    if (loading) return;
    Gtk::TreeModel::iterator iter = store_random_tracks->get_iter(path);
    if (!iter) return;
    Glib::ustring index_text;
    iter->get_value(COL_INDEX, index_text);
    const size_t index = std::stoul(index_text.raw());
    if (index >= random_lists.size()) return;
    // Store column k holds track k, and the list position is k - 1. Example: k = 2 sets column 2
    // and random_lists[index][1].
    iter->set_value(k, Glib::ustring(choice.label));
    random_lists[index][k - 1] = static_cast<uint16_t>(choice.id);
    write();
}

void LxListsDungeonMusicPage::write() {
    // Both tables are sent on every edit, even though one choice changes only one of them.
    module.set_dungeon_music(music_list, random_lists);
}

}  // namespace lanternox::lists
