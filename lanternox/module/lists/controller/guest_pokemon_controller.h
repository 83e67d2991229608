#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>

#include "lanternox/module/lists/controller/list_base_controller.h"
#include "lanternox_files/hardcoded/guest_pokemon.h"

namespace Gtk {
class ListStore;
class Widget;
}  // namespace Gtk

namespace lanternox_files {
class Md;
class Pmd2Data;
class WazaP;
}  // namespace lanternox_files

namespace lanternox::lists {

// The "Guest Pokémon" page: the monsters that join the team for a dungeon (tab 1) and, per dungeon,
// which of them join and four flags (tab 0). Both tables live in ARM9 and are editable only with the
// patch EditGuestPokemon; without it the page shows its not-available panel. Guests can be added up
// to the table's room and removed; removing one fixes every dungeon's reference to the guests
// behind it. Every accepted edit writes the whole affected table, and the page then reads ARM9
// anew, so a tab shows what was written when it is switched to.
class GuestPokemonController : public ListBaseController {
public:
    static const char* class_name() { return "GuestPokemonController"; }

    enum ExtraColumn { EX_LABEL, EX_GUEST1, EX_GUEST2, EX_HLR_UNCLEARED, EX_DISABLE_RECRUIT, EX_SIDE01_CHECK, EX_HLR_CLEARED };
    enum GuestColumn {
        G_INDEX,
        G_UNK1,
        G_MONSTER,
        G_JOINED_AT,
        G_MOVE1,
        G_MOVE2,
        G_MOVE3,
        G_MOVE4,
        G_HP,
        G_LEVEL,
        G_IQ,
        G_ATK,
        G_SP_ATK,
        G_DEF,
        G_SP_DEF,
        G_UNK3,
        G_EXP,
        G_ICON
    };

    GuestPokemonController(ListsModule& module, const ItemData& item_data);
    ~GuestPokemonController() override;

    Gtk::Widget* get_view() override;
    // Refills the guest store from the page's ARM9 bytes.
    void refresh_list() override;
    int store_icon_column() const override { return G_ICON; }

    // "Name (Gender) ($0025)", the name taken at the index modulo the monster count of one gender
    // form, so a second form reads as its first with its own gender. Every index has one.
    std::string monster_display_name(size_t index) const;
    // "Name (007)"; an id beyond the move data shows its number only.
    std::string move_display_name(size_t move) const;
    // The monster index of the last "(#digits)" or "($digits)" group of a text.
    static std::optional<long long> guest_monster_reference(std::string_view text);

    // Edit handlers, as the builder file's cells call them.
    void on_guest_number_edited(int column, long long max, const Glib::ustring& path, const Glib::ustring& text);
    void on_guest_pokemon_poke_id_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_guest_pokemon_move_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_extra_dungeon_data_guest_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_extra_dungeon_data_flag_toggled(int column, const Glib::ustring& path);
    void on_guest_pokemon_add_clicked();
    void on_guest_pokemon_remove_clicked();
    void on_nb_sl_switch_page(unsigned page_number);
    void on_btn_help_extra_dungeon_data_clicked();

    // The six lines of the extra dungeon data's help message.
    static std::string extra_dungeon_data_help();

protected:
    HandlerTable handlers() override;

private:
    void fill_extra_dungeon_data();
    void update_free_entries();
    void save_extra_dungeon_data();
    void save_guest_list();

    std::vector<uint8_t> arm9;
    std::shared_ptr<const lanternox_files::Pmd2Data> static_data;
    std::shared_ptr<lanternox_files::Md> monster_md;
    std::shared_ptr<lanternox_files::WazaP> waza_p;
    std::vector<std::string> pokemon_names;
    std::vector<std::string> move_names;
    std::vector<std::string> dungeon_names;
    Glib::RefPtr<Gtk::ListStore> extra_store;
};

}  // namespace lanternox::lists
