#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/hardcoded/guest_pokemon.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"
#include "lanternox_files/hardcoded/hardcoded_menus.h"
#include "lanternox_files/hardcoded/hardcoded_ranks_tactics.h"

namespace lanternox_files {
class ActorListBin;
class Anim;
class InterD;
class Md;
class ObjectListBin;
class WazaP;
}  // namespace lanternox_files

namespace lanternox::lists {

// The game's lists kept in files of BALANCE and the tables kept inside the game binaries: one
// "Lists" folder in the tree with an entry per list page. Pages read and write through the
// module and mark their entry through it.
class ListsModule : public AbstractModule {
public:
    static const char* name() { return "lists"; }
    static const char* class_name() { return "ListsModule"; }
    static std::vector<std::string> depends_on() { return {"monster", "map_bg"}; }
    static int sort_order() { return 20; }

    explicit ListsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
    // The "Dungeon Music" entry for a dungeon music request, whatever its identifier.
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override;

    // The list files of BALANCE, from the project's cache: a second get gives the same model.
    // Pages test the has_ operation first; a mark operation marks the path (which must have been
    // opened) and the page's entry, upwards.
    bool has_actor_list();
    std::shared_ptr<lanternox_files::ActorListBin> get_actor_list();
    void mark_actors_as_modified();
    bool has_object_list();
    std::shared_ptr<lanternox_files::ObjectListBin> get_object_list();
    void mark_objects_as_modified();
    bool has_dungeon_interrupts();
    std::shared_ptr<lanternox_files::InterD> get_dungeon_interrupts();
    void mark_dungeon_interrupts_as_modified();
    bool has_animations();
    std::shared_ptr<lanternox_files::Anim> get_animations();
    void mark_animations_as_modified();

    // The monster data of the monster module, fetched on every call.
    std::shared_ptr<lanternox_files::Md> get_monster_md();
    // The move data, opened when the module was built (the monster module's model of that file).
    std::shared_ptr<lanternox_files::WazaP> get_waza_p() const { return waza_p_bin; }
    // Whether the patch that makes the guest monster tables editable is applied.
    bool has_edit_guest_pokemon();

    // The miscellaneous values page writes its binaries itself; this marks its entry, upwards.
    void mark_misc_settings_as_modified();
    // The IQ page writes its binaries itself; this marks its entry, upwards.
    void mark_iq_as_modified();

    // The string files of every open language; no tree entry (the menu list page).
    void mark_string_as_modified();
    // The string files of every open language, and "Starters" upwards (the default names).
    void mark_str_as_modified();

    // The default player and partner species of ARM9.
    std::pair<uint16_t, uint16_t> get_starter_default_ids();
    void set_starter_default_ids(uint16_t player, uint16_t partner);
    // The starting levels of ARM9.
    uint8_t get_starter_level_player();
    void set_starter_level_player(uint8_t level);
    uint8_t get_starter_level_partner();
    void set_starter_level_partner(uint8_t level);
    // The personality test's player species (one per nature and gender) and partner species, in
    // overlay 13. The setter writes both lists in one change and marks "Starters".
    std::pair<std::vector<uint16_t>, std::vector<uint16_t>> get_starter_ids();
    void set_starter_ids(const std::vector<uint16_t>& players, const std::vector<uint16_t>& partners);

    // The entries of a menu (a MenuType value), from the binary the menu lives in.
    std::vector<lanternox_files::MenuEntry> get_menu(int menu_id);
    void set_menu(int menu_id, const std::vector<lanternox_files::MenuEntry>& entries);
    // The explorer ranks of ARM9.
    std::vector<lanternox_files::Rank> get_rank_list();
    void set_rank_list(const std::vector<lanternox_files::Rank>& ranks);
    // The unlock level of each tactic, in ARM9.
    std::vector<int16_t> get_tactics();
    void set_tactics(const std::vector<int16_t>& levels);

    // The special episodes' player characters of ARM9.
    std::vector<lanternox_files::SpecialEpisodePc> get_special_pcs();
    void set_special_pcs(const std::vector<lanternox_files::SpecialEpisodePc>& pcs);
    // The recruitment list of overlay 11: species, levels and locations. The setter checks all
    // three lists, then writes them in one change and marks "Recruitment List".
    std::tuple<std::vector<uint16_t>, std::vector<uint16_t>, std::vector<uint8_t>> get_recruitment_list();
    void set_recruitment_list(const std::vector<uint16_t>& species, const std::vector<uint16_t>& levels,
                              const std::vector<uint8_t>& locations);
    // The guest monster tables of ARM9 (with the patch EditGuestPokemon); both mark "Guest Pokémon".
    void set_extra_dungeon_data(const std::vector<lanternox_files::ExtraDungeonDataEntry>& entries);
    void set_guest_pokemon_data(const std::vector<lanternox_files::GuestPokemon>& guests);

    // The world map markers of ARM9, one per location; the setter writes the whole table and marks
    // "World Map Markers".
    std::vector<lanternox_files::MapMarkerPlacement> get_world_map_markers();
    void set_world_map_markers(const std::vector<lanternox_files::MapMarkerPlacement>& markers);

    // The dungeon music list and the random music lists of overlay 10.
    std::pair<std::vector<lanternox_files::DungeonMusicEntry>, std::vector<lanternox_files::RandomMusicList>>
    get_dungeon_music_lists();
    // Writes the music list, then the random lists, each with its own write of overlay 10, and
    // marks "Dungeon Music". Both tables are checked first: a refused pair writes nothing.
    void set_dungeon_music(const std::vector<lanternox_files::DungeonMusicEntry>& list,
                           const std::vector<lanternox_files::RandomMusicList>& random_lists);

private:
    void mark_entry(const std::optional<ItemTreeEntryRef>& entry);

    std::shared_ptr<lanternox_files::WazaP> waza_p_bin;
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> recruitment_entry;
    std::optional<ItemTreeEntryRef> guest_pokemon_entry;
    std::optional<ItemTreeEntryRef> special_pcs_entry;
    std::optional<ItemTreeEntryRef> actors_entry;
    std::optional<ItemTreeEntryRef> starters_entry;
    std::optional<ItemTreeEntryRef> objects_entry;
    std::optional<ItemTreeEntryRef> world_map_entry;
    std::optional<ItemTreeEntryRef> dungeon_interrupt_entry;
    std::optional<ItemTreeEntryRef> animations_entry;
    std::optional<ItemTreeEntryRef> rank_list_entry;
    std::optional<ItemTreeEntryRef> menu_list_entry;
    std::optional<ItemTreeEntryRef> dungeon_music_entry;
    std::optional<ItemTreeEntryRef> tactics_entry;
    std::optional<ItemTreeEntryRef> iq_entry;
    std::optional<ItemTreeEntryRef> misc_settings_entry;
};

}  // namespace lanternox::lists
