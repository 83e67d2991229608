#pragma once

#include <exception>
#include <cstdint>
#include <functional>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class ComboBox;
class Entry;
class ListStore;
}  // namespace Gtk

namespace lanternox_files {
class Pmd2Data;
}

namespace lanternox::lists {

class ListsModule;

// Single values the game keeps inside its binaries (text speed, main menu music, spawn delays,
// belly loss, healing items, status damage delays). Every accepted keystroke is written at once
// into its binary; the page keeps no copy.
class LxListsMiscSettingsPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsMiscSettingsPage"; }
    // Loads widget/lists/misc_settings.ui; the caller owns the page.
    static LxListsMiscSettingsPage* create(ListsModule& module, const ItemData& item_data);
    LxListsMiscSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                            const ItemData& item_data);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    using Setter = void (*)(long long, std::vector<uint8_t>&, const lanternox_files::Pmd2Data&);

    void fill();
    // Parses the entry as T, writes it with `setter` into `binary` and marks the entry. Text that
    // is no whole number is ignored; one T cannot hold throws OverflowError before anything is
    // written.
    template <typename T>
    void write_whole(const Gtk::Entry& entry, BinaryName binary, Setter setter);
    void write(BinaryName binary,
               const std::function<void(std::vector<uint8_t>&, const lanternox_files::Pmd2Data&)>& change);

    void on_entry_text_speed_changed();
    void on_cb_main_menu_music_changed();
    void on_entry_normal_spawn_delay_changed();
    void on_entry_stolen_spawn_delay_changed();
    void on_entry_belly_lost_changed();
    void on_entry_belly_lost_wtw_changed();
    void on_entry_belly_lost_wtw_1000_changed();
    void on_entry_ginseng_3_chance_changed();
    void on_entry_life_seed_changed();
    void on_entry_oran_berry_changed();
    void on_entry_sitrus_berry_changed();
    void on_entry_burn_damage_delay_changed();
    void on_entry_poison_damage_delay_changed();
    void on_entry_bad_poison_damage_delay_changed();

    ListsModule& module;
    bool loading = false;
    Glib::RefPtr<Gtk::ListStore> store_main_menu_music;

    Gtk::Entry* entry_text_speed = nullptr;
    Gtk::ComboBox* cb_main_menu_music = nullptr;
    Gtk::Entry* entry_normal_spawn_delay = nullptr;
    Gtk::Entry* entry_stolen_spawn_delay = nullptr;
    Gtk::Entry* entry_belly_lost = nullptr;
    Gtk::Entry* entry_belly_lost_wtw = nullptr;
    Gtk::Entry* entry_belly_lost_wtw_1000 = nullptr;
    Gtk::Entry* entry_ginseng_3_chance = nullptr;
    Gtk::Entry* entry_life_seed = nullptr;
    Gtk::Entry* entry_oran_berry = nullptr;
    Gtk::Entry* entry_sitrus_berry = nullptr;
    Gtk::Entry* entry_burn_damage_delay = nullptr;
    Gtk::Entry* entry_poison_damage_delay = nullptr;
    Gtk::Entry* entry_bad_poison_damage_delay = nullptr;
};

}  // namespace lanternox::lists
