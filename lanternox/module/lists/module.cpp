/*
 * Registers the lists pages in the project tree and gives those pages read and write access to
 * their data. Each page type gets one view class, built on first use. load_tree_items adds a
 * "Lists" root with fifteen children and keeps each child's reference. Getters read list files
 * through the project's file cache, or tables inside ARM9 and overlays 10, 11 and 13 with the
 * loaded static data. Setters rewrite a binary inside modify_binary and then call mark_entry,
 * which does nothing until load_tree_items has stored the tree.
 */
#include "lanternox/module/lists/module.h"

#include <memory>
#include <stdexcept>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/types/recursion_type.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/lists/controller/actor_list_controller.h"
#include "lanternox/module/lists/controller/guest_pokemon_controller.h"
#include "lanternox/module/lists/controller/object_list_controller.h"
#include "lanternox/module/lists/controller/recruitment_list_controller.h"
#include "lanternox/module/lists/controller/special_pcs_controller.h"
#include "lanternox/module/lists/controller/starters_list_controller.h"
#include "lanternox/module/lists/widget/dungeon_music_page.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/module/lists/widget/iq_page.h"
#include "lanternox/module/lists/widget/menu_list_page.h"
#include "lanternox/module/lists/widget/rank_list_page.h"
#include "lanternox/module/lists/widget/tactics_page.h"
#include "lanternox/module/lists/widget/world_map_page.h"
#include "lanternox/module/lists/widget/misc_settings_page.h"
#include "lanternox/module/lists/widget/animations_page.h"
#include "lanternox/module/lists/widget/dungeon_interrupt_page.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"
#include "lanternox_files/lists/actor_list_bin.h"
#include "lanternox_files/lists/anim.h"
#include "lanternox_files/lists/inter_d.h"
#include "lanternox_files/lists/object_list_bin.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/hardcoded/hardcoded_recruitment.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

// The icon of the root, of every child added through add_list, and of IQ and Misc. Settings; the
// other children name their own icon.
constexpr const char* LIST_ICON = "lanternox-view-list-symbolic";

// A function-local static, built on the first call and returned by every call after it; tree
// entries keep its address, so the object must outlive them. Every view function below follows the
// same pattern.
const ViewClass& actor_list_view() {
    static const ViewClass view = ViewClass::controller_class<ActorListController, ListsModule>();
    return view;
}

const ViewClass& starters_list_view() {
    static const ViewClass view = ViewClass::controller_class<StartersListController, ListsModule>();
    return view;
}

const ViewClass& object_list_view() {
    static const ViewClass view = ViewClass::controller_class<ObjectListController, ListsModule>();
    return view;
}

const ViewClass& recruitment_list_view() {
    static const ViewClass view = ViewClass::controller_class<RecruitmentListController, ListsModule>();
    return view;
}

const ViewClass& guest_pokemon_view() {
    static const ViewClass view = ViewClass::controller_class<GuestPokemonController, ListsModule>();
    return view;
}

const ViewClass& special_pcs_view() {
    static const ViewClass view = ViewClass::controller_class<SpecialPcsController, ListsModule>();
    return view;
}

// From here on the views are made with ViewClass::page, which pairs a page widget type with the
// module, rather than with controller_class.
const ViewClass& misc_settings_view() {
    static const ViewClass view = ViewClass::page<LxListsMiscSettingsPage, ListsModule>();
    return view;
}

const ViewClass& dungeon_music_view() {
    static const ViewClass view = ViewClass::page<LxListsDungeonMusicPage, ListsModule>();
    return view;
}

const ViewClass& rank_list_view() {
    static const ViewClass view = ViewClass::page<LxListsRankListPage, ListsModule>();
    return view;
}

const ViewClass& menu_list_view() {
    static const ViewClass view = ViewClass::page<LxListsMenuListPage, ListsModule>();
    return view;
}

const ViewClass& tactics_view() {
    static const ViewClass view = ViewClass::page<LxListsTacticsPage, ListsModule>();
    return view;
}

const ViewClass& dungeon_interrupt_view() {
    static const ViewClass view = ViewClass::page<LxListsDungeonInterruptPage, ListsModule>();
    return view;
}

const ViewClass& animations_view() {
    static const ViewClass view = ViewClass::page<LxListsAnimationsPage, ListsModule>();
    return view;
}

const ViewClass& world_map_view() {
    static const ViewClass view = ViewClass::page<LxListsWorldMapPage, ListsModule>();
    return view;
}

const ViewClass& iq_view() {
    static const ViewClass view = ViewClass::page<LxListsIqPage, ListsModule>();
    return view;
}

}  // namespace

// The move data is opened once here, and the shared model is kept for get_waza_p, so later calls
// open nothing.
ListsModule::ListsModule(RomProject& rom_project) : AbstractModule(rom_project) {
    // The monster module opens the same path with the same handler: both hold the one model.
    waza_p_bin = rom_project.open_file_in_rom(lanternox_files::WAZA_P_PATH, lanternox_files::FileType::WAZA_P);
}

const ModuleClass& ListsModule::module_class() const {
    return ModuleClass::of<ListsModule>();
}

// Keeps the tree so that mark_entry can reach it later. Until this runs, every mark_entry call
// does nothing. Each child's returned reference is stored in its *_entry field for marking and for
// handle_request.
void ListsModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    // The root shows the shared status page, fed an illustration name, a title and a description
    // through its item data, instead of a list.
    const ItemTreeEntryRef root = tree.add_entry(
        nullptr,
        {
            .icon = LIST_ICON,
            .name = _("Lists"),
            .module = this,
            .view_class = &LxStatusPage::view_class(),
            .item_data = ItemData(std::make_shared<LxStatusPageData>(
                "lanternox-illust-bboard", _("Lists"), _("This section lets you edit various lists of the game."))),
        });
    // The children in the order of the game's list pages; each page adds its own entry here.
    auto add_list = [&](const char* name, const ViewClass& view) {
        // Used for children that take the generic list icon and item data 0. The name is
        // translated here, so callers pass the untranslated text.
        return tree.add_entry(root, {
                                        .icon = LIST_ICON,
                                        .name = _(name),
                                        .module = this,
                                        .view_class = &view,
                                        .item_data = 0,
                                    });
    };
    // Same as add_list, but the caller chooses the icon; used for pages about an entity kind such
    // as actors or monsters.
    auto add_entry = [&](const char* icon, const char* name, const ViewClass& view) {
        return tree.add_entry(root, {.icon = icon, .name = _(name), .module = this, .view_class = &view, .item_data = 0});
    };
    // Each reference stored here is what the matching set or mark operation later passes to
    // mark_entry.
    actors_entry = add_entry("lanternox-e-actor-symbolic", "Actors", actor_list_view());
    starters_entry = add_entry("lanternox-e-monster-symbolic", "Starters", starters_list_view());
    objects_entry = add_entry("lanternox-e-object-symbolic", "Objects", object_list_view());
    recruitment_entry = add_entry("lanternox-e-monster-symbolic", "Recruitment List", recruitment_list_view());
    world_map_entry = add_entry("lanternox-e-worldmap-symbolic", "World Map Markers", world_map_view());
    rank_list_entry = add_list("Rank List", rank_list_view());
    menu_list_entry = add_list("Menu List", menu_list_view());
    dungeon_interrupt_entry = add_list("Dungeon Interruptions", dungeon_interrupt_view());
    animations_entry = add_list("Animations", animations_view());
    // Added directly, with the music icon rather than the list icon; handle_request returns this
    // entry.
    dungeon_music_entry = tree.add_entry(root, {
                                                   .icon = "lanternox-e-music-symbolic",
                                                   .name = _("Dungeon Music"),
                                                   .module = this,
                                                   .view_class = &dungeon_music_view(),
                                                   .item_data = 0,
                                               });
    // These two come after Dungeon Music in the tree, so the tree order differs from the order of
    // the *_entry fields.
    guest_pokemon_entry = add_entry("lanternox-e-monster-symbolic", "Guest Pokémon", guest_pokemon_view());
    special_pcs_entry = add_entry("lanternox-e-monster-symbolic", "Special Episode PCs", special_pcs_view());
    tactics_entry = add_list("Tactics", tactics_view());
    // IQ and Misc. Settings are added directly, but with the same values add_list would give them.
    iq_entry = tree.add_entry(root, {
                                        .icon = LIST_ICON,
                                        .name = _("IQ"),
                                        .module = this,
                                        .view_class = &iq_view(),
                                        .item_data = 0,
                                    });
    misc_settings_entry = tree.add_entry(root, {
                                                   .icon = LIST_ICON,
                                                   .name = _("Misc. Settings"),
                                                   .module = this,
                                                   .view_class = &misc_settings_view(),
                                                   .item_data = 0,
                                               });
}

// Any request of the dungeon music type opens "Dungeon Music", whatever its other fields; every
// other type gets nothing. Before load_tree_items the stored entry is empty, so the result is
// empty too.
std::optional<ItemTreeEntryRef> ListsModule::handle_request(const OpenRequest& request) {
    if (request.type == REQUEST_TYPE_DUNGEON_MUSIC) return dungeon_music_entry;
    return std::nullopt;
}

// Does nothing when no tree is loaded yet, when the entry was never created, or when its reference
// is no longer valid. Marking upwards reaches the "Lists" root as well.
void ListsModule::mark_entry(const std::optional<ItemTreeEntryRef>& entry) {
    if (item_tree && entry && entry->valid()) item_tree->mark_as_modified(*entry, RecursionType::UP);
}

// Tests only whether the path exists in the ROM; nothing is opened or cached.
bool ListsModule::has_actor_list() {
    return get_project().file_exists(lanternox_files::ACTOR_LIST_PATH);
}

// Unlike the other list files, the actor list is opened as a SIR0 file, with its model type given
// directly instead of a FileType.
std::shared_ptr<lanternox_files::ActorListBin> ListsModule::get_actor_list() {
    return get_project().open_sir0_file_in_rom<lanternox_files::ActorListBin>(lanternox_files::ACTOR_LIST_PATH);
}

// The first call marks the file in the project; mark_entry alone would change only the tree.
void ListsModule::mark_actors_as_modified() {
    get_project().mark_as_modified(lanternox_files::ACTOR_LIST_PATH);
    mark_entry(actors_entry);
}

bool ListsModule::has_object_list() {
    return get_project().file_exists(lanternox_files::OBJECT_LIST_PATH);
}

std::shared_ptr<lanternox_files::ObjectListBin> ListsModule::get_object_list() {
    return get_project().open_file_in_rom(lanternox_files::OBJECT_LIST_PATH, lanternox_files::FileType::OBJECT_LIST_BIN);
}

void ListsModule::mark_objects_as_modified() {
    get_project().mark_as_modified(lanternox_files::OBJECT_LIST_PATH);
    mark_entry(objects_entry);
}

bool ListsModule::has_dungeon_interrupts() {
    return get_project().file_exists(lanternox_files::INTER_D_PATH);
}

std::shared_ptr<lanternox_files::InterD> ListsModule::get_dungeon_interrupts() {
    return get_project().open_file_in_rom(lanternox_files::INTER_D_PATH, lanternox_files::FileType::INTER_D);
}

void ListsModule::mark_dungeon_interrupts_as_modified() {
    get_project().mark_as_modified(lanternox_files::INTER_D_PATH);
    mark_entry(dungeon_interrupt_entry);
}

bool ListsModule::has_animations() {
    return get_project().file_exists(lanternox_files::ANIM_PATH);
}

std::shared_ptr<lanternox_files::Anim> ListsModule::get_animations() {
    return get_project().open_file_in_rom(lanternox_files::ANIM_PATH, lanternox_files::FileType::ANIM);
}

void ListsModule::mark_animations_as_modified() {
    get_project().mark_as_modified(lanternox_files::ANIM_PATH);
    mark_entry(animations_entry);
}

// Throws std::logic_error, and opens nothing, when the project has no module named "monster"; the
// check runs on every call.
std::shared_ptr<lanternox_files::Md> ListsModule::get_monster_md() {
    // The monster module opened this path when it was built; the cache gives back its model. The
    // monster module's header is not used here: its enumerations clash with the IQ tables'.
    if (!get_project().get_module("monster")) throw std::logic_error("The lists need the monster module.");
    return get_project().open_file_in_rom(lanternox_files::MONSTER_MD_PATH, lanternox_files::FileType::MD);
}

bool ListsModule::has_edit_guest_pokemon() {
    return get_project().is_patch_applied("EditGuestPokemon");
}

void ListsModule::mark_misc_settings_as_modified() {
    mark_entry(misc_settings_entry);
}

void ListsModule::mark_iq_as_modified() {
    mark_entry(iq_entry);
}

void ListsModule::mark_string_as_modified() {
    get_project().get_string_provider()->mark_as_modified();
}

void ListsModule::mark_str_as_modified() {
    get_project().get_string_provider()->mark_as_modified();
    mark_entry(starters_entry);
}

// Both ids are read from one copy of ARM9 and one loaded static data object, so the pair comes
// from the same state of the binary.
std::pair<uint16_t, uint16_t> ListsModule::get_starter_default_ids() {
    using lanternox_files::HardcodedDefaultStarters;
    RomProject& rom = get_project();
    const std::vector<uint8_t> arm9 = rom.get_binary(BinaryName::ARM9);
    const auto data = rom.load_rom_data();
    return {HardcodedDefaultStarters::get_player_md_id(arm9, *data),
            HardcodedDefaultStarters::get_partner_md_id(arm9, *data)};
}

// The static data is loaded before modify_binary because the lambda captures it by reference. Both
// ids are written in one change.
void ListsModule::set_starter_default_ids(uint16_t player, uint16_t partner) {
    using lanternox_files::HardcodedDefaultStarters;
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        HardcodedDefaultStarters::set_player_md_id(player, arm9, *data);
        HardcodedDefaultStarters::set_partner_md_id(partner, arm9, *data);
    });
    // If modify_binary ends with an exception, this line is never reached and the entry stays
    // unmarked; the same holds for every setter below.
    mark_entry(starters_entry);
}

// The loaded static data is a temporary that is dereferenced within this one expression, so it
// lives until the read returns.
uint8_t ListsModule::get_starter_level_player() {
    RomProject& rom = get_project();
    return lanternox_files::HardcodedDefaultStarters::get_player_level(rom.get_binary(BinaryName::ARM9),
                                                                      *rom.load_rom_data());
}

// The player's and the partner's level are separate changes, each marking Starters on its own.
void ListsModule::set_starter_level_player(uint8_t level) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedDefaultStarters::set_player_level(level, arm9, *data);
    });
    mark_entry(starters_entry);
}

uint8_t ListsModule::get_starter_level_partner() {
    RomProject& rom = get_project();
    return lanternox_files::HardcodedDefaultStarters::get_partner_level(rom.get_binary(BinaryName::ARM9),
                                                                       *rom.load_rom_data());
}

void ListsModule::set_starter_level_partner(uint8_t level) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedDefaultStarters::set_partner_level(level, arm9, *data);
    });
    mark_entry(starters_entry);
}

// Both lists come from one copy of overlay 13. Their lengths are whatever the table reader
// returns; nothing here fixes them.
std::pair<std::vector<uint16_t>, std::vector<uint16_t>> ListsModule::get_starter_ids() {
    using lanternox_files::HardcodedPersonalityTestStarters;
    RomProject& rom = get_project();
    const std::vector<uint8_t> overlay13 = rom.get_binary(BinaryName::OVERLAY_13);
    const auto data = rom.load_rom_data();
    return {HardcodedPersonalityTestStarters::get_player_md_ids(overlay13, *data),
            HardcodedPersonalityTestStarters::get_partner_md_ids(overlay13, *data)};
}

void ListsModule::set_starter_ids(const std::vector<uint16_t>& players, const std::vector<uint16_t>& partners) {
    using lanternox_files::HardcodedPersonalityTestStarters;
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    // Players and partners are written in the same modify_binary call, so the two lists go into
    // the binary together.
    rom.modify_binary(BinaryName::OVERLAY_13, [&](std::vector<uint8_t>& overlay13) {
        HardcodedPersonalityTestStarters::set_player_md_ids(players, overlay13, *data);
        HardcodedPersonalityTestStarters::set_partner_md_ids(partners, overlay13, *data);
    });
    mark_entry(starters_entry);
}

// MenuType::of maps the id to a menu description, which names the binary holding that menu; only
// that binary is read.
std::vector<lanternox_files::MenuEntry> ListsModule::get_menu(int menu_id) {
    const lanternox_files::MenuType& menu = lanternox_files::MenuType::of(menu_id);
    RomProject& rom = get_project();
    return lanternox_files::HardcodedMenus::get_menu(menu, rom.get_binary(menu.binary), *rom.load_rom_data());
}

void ListsModule::set_menu(int menu_id, const std::vector<lanternox_files::MenuEntry>& entries) {
    const lanternox_files::MenuType& menu = lanternox_files::MenuType::of(menu_id);
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    // Writes into whichever binary the menu names, yet every menu marks the one Menu List entry.
    rom.modify_binary(menu.binary, [&](std::vector<uint8_t>& bytes) {
        lanternox_files::HardcodedMenus::set_menu(menu, entries, bytes, *data);
    });
    mark_entry(menu_list_entry);
}

std::vector<lanternox_files::Rank> ListsModule::get_rank_list() {
    RomProject& rom = get_project();
    return lanternox_files::HardcodedRankUpTable::get_rank_up_table(rom.get_binary(BinaryName::ARM9),
                                                                   *rom.load_rom_data());
}

// The rank list, tactics, special PCs, world map markers and both guest tables all rewrite ARM9,
// each in its own change that marks its own entry.
void ListsModule::set_rank_list(const std::vector<lanternox_files::Rank>& ranks) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedRankUpTable::set_rank_up_table(ranks, arm9, *data);
    });
    mark_entry(rank_list_entry);
}

std::vector<int16_t> ListsModule::get_tactics() {
    RomProject& rom = get_project();
    return lanternox_files::HardcodedTactics::get_unlock_levels(rom.get_binary(BinaryName::ARM9),
                                                               *rom.load_rom_data());
}

void ListsModule::set_tactics(const std::vector<int16_t>& levels) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedTactics::set_unlock_levels(levels, arm9, *data);
    });
    mark_entry(tactics_entry);
}

std::vector<lanternox_files::SpecialEpisodePc> ListsModule::get_special_pcs() {
    RomProject& rom = get_project();
    return lanternox_files::HardcodedDefaultStarters::get_special_episode_pcs(rom.get_binary(BinaryName::ARM9),
                                                                              *rom.load_rom_data());
}

void ListsModule::set_special_pcs(const std::vector<lanternox_files::SpecialEpisodePc>& pcs) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedDefaultStarters::set_special_episode_pcs(pcs, arm9, *data);
    });
    mark_entry(special_pcs_entry);
}

// All three lists are read from one copy of overlay 11, so they describe the same state.
std::tuple<std::vector<uint16_t>, std::vector<uint16_t>, std::vector<uint8_t>> ListsModule::get_recruitment_list() {
    using lanternox_files::HardcodedRecruitmentTables;
    RomProject& rom = get_project();
    const std::vector<uint8_t> overlay11 = rom.get_binary(BinaryName::OVERLAY_11);
    const auto data = rom.load_rom_data();
    return {HardcodedRecruitmentTables::get_monster_species_list(overlay11, *data),
            HardcodedRecruitmentTables::get_monster_levels_list(overlay11, *data),
            HardcodedRecruitmentTables::get_monster_locations_list(overlay11, *data)};
}

void ListsModule::set_recruitment_list(const std::vector<uint16_t>& species, const std::vector<uint16_t>& levels,
                                       const std::vector<uint8_t>& locations) {
    using lanternox_files::HardcodedRecruitmentTables;
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::OVERLAY_11, [&](std::vector<uint8_t>& overlay11) {
        // All three are checked first, so a refused list leaves the copy as it was.
        HardcodedRecruitmentTables::check_lists(species, levels, locations, overlay11, *data);
        HardcodedRecruitmentTables::set_monster_species_list(species, overlay11, *data);
        HardcodedRecruitmentTables::set_monster_levels_list(levels, overlay11, *data);
        HardcodedRecruitmentTables::set_monster_locations_list(locations, overlay11, *data);
    });
    mark_entry(recruitment_entry);
}

// Both guest setters write ARM9 and mark the same entry; neither tests has_edit_guest_pokemon
// itself.
void ListsModule::set_extra_dungeon_data(const std::vector<lanternox_files::ExtraDungeonDataEntry>& entries) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::ExtraDungeonDataList::write(entries, arm9, *data);
    });
    mark_entry(guest_pokemon_entry);
}

// Writes only the guest table; the extra dungeon data is a separate change, made through
// set_extra_dungeon_data.
void ListsModule::set_guest_pokemon_data(const std::vector<lanternox_files::GuestPokemon>& guests) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::GuestPokemonList::write(guests, arm9, *data);
    });
    mark_entry(guest_pokemon_entry);
}

std::vector<lanternox_files::MapMarkerPlacement> ListsModule::get_world_map_markers() {
    RomProject& rom = get_project();
    return lanternox_files::HardcodedDungeons::get_marker_placements(rom.get_binary(BinaryName::ARM9),
                                                                    *rom.load_rom_data());
}

void ListsModule::set_world_map_markers(const std::vector<lanternox_files::MapMarkerPlacement>& markers) {
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    rom.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedDungeons::set_marker_placements(markers, arm9, *data);
    });
    mark_entry(world_map_entry);
}

std::pair<std::vector<lanternox_files::DungeonMusicEntry>, std::vector<lanternox_files::RandomMusicList>>
ListsModule::get_dungeon_music_lists() {
    using lanternox_files::HardcodedDungeonMusic;
    RomProject& rom = get_project();
    // Both tables are read from one copy of overlay 10.
    const std::vector<uint8_t> overlay10 = rom.get_binary(BinaryName::OVERLAY_10);
    const auto data = rom.load_rom_data();
    return {HardcodedDungeonMusic::get_music_list(overlay10, *data),
            HardcodedDungeonMusic::get_random_music_list(overlay10, *data)};
}

// Unlike set_recruitment_list, the checks run outside modify_binary, and the two tables are then
// written as separate changes.
void ListsModule::set_dungeon_music(const std::vector<lanternox_files::DungeonMusicEntry>& list,
                                    const std::vector<lanternox_files::RandomMusicList>& random_lists) {
    using lanternox_files::HardcodedDungeonMusic;
    RomProject& rom = get_project();
    const auto data = rom.load_rom_data();
    // Both tables are checked before the first write goes back to the ROM, so a refused random
    // list cannot leave the new music list written alone.
    const std::vector<uint8_t> current = rom.get_binary(BinaryName::OVERLAY_10);
    // The checks use a copy taken before either write, not the bytes that modify_binary later
    // hands to the lambda.
    HardcodedDungeonMusic::check_music_list(list, current, *data);
    HardcodedDungeonMusic::check_random_music_list(random_lists, current, *data);
    // Each table gets its own modify_binary call; the second starts only once the first has
    // returned.
    rom.modify_binary(BinaryName::OVERLAY_10, [&](std::vector<uint8_t>& overlay10) {
        HardcodedDungeonMusic::set_music_list(list, overlay10, *data);
    });
    rom.modify_binary(BinaryName::OVERLAY_10, [&](std::vector<uint8_t>& overlay10) {
        HardcodedDungeonMusic::set_random_music_list(random_lists, overlay10, *data);
    });
    // Marked only after both writes have returned.
    mark_entry(dungeon_music_entry);
}

}  // namespace lanternox::lists
