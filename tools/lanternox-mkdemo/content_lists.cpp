// Values of the tables inside the game binaries that the lists editors show, written through the
// same table functions the editor uses. Each is a number no random filler would give, so a reader
// that misses its block shows at once.
#include <functional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/hardcoded/binary_table.h"
#include "lanternox_files/hardcoded/guest_pokemon.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_misc.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"
#include "lanternox_files/hardcoded/hardcoded_hp_items.h"
#include "lanternox_files/hardcoded/hardcoded_iq.h"
#include "lanternox_files/hardcoded/hardcoded_menus.h"
#include "lanternox_files/hardcoded/hardcoded_recruitment.h"
#include "lanternox_files/hardcoded/hardcoded_ranks_tactics.h"
#include "lanternox_files/hardcoded/hardcoded_main_menu_music.h"
#include "lanternox_files/hardcoded/hardcoded_spawn_rate.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"
#include "lanternox_files/hardcoded/hardcoded_text_speed.h"
#include "lanternox_files/lists/actor_list_bin.h"
#include "lanternox_files/lists/anim.h"
#include "lanternox_files/lists/inter_d.h"
#include "lanternox_files/lists/object_list_bin.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

using namespace lanternox_files;

void change_overlay(nds::Rom& rom, uint32_t id, const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> bytes = rom.overlay(id).data;
    change(bytes);
    rom.set_overlay(id, std::move(bytes));
}

std::vector<DungeonMusicEntry> demo_dungeon_music(const Pmd2Data& data) {
    const auto track_count = static_cast<uint16_t>(data.script_data.bgms.size());
    std::vector<DungeonMusicEntry> list;
    // Tracks 1 to 9 over and over, with a few entries the editor must label apart.
    for (uint16_t i = 0; i < 40; ++i) list.emplace_back(std::nullopt, static_cast<uint16_t>(1 + i % 9), false);
    list[1] = DungeonMusicEntry(std::nullopt, 5, true);  // random list 5
    list[2] = DungeonMusicEntry(std::nullopt, 999, false);
    list[5] = DungeonMusicEntry(std::nullopt, track_count, false);  // one past the last track
    list[6] = DungeonMusicEntry(std::nullopt, 7, false);
    list[9] = DungeonMusicEntry(std::nullopt, 0, true);
    return list;
}

std::vector<RandomMusicList> demo_random_music() {
    return {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 13}, {2, 4, 6, 8}, {1, 3, 5, 7}, {14, 15, 13, 3}};
}

// A gummi table of `types` types whose values differ by eater and gummi; `salt` tells the tables apart.
GummiTable demo_gummi_table(size_t types, int salt) {
    GummiTable table(types, std::vector<uint8_t>(types));
    for (size_t eater = 0; eater < types; ++eater) {
        for (size_t gummi = 0; gummi < types; ++gummi) {
            table[eater][gummi] = static_cast<uint8_t>((eater * 7 + gummi * 3 + static_cast<size_t>(salt)) % 20 + 1);
        }
    }
    return table;
}

// Skills 1, 11, 21, ... in group A, 2, 12, 22, ... in B and so on; the last group holds none.
std::vector<std::vector<uint8_t>> demo_iq_groups() {
    std::vector<std::vector<uint8_t>> groups(iq_group_members().size());
    for (size_t g = 0; g + 1 < groups.size(); ++g) {
        for (size_t skill = g + 1; skill < 69; skill += 10) groups[g].push_back(static_cast<uint8_t>(skill));
    }
    return groups;
}

void add_iq_content(std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    HardcodedIq::set_gummi_iq_gains(demo_gummi_table(18, 0), arm9, data, false);
    HardcodedIq::set_gummi_belly_heal(demo_gummi_table(18, 5), arm9, data, false);
    HardcodedIq::set_gummi_iq_gains(demo_gummi_table(19, 0), arm9, data, true);
    HardcodedIq::set_gummi_belly_heal(demo_gummi_table(19, 5), arm9, data, true);
    std::vector<IqSkill> skills(69);
    for (size_t i = 1; i < skills.size(); ++i) {
        skills[i] = {static_cast<int32_t>(i * 10 + 5), static_cast<int16_t>(i % 4)};
    }
    HardcodedIq::set_iq_skills(skills, arm9, data);
    // The game's own layout: 25 ids per group, 0 ending the list.
    const BinaryTable plain = BinaryTable::find(data, "arm9", "IqGroupSkills", "u8[275]");
    std::vector<long long> values(275, 0);
    const auto groups = demo_iq_groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t i = 0; i < groups[g].size(); ++i) values[g * 25 + i] = groups[g][i];
    }
    plain.write(values, arm9);
    IqGroupsSkills::write_compressed(arm9, groups, data);
    HardcodedIq::set_min_iq_for_exclusive_move_user(3, arm9, data);
    HardcodedIq::set_min_iq_for_item_master(7, arm9, data);
    HardcodedIq::set_wonder_gummi_gain(5, arm9, data);
    HardcodedIq::set_juice_bar_nectar_gain(2, arm9, data);
}

// Menus whose options name strings of the string file (ids counted from 1). The second option of
// the main game menu and the first of its sub menu share one name; each menu ends with name id 0,
// whose action code the B button uses.
void add_menu_content(nds::Rom& rom, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    std::vector<uint8_t> overlay0 = rom.overlay(0).data;
    uint16_t next_string = 201;
    uint16_t shared_name = 0;
    for (const MenuType& menu : MenuType::members()) {
        std::vector<MenuEntry> entries;
        const bool described = menu.menu_name == "Game Main" || menu.menu_name == "Game Sub";
        for (size_t i = 0; i + 1 < menu.entries; ++i) {
            const uint16_t description = described ? static_cast<uint16_t>(next_string + 100) : 0;
            entries.push_back({next_string, description, static_cast<int32_t>(i + 1)});
            ++next_string;
        }
        entries.push_back({0, 0, -1});
        if (menu.menu_name == "Game Main") shared_name = entries[1].name_id;
        if (menu.menu_name == "Game Sub") entries[0].name_id = shared_name;
        HardcodedMenus::set_menu(menu, entries, menu.binary == "arm9" ? arm9 : overlay0, data);
    }
    rom.set_overlay(0, std::move(overlay0));
}

void add_rank_and_tactics_content(std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    std::vector<Rank> ranks;
    for (uint32_t i = 0; i < 13; ++i) {
        ranks.emplace_back(11355 + i, 100 * (i + 1) * (i + 1), 16 + 8 * i, 1 + 3 * i);
    }
    HardcodedRankUpTable::set_rank_up_table(ranks, arm9, data);
    HardcodedTactics::set_unlock_levels({1, 1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 99}, arm9, data);
}

// Default starters 4 (player) and 7 (partner) at levels 5 and 6; the personality test gives
// monster 3 + 7 x row to the player rows and 10 + 20 x row to the partner rows.
void add_starter_content(nds::Rom& rom, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    HardcodedDefaultStarters::set_player_md_id(4, arm9, data);
    HardcodedDefaultStarters::set_partner_md_id(7, arm9, data);
    HardcodedDefaultStarters::set_player_level(5, arm9, data);
    HardcodedDefaultStarters::set_partner_level(6, arm9, data);
    std::vector<uint16_t> players, partners;
    for (uint16_t row = 0; row < 32; ++row) players.push_back(static_cast<uint16_t>(3 + 7 * row));
    for (uint16_t row = 0; row < 21; ++row) partners.push_back(static_cast<uint16_t>(10 + 20 * row));
    change_overlay(rom, 13, [&](std::vector<uint8_t>& overlay13) {
        HardcodedPersonalityTestStarters::set_player_md_ids(players, overlay13, data);
        HardcodedPersonalityTestStarters::set_partner_md_ids(partners, overlay13, data);
    });
}

// The recruitment list of overlay 11: 616 species and levels, and a locations list four entries
// longer. Species and locations cycle so that every entry names a monster and a dungeon.
void add_recruitment_content(nds::Rom& rom, const Pmd2Data& data) {
    std::vector<uint16_t> species, levels;
    std::vector<uint8_t> locations;
    for (size_t i = 0; i < 616; ++i) {
        species.push_back(static_cast<uint16_t>(1 + i * 13 % 550));
        levels.push_back(static_cast<uint16_t>(1 + i % 100));
    }
    for (size_t i = 0; i < 620; ++i) locations.push_back(static_cast<uint8_t>(i * 7 % 180));
    change_overlay(rom, 11, [&](std::vector<uint8_t>& overlay11) {
        HardcodedRecruitmentTables::set_monster_species_list(species, overlay11, data);
        HardcodedRecruitmentTables::set_monster_levels_list(levels, overlay11, data);
        HardcodedRecruitmentTables::set_monster_locations_list(locations, overlay11, data);
    });
}

// Five special episode characters, every other one with a moveset that may be changed.
std::vector<SpecialEpisodePc> demo_special_pcs() {
    std::vector<SpecialEpisodePc> pcs;
    const uint16_t species[] = {25, 133, 152, 255, 390};
    for (uint16_t i = 0; i < 5; ++i) {
        pcs.push_back({species[i], static_cast<uint16_t>(5 + i * 37), static_cast<uint16_t>(1 + i * 31),
                       static_cast<uint16_t>(2 + i * 31), static_cast<uint16_t>(3 + i * 31),
                       static_cast<uint16_t>(4 + i * 31), i % 2 == 1, static_cast<uint16_t>(5 + i * 10),
                       static_cast<uint16_t>(i * 100), static_cast<uint16_t>(i == 3 ? 50 : 0)});
    }
    return pcs;
}

// Twenty guests (room for more), and dungeons referring to them: every twentieth dungeon takes one
// guest, every fortieth a second one; the flags run through all sixteen combinations.
std::vector<GuestPokemon> demo_guests() {
    std::vector<GuestPokemon> guests;
    for (uint16_t g = 0; g < 20; ++g) {
        GuestPokemon guest;
        guest.unk1 = 0x10000u * g + g;
        guest.poke_id = static_cast<uint16_t>(1 + g * 17);
        guest.joined_at = static_cast<uint16_t>(g * 9);
        guest.moves = {static_cast<uint16_t>(g * 3), static_cast<uint16_t>(g * 3 + 1), static_cast<uint16_t>(g * 3 + 2),
                       static_cast<uint16_t>(g * 3 + 3)};
        guest.hp = static_cast<uint16_t>(20 + g * 7);
        guest.level = static_cast<uint16_t>(5 + g * 4);
        guest.iq = static_cast<uint16_t>(g * 50);
        guest.atk = static_cast<uint16_t>(10 + g);
        guest.sp_atk = static_cast<uint16_t>(11 + g);
        guest.def = static_cast<uint16_t>(12 + g);
        guest.sp_def = static_cast<uint16_t>(13 + g);
        guest.unk3 = static_cast<uint16_t>(g);
        guest.exp = 70000u + 1000u * g;
        guests.push_back(guest);
    }
    return guests;
}

std::vector<ExtraDungeonDataEntry> demo_extra_dungeon_data() {
    std::vector<ExtraDungeonDataEntry> entries;
    for (int i = 0; i < 180; ++i) {
        ExtraDungeonDataEntry entry;
        if (i % 20 == 3) entry.guest1_index = static_cast<int16_t>(i / 20 % 20);
        if (i % 40 == 3) entry.guest2_index = static_cast<int16_t>((i / 20 + 1) % 20);
        entry.hlr_uncleared = (i & 1) != 0;
        entry.disable_recruit = (i & 2) != 0;
        entry.side01_check = (i & 4) != 0;
        entry.hlr_cleared = (i & 8) != 0;
        entries.push_back(entry);
    }
    return entries;
}

// 200 world map markers: most on the world map (level 268) inside its 504 x 336 visible part,
// every ninth on a small ground map, every seventeenth on no map, every eleventh using the
// position of the marker three before it.
std::vector<MapMarkerPlacement> demo_markers() {
    std::vector<MapMarkerPlacement> markers;
    for (int i = 0; i < 200; ++i) {
        if (i % 17 == 16) {
            markers.push_back({-1, -1, -1, -1});
        } else if (i % 11 == 10) {
            markers.push_back({268, static_cast<int16_t>(i - 3), 0, 0});
        } else if (i % 9 == 4) {
            markers.push_back({static_cast<int16_t>(i % 10), -1, static_cast<int16_t>(16 + i % 12 * 8),
                               static_cast<int16_t>(12 + i % 9 * 4)});
        } else {
            markers.push_back({268, -1, static_cast<int16_t>(20 + i * 37 % 460), static_cast<int16_t>(16 + i * 53 % 300)});
        }
    }
    return markers;
}

void put_list_file(nds::Rom& rom, const std::string& path, std::vector<uint8_t> bytes) {
    if (rom.file_exists(path)) {
        rom.set_file(path, std::move(bytes));
    } else {
        rom.create_file(path, std::move(bytes));
    }
}

// Actors 0..29: every fourth a placeholder (monster 0), the others real monsters.
ActorListBin demo_actors() {
    ActorListBin actors;
    for (uint16_t i = 0; i < 30; ++i) {
        const uint16_t monster = i % 4 == 0 ? 0 : static_cast<uint16_t>(1 + i * 13 % 500);
        actors.list.push_back({i, static_cast<uint16_t>(i % 3), monster, "ACTOR_" + std::to_string(i),
                               static_cast<uint16_t>(i * 2), static_cast<uint16_t>(i % 2)});
    }
    actors.list[0].name = "PLAYER";
    actors.list[1].name = "PARTNER";
    return actors;
}

// Objects 0..19; object 3 has unk2 258 (bytes 2 and 1) and a name with an e with acute accent.
ObjectListBin demo_objects() {
    ObjectListBin objects;
    for (uint16_t i = 0; i < 20; ++i) {
        objects.list.push_back({i, static_cast<uint16_t>(i % 4), static_cast<uint16_t>(i * 5),
                                static_cast<uint8_t>(i % 2), "OBJ" + std::to_string(i)});
    }
    objects.list[3].unk2 = 258;
    objects.list[3].name = "café";
    return objects;
}

// One list per dungeon. Dungeon 0 has two entries, the second naming a variable past the list
// of game variables; a few others have one.
InterD demo_interruptions(const Pmd2Data& data) {
    InterD inter_d;
    inter_d.list_dungeons.resize(data.string_index_data.string_blocks.get("Dungeon Names (Main)").size());
    const auto past_variables = static_cast<uint16_t>(data.script_data.game_variables.size() + 5);
    inter_d.list_dungeons[0] = {{3, InterDEntryType::FLAG_SET, 2, 1, 0, false},
                                {5, InterDEntryType::SCENARIO_EQUALS, past_variables, 4, 2, true}};
    for (size_t d = 7; d < inter_d.list_dungeons.size(); d += 23) {
        inter_d.list_dungeons[d] = {{static_cast<uint8_t>(d % 20 + 1), InterDEntryType::ALWAYS, 0, 0, 0, false}};
    }
    return inter_d;
}

// Every table filled at the game's scale. The special ranges of the moves touch (two entries
// each), overlap (every fifth move takes one more), coincide (every eleventh repeats the one
// before), are empty (every seventh) and, for the last move, run past the end of the table.
// Special entry 4 names a monster no entry has.
Anim demo_animations(const Pmd2Data& data) {
    const auto& blocks = data.string_index_data.string_blocks;
    Anim anim;
    for (uint32_t i = 0; i < blocks.get("Trap Names").size(); ++i) anim.trap_table.push_back({static_cast<uint16_t>(i * 3 % 40)});
    for (uint32_t i = 0; i < blocks.get("Item Names").size(); ++i) {
        anim.item_table.push_back({static_cast<uint16_t>(i % 200), static_cast<uint16_t>(i * 7 % 200)});
    }
    const auto& types = anim_types();
    const auto& points = anim_point_types();
    for (uint16_t i = 0; i < 120; ++i) {
        GeneralAnim g;
        g.anim_type = types[i % types.size()].type;
        g.anim_file = static_cast<uint16_t>(i * 2);
        g.unk1 = static_cast<uint16_t>(i % 9);
        g.unk2 = static_cast<uint16_t>(i % 4);
        g.sfx = static_cast<uint16_t>(100 + i);
        g.unk3 = static_cast<uint16_t>(i % 3);
        g.unk4 = i % 2 == 0;
        g.point = points[i % points.size()].type;
        g.unk5 = i % 5 == 0;
        g.loop = i % 3 == 0;
        anim.general_table.push_back(g);
    }
    const uint32_t moves = blocks.get("Move Names").size();
    for (uint32_t i = 0; i < moves; ++i) {
        MoveAnim m;
        m.anim1 = static_cast<uint16_t>(i % 120);
        m.anim2 = static_cast<uint16_t>((i + 1) % 120);
        m.anim3 = static_cast<uint16_t>((i + 2) % 120);
        m.anim4 = static_cast<uint16_t>((i + 3) % 120);
        m.dir = static_cast<uint8_t>(i % 8);
        m.flag1 = i % 2 == 0;
        m.flag2 = i % 3 == 0;
        m.flag3 = i % 5 == 0;
        m.flag4 = i % 7 == 0;
        m.speed = static_cast<uint8_t>(i % 4);
        m.animation = static_cast<uint16_t>(i % 50);
        m.point = points[i % points.size()].type;
        m.sfx = static_cast<uint16_t>(200 + i);
        m.special_start = static_cast<uint16_t>(2 * i);
        m.special_entries = i % 7 == 0 ? 0 : i % 5 == 0 ? 3 : 2;
        if (i % 11 == 0 && i > 0) {
            m.special_start = anim.move_table.back().special_start;
            m.special_entries = anim.move_table.back().special_entries;
        }
        anim.move_table.push_back(m);
    }
    anim.move_table.back().special_entries = 6;
    const size_t specials = 2 * static_cast<size_t>(moves) + 1;
    for (size_t k = 0; k < specials; ++k) {
        anim.special_move_table.push_back({static_cast<uint16_t>(1 + k * 37 % 599), static_cast<uint16_t>(k % 300),
                                           points[k % points.size()].type, static_cast<uint16_t>(k)});
    }
    anim.special_move_table[4].pkmn_id = 4000;
    return anim;
}

}  // namespace

void add_list_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    const auto data_ptr = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    const Pmd2Data& data = *data_ptr;

    std::vector<uint8_t> arm9 = rom.arm9();
    HardcodedTextSpeed::set_text_speed(3, arm9, data);
    add_iq_content(arm9, data);
    add_menu_content(rom, arm9, data);
    add_rank_and_tactics_content(arm9, data);
    add_starter_content(rom, arm9, data);
    HardcodedDungeons::set_marker_placements(demo_markers(), arm9, data);
    HardcodedDefaultStarters::set_special_episode_pcs(demo_special_pcs(), arm9, data);
    // The guest tables are written in every variant; only the expanded one has the patch that
    // makes the editor offer them.
    ExtraDungeonDataList::write(demo_extra_dungeon_data(), arm9, data);
    GuestPokemonList::write(demo_guests(), arm9, data);
    rom.set_arm9(std::move(arm9));
    add_recruitment_content(rom, data);

    std::vector<uint8_t> overlay0 = rom.overlay(0).data;
    std::vector<uint8_t> overlay9 = rom.overlay(9).data;
    HardcodedMainMenuMusic::set_main_menu_music(5, overlay0, data, overlay9);
    rom.set_overlay(0, std::move(overlay0));
    rom.set_overlay(9, std::move(overlay9));

    change_overlay(rom, 10, [&](std::vector<uint8_t>& overlay10) {
        HardcodedSpawnRate::set_normal_spawn_rate(36, overlay10, data);
        HardcodedSpawnRate::set_stolen_spawn_rate(5, overlay10, data);
        HardcodedDungeonMisc::set_ginseng_increase_by_3_chance(12, overlay10, data);
        HardcodedHpItems::set_life_seed_hp(10, overlay10, data);
        HardcodedHpItems::set_oran_berry_hp(100, overlay10, data);
        HardcodedHpItems::set_sitrus_berry_hp(50, overlay10, data);
        HardcodedDungeonMisc::set_burn_damage_delay(20, overlay10, data);
        HardcodedDungeonMisc::set_poison_damage_delay(10, overlay10, data);
        HardcodedDungeonMisc::set_bad_poison_damage_delay(2, overlay10, data);
        HardcodedDungeonMusic::set_music_list(demo_dungeon_music(data), overlay10, data);
        HardcodedDungeonMusic::set_random_music_list(demo_random_music(), overlay10, data);
        HardcodedIq::set_intimidator_chance(40, overlay10, data);
    });
    change_overlay(rom, 29, [&](std::vector<uint8_t>& overlay29) {
        HardcodedDungeonMisc::set_belly_loss_turn(0.1, overlay29, data);
        HardcodedDungeonMisc::set_belly_loss_walk_through_walls(5, overlay29, data);
        HardcodedDungeonMisc::set_belly_loss_1000ile_walk_through_walls(250, overlay29, data);
        HardcodedIq::set_nectar_gain(4, overlay29, data);
    });

    put_list_file(rom, ACTOR_LIST_PATH, FileType::SIR0.serialize_model(demo_actors(), {}));
    put_list_file(rom, OBJECT_LIST_PATH, FileType::OBJECT_LIST_BIN.serialize(demo_objects()));
    if (context.options.no_list_files) return;
    put_list_file(rom, INTER_D_PATH, FileType::INTER_D.serialize(demo_interruptions(data)));
    put_list_file(rom, ANIM_PATH, FileType::ANIM.serialize(demo_animations(data)));
}

}  // namespace lanternox_demo
