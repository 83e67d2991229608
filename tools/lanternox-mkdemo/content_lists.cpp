// Values of the tables inside the game binaries that the lists editors show, written through the
// same table functions the editor uses. Each is a number no random filler would give, so a reader
// that misses its block shows at once.
#include <functional>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/hardcoded/binary_table.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_misc.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"
#include "lanternox_files/hardcoded/hardcoded_hp_items.h"
#include "lanternox_files/hardcoded/hardcoded_iq.h"
#include "lanternox_files/hardcoded/hardcoded_menus.h"
#include "lanternox_files/hardcoded/hardcoded_ranks_tactics.h"
#include "lanternox_files/hardcoded/hardcoded_main_menu_music.h"
#include "lanternox_files/hardcoded/hardcoded_spawn_rate.h"
#include "lanternox_files/hardcoded/hardcoded_text_speed.h"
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
    rom.set_arm9(std::move(arm9));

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
}

}  // namespace lanternox_demo
