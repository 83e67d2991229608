// The tables inside the game binaries, one row per value family: every setter's values come back
// through its getter, only bytes inside the family's blocks change, and a refused call leaves the
// copy exactly as it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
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
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace lanternox_files {
namespace {

using Bytes = std::vector<uint8_t>;
// The binaries by section name.
using Binaries = std::map<std::string, Bytes>;
using Getter16 = uint16_t (*)(const Bytes&, const Pmd2Data&);
using Setter = void (*)(long long, Bytes&, const Pmd2Data&);

Binaries demo_binaries(const nds::Rom& rom) {
    // The keys are the section names the blocks are declared under ("arm9", "overlayN"), so
    // inside() can look blocks up by the same key.
    Binaries binaries{{"arm9", rom.arm9()}};
    // Only these overlays are copied; a family may name only binaries from this set.
    for (uint32_t id : {0u, 9u, 10u, 11u, 13u, 29u}) binaries["overlay" + std::to_string(id)] = rom.overlay(id).data;
    return binaries;
}

struct Family {
    // Shown by SCOPED_TRACE in every test.
    std::string name;
    std::vector<std::pair<std::string, std::string>> blocks;  // (binary, block) the family may write
    // Reads only, checking the demo's stored values.
    std::function<void(const Binaries&, const Pmd2Data&)> expect_demo;
    // Writes values that differ from the demo's, so that the byte comparison sees a change.
    std::function<void(Binaries&, const Pmd2Data&)> set;
    // Reads back after set and checks the written values plus some untouched neighbours.
    std::function<void(const Binaries&, const Pmd2Data&)> expect_set;
    std::vector<std::function<void(Binaries&, const Pmd2Data&)>> refused;  // each must throw
};

// A single u16 value: 65535 goes in and comes back; 65536 and -1 are refused.
Family u16_value(std::string name, std::string binary, std::string block, Getter16 get, Setter set, uint16_t demo) {
    // The lambdas capture binary by value. Reads use at(), which throws on a missing key; writes
    // use operator[].
    return {
        name,
        {{binary, block}},
        [=](const Binaries& b, const Pmd2Data& d) { EXPECT_EQ(get(b.at(binary), d), demo); },
        [=](Binaries& b, const Pmd2Data& d) { set(65535, b[binary], d); },
        [=](const Binaries& b, const Pmd2Data& d) { EXPECT_EQ(get(b.at(binary), d), 65535); },
        {[=](Binaries& b, const Pmd2Data& d) { set(65536, b[binary], d); },
         [=](Binaries& b, const Pmd2Data& d) { set(-1, b[binary], d); }},
    };
}

std::vector<Family> families() {
    using DM = HardcodedDungeonMisc;
    using HP = HardcodedHpItems;
    using SR = HardcodedSpawnRate;
    using DMu = HardcodedDungeonMusic;
    using IQ = HardcodedIq;
    using DS = HardcodedDefaultStarters;
    using PT = HardcodedPersonalityTestStarters;
    // Each entry is built in field order: name, blocks, demo check, set, check after set, refused
    // calls.
    return {
        {"HardcodedIq gummi tables, both layouts",
         {{"arm9", "IqGummiGain"}, {"arm9", "IqGummiGainTypes"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto plain = IQ::get_gummi_iq_gains(b.at("arm9"), d, false);
             const auto types = IQ::get_gummi_iq_gains(b.at("arm9"), d, true);
             ASSERT_EQ(plain.size(), 18u);
             ASSERT_EQ(types.size(), 19u);
             // The demo fills cell [i][j] with (i * 7 + j * 3) % 20 + 1. For example, [5][3] is 44
             // % 20 + 1 = 5, and [18][2] of the 19-type layout is 132 % 20 + 1 = 13.
             EXPECT_EQ(plain[5][3], (5 * 7 + 3 * 3) % 20 + 1);
             EXPECT_EQ(types[18][2], (18 * 7 + 2 * 3) % 20 + 1);
             // The belly table adds 5 before the modulo, so [5][3] is 49 % 20 + 1 = 10.
             EXPECT_EQ(IQ::get_gummi_belly_heal(b.at("arm9"), d, false)[5][3], (5 * 7 + 3 * 3 + 5) % 20 + 1);
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto plain = IQ::get_gummi_iq_gains(b.at("arm9"), d, false);
             plain[5][3] = 255;
             IQ::set_gummi_iq_gains(plain, b["arm9"], d, false);
             auto types = IQ::get_gummi_iq_gains(b.at("arm9"), d, true);
             types[3][18] = 0;
             IQ::set_gummi_iq_gains(types, b["arm9"], d, true);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(IQ::get_gummi_iq_gains(b.at("arm9"), d, false)[5][3], 255);
             // [3][5] keeps its demo value of 36 % 20 + 1 = 17, which shows that writing [5][3]
             // changed only that one cell.
             EXPECT_EQ(IQ::get_gummi_iq_gains(b.at("arm9"), d, false)[3][5], (3 * 7 + 5 * 3) % 20 + 1);
             EXPECT_EQ(IQ::get_gummi_iq_gains(b.at("arm9"), d, true)[3][18], 0);
         },
         {[](Binaries& b, const Pmd2Data& d) {
              // A 19-type table where the game's layout is meant.
              IQ::set_gummi_iq_gains(IQ::get_gummi_iq_gains(b.at("arm9"), d, true), b["arm9"], d, false);
          }}},
        {"HardcodedIq skills and groups",
         {{"arm9", "IqSkillRequired"}, {"arm9", "IqSkillRestrictionGroup"}, {"arm9", "CompressedIqGroupSkills"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto skills = IQ::get_iq_skills(b.at("arm9"), d);
             EXPECT_EQ(skills[3], (IqSkill{35, 3}));
             const auto plain = IqGroupsSkills::read_uncompressed(b.at("arm9"), d);
             // There is one list per entry of iq_group_members().
             ASSERT_EQ(plain.size(), iq_group_members().size());
             EXPECT_EQ(plain[1], (std::vector<uint8_t>{2, 12, 22, 32, 42, 52, 62}));
             EXPECT_TRUE(plain.back().empty());
             // Reading the compressed block must give the same lists as the uncompressed block.
             EXPECT_EQ(IqGroupsSkills::read_compressed(b.at("arm9"), d), plain);
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto skills = IQ::get_iq_skills(b.at("arm9"), d);
             // These are the smallest 32-bit and 16-bit signed values, which must round trip
             // unchanged.
             skills[68] = {-2147483648, -32768};
             IQ::set_iq_skills(skills, b["arm9"], d);
             auto groups = IqGroupsSkills::read_compressed(b.at("arm9"), d);
             groups[0] = {0, 71};
             IqGroupsSkills::write_compressed(b["arm9"], groups, d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(IQ::get_iq_skills(b.at("arm9"), d)[68], (IqSkill{-2147483648, -32768}));
             EXPECT_EQ(IqGroupsSkills::read_compressed(b.at("arm9"), d)[0], (std::vector<uint8_t>{0, 71}));
         },
         {[](Binaries& b, const Pmd2Data& d) {
              auto groups = IqGroupsSkills::read_compressed(b.at("arm9"), d);
              groups[2].push_back(72);  // beyond the group's bits
              IqGroupsSkills::write_compressed(b["arm9"], groups, d);
          },
          [](Binaries& b, const Pmd2Data& d) {
              auto groups = IqGroupsSkills::read_compressed(b.at("arm9"), d);
              // One group fewer than expected is refused.
              groups.pop_back();
              IqGroupsSkills::write_compressed(b["arm9"], groups, d);
          }}},
        u16_value("HardcodedIq intimidator", "overlay10", "IntimidatorChance", &IQ::get_intimidator_chance,
                  &IQ::set_intimidator_chance, 40),
        u16_value("HardcodedIq item master", "arm9", "MinIqItemMaster", &IQ::get_min_iq_for_item_master,
                  &IQ::set_min_iq_for_item_master, 7),
        {"HardcodedMenus",
         {{"overlay0", "MainMenuOptions"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto entries = HardcodedMenus::get_menu(MenuType::of(0), b.at("overlay0"), d);
             ASSERT_EQ(entries.size(), 6u);
             EXPECT_EQ(entries.back(), (MenuEntry{0, 0, -1}));
             // Menus 1 and 2 are read from arm9 only. Only menu 0 is written, so the blocks list
             // names just overlay 0.
             const auto game_main = HardcodedMenus::get_menu(MenuType::of(1), b.at("arm9"), d);
             const auto game_sub = HardcodedMenus::get_menu(MenuType::of(2), b.at("arm9"), d);
             EXPECT_EQ(game_main[1].name_id, game_sub[0].name_id) << "one shared name";
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto entries = HardcodedMenus::get_menu(MenuType::of(0), b.at("overlay0"), d);
             // Both ends of the ranges: 65535 and the smallest 32-bit signed value.
             entries[0] = {65535, 1, -2147483648};
             HardcodedMenus::set_menu(MenuType::of(0), entries, b["overlay0"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(HardcodedMenus::get_menu(MenuType::of(0), b.at("overlay0"), d)[0],
                       (MenuEntry{65535, 1, -2147483648}));
         },
         {[](Binaries& b, const Pmd2Data& d) {
              auto entries = HardcodedMenus::get_menu(MenuType::of(0), b.at("overlay0"), d);
              // A menu one entry short is refused.
              entries.pop_back();
              HardcodedMenus::set_menu(MenuType::of(0), entries, b["overlay0"], d);
          },
          [](Binaries&, const Pmd2Data&) { (void)MenuType::of(99); }}},
        {"HardcodedRankUpTable and HardcodedTactics",
         {{"arm9", "RankUpTable"}, {"arm9", "TacticsUnlockLevel"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto ranks = HardcodedRankUpTable::get_rank_up_table(b.at("arm9"), d);
             ASSERT_EQ(ranks.size(), 13u);
             EXPECT_EQ(ranks[2], Rank(11357, 900, 32, 7));
             EXPECT_EQ(HardcodedTactics::get_unlock_levels(b.at("arm9"), d).size(), 12u);
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto ranks = HardcodedRankUpTable::get_rank_up_table(b.at("arm9"), d);
             // The second field takes the largest unsigned 32-bit value.
             ranks[12] = Rank(1, 4294967295u, 0, 2);
             HardcodedRankUpTable::set_rank_up_table(ranks, b["arm9"], d);
             auto levels = HardcodedTactics::get_unlock_levels(b.at("arm9"), d);
             // A level of -1 is stored and read back as -1.
             levels[11] = -1;
             HardcodedTactics::set_unlock_levels(levels, b["arm9"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(HardcodedRankUpTable::get_rank_up_table(b.at("arm9"), d)[12], Rank(1, 4294967295u, 0, 2));
             EXPECT_EQ(HardcodedTactics::get_unlock_levels(b.at("arm9"), d)[11], -1);
         },
         {[](Binaries& b, const Pmd2Data& d) {
              auto levels = HardcodedTactics::get_unlock_levels(b.at("arm9"), d);
              // One level more than the table holds is refused.
              levels.push_back(1);
              HardcodedTactics::set_unlock_levels(levels, b["arm9"], d);
          }}},
        {"HardcodedDungeonMusic",
         {{"overlay10", "MusicList"}, {"overlay10", "RandomMusicList"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto list = DMu::get_music_list(b.at("overlay10"), d);
             ASSERT_EQ(list.size(), 40u);
             EXPECT_EQ(list[0], DungeonMusicEntry(std::nullopt, 1, false));
             EXPECT_EQ(list[1], DungeonMusicEntry(std::nullopt, 5, true));
             EXPECT_EQ(list[2], DungeonMusicEntry(std::nullopt, 999, false));
             // The demo's sixth entry holds a value equal to the number of BGMs in the static
             // data.
             EXPECT_EQ(list[5].track_or_ref, d.script_data.bgms.size());
             const auto random = DMu::get_random_music_list(b.at("overlay10"), d);
             ASSERT_EQ(random.size(), 6u);
             EXPECT_EQ(random[2], (RandomMusicList{9, 10, 11, 13}));
             for (const RandomMusicList& tracks : random) {
                 // Every track in the random lists must be a known BGM id.
                 for (uint16_t track : tracks) EXPECT_TRUE(d.script_data.bgms_by_id().contains(track)) << track;
             }
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto list = DMu::get_music_list(b.at("overlay10"), d);
             list[3] = DungeonMusicEntry(std::nullopt, 0x7fff, true);
             list[4] = DungeonMusicEntry(0x8003);
             DMu::set_music_list(list, b["overlay10"], d);
             auto random = DMu::get_random_music_list(b.at("overlay10"), d);
             // 0xffff is accepted in a random list even though it is not a known BGM.
             random[5] = {0xffff, 0, 1, 2};
             DMu::set_random_music_list(random, b["overlay10"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             const auto list = DMu::get_music_list(b.at("overlay10"), d);
             EXPECT_EQ(list[3], DungeonMusicEntry(std::nullopt, 0x7fff, true));
             EXPECT_EQ(list[4], DungeonMusicEntry(std::nullopt, 3, true));
             EXPECT_EQ(list[5].track_or_ref, d.script_data.bgms.size()) << "the rest is unchanged";
             EXPECT_EQ(DMu::get_random_music_list(b.at("overlay10"), d)[5], (RandomMusicList{0xffff, 0, 1, 2}));
         },
         {[](Binaries& b, const Pmd2Data& d) {
              auto list = DMu::get_music_list(b.at("overlay10"), d);
              list[7].track_or_ref = 0x8000;  // would set the random flag
              DMu::set_music_list(list, b["overlay10"], d);
          },
          [](Binaries& b, const Pmd2Data& d) {
              auto list = DMu::get_music_list(b.at("overlay10"), d);
              // A list one entry short is refused.
              list.pop_back();
              DMu::set_music_list(list, b["overlay10"], d);
          },
          [](Binaries& b, const Pmd2Data& d) {
              auto random = DMu::get_random_music_list(b.at("overlay10"), d);
              // One random list more than the block holds is refused.
              random.push_back({1, 1, 1, 1});
              DMu::set_random_music_list(random, b["overlay10"], d);
          }}},
        {"HardcodedTextSpeed",
         {{"arm9", "TextSpeed"}},
         [](const Binaries& b, const Pmd2Data& d) {
             // The demo's text speed is 3.
             EXPECT_EQ(HardcodedTextSpeed::get_text_speed(b.at("arm9"), d), 3);
         },
         [](Binaries& b, const Pmd2Data& d) { HardcodedTextSpeed::set_text_speed(255, b["arm9"], d); },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(HardcodedTextSpeed::get_text_speed(b.at("arm9"), d), 255);
         },
         {[](Binaries& b, const Pmd2Data& d) { HardcodedTextSpeed::set_text_speed(256, b["arm9"], d); },
          [](Binaries& b, const Pmd2Data& d) { HardcodedTextSpeed::set_text_speed(-1, b["arm9"], d); }}},
        {"HardcodedMainMenuMusic",
         {{"overlay0", "MainMenuMusic"}, {"overlay9", "MainMenuMusic"}},
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(HardcodedMainMenuMusic::get_main_menu_music(b.at("overlay0"), d), 5);
         },
         [](Binaries& b, const Pmd2Data& d) {
             // The extra argument is overlay 9's copy, which receives the same id as overlay 0.
             HardcodedMainMenuMusic::set_main_menu_music(0xbeef, b["overlay0"], d, b["overlay9"]);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(HardcodedMainMenuMusic::get_main_menu_music(b.at("overlay0"), d), 0xbeef);
             // Overlay 9 holds the same id in its own block.
             EXPECT_EQ(BinaryTable::find(d, "overlay9", "MainMenuMusic", "u16").read_one(b.at("overlay9")), 0xbeef);
         },
         {[](Binaries& b, const Pmd2Data& d) {
              // One past the u16 range is refused for both overlays.
              HardcodedMainMenuMusic::set_main_menu_music(65536, b["overlay0"], d, b["overlay9"]);
          },
          [](Binaries& b, const Pmd2Data& d) {
              // Overlay 0 would fit; the too short overlay 9 refuses the whole call.
              Bytes short_overlay9(16);
              HardcodedMainMenuMusic::set_main_menu_music(7, b["overlay0"], d, short_overlay9);
          }}},
        u16_value("HardcodedSpawnRate normal", "overlay10", "SpawnDelayNormal", &SR::get_normal_spawn_rate,
                  &SR::set_normal_spawn_rate, 36),
        u16_value("HardcodedSpawnRate stolen", "overlay10", "SpawnDelayStolen", &SR::get_stolen_spawn_rate,
                  &SR::set_stolen_spawn_rate, 5),
        {"HardcodedDungeonMisc belly loss per turn",
         {{"overlay29", "BellyLossPerTurn"}},
         [](const Binaries& b, const Pmd2Data& d) { EXPECT_EQ(DM::get_belly_loss_turn(b.at("overlay29"), d), 0.1); },
         [](Binaries& b, const Pmd2Data& d) { DM::set_belly_loss_turn(-1.25, b["overlay29"], d); },
         [](const Binaries& b, const Pmd2Data& d) { EXPECT_EQ(DM::get_belly_loss_turn(b.at("overlay29"), d), -1.25); },
         {[](Binaries& b, const Pmd2Data& d) {
              DM::set_belly_loss_turn(std::numeric_limits<double>::infinity(), b["overlay29"], d);
          },
          [](Binaries& b, const Pmd2Data& d) { DM::set_belly_loss_turn(std::nan(""), b["overlay29"], d); },
          [](Binaries& b, const Pmd2Data& d) { DM::set_belly_loss_turn(214748.5, b["overlay29"], d); },
          [](Binaries& b, const Pmd2Data& d) { DM::set_belly_loss_turn(-214749, b["overlay29"], d); }}},
        u16_value("HardcodedDungeonMisc walk through walls", "overlay29", "BellyLossWalkThroughWalls",
                  &DM::get_belly_loss_walk_through_walls, &DM::set_belly_loss_walk_through_walls, 5),
        u16_value("HardcodedDungeonMisc walk through walls 1000ths", "overlay29", "BellyLossWalkThroughWalls1000ths",
                  &DM::get_belly_loss_1000ile_walk_through_walls, &DM::set_belly_loss_1000ile_walk_through_walls, 250),
        u16_value("HardcodedDungeonMisc ginseng", "overlay10", "GinsengIncreaseBy3Chance",
                  &DM::get_ginseng_increase_by_3_chance, &DM::set_ginseng_increase_by_3_chance, 12),
        u16_value("HardcodedDungeonMisc burn", "overlay10", "BurnDamageDelay", &DM::get_burn_damage_delay,
                  &DM::set_burn_damage_delay, 20),
        u16_value("HardcodedDungeonMisc poison", "overlay10", "PoisonDamageDelay", &DM::get_poison_damage_delay,
                  &DM::set_poison_damage_delay, 10),
        u16_value("HardcodedDungeonMisc bad poison", "overlay10", "BadPoisonDamageDelay",
                  &DM::get_bad_poison_damage_delay, &DM::set_bad_poison_damage_delay, 2),
        u16_value("HardcodedHpItems life seed", "overlay10", "LifeSeedHp", &HP::get_life_seed_hp, &HP::set_life_seed_hp,
                  10),
        u16_value("HardcodedHpItems oran berry", "overlay10", "OranBerryHp", &HP::get_oran_berry_hp,
                  &HP::set_oran_berry_hp, 100),
        u16_value("HardcodedHpItems sitrus berry", "overlay10", "SitrusBerryHp", &HP::get_sitrus_berry_hp,
                  &HP::set_sitrus_berry_hp, 50),
        u16_value("HardcodedDefaultStarters player", "arm9", "DefaultPlayerId", &DS::get_player_md_id,
                  &DS::set_player_md_id, 4),
        u16_value("HardcodedDefaultStarters partner", "arm9", "DefaultPartnerId", &DS::get_partner_md_id,
                  &DS::set_partner_md_id, 7),
        {"HardcodedDefaultStarters levels",
         {{"arm9", "PlayerStartLevel"}, {"arm9", "PartnerStartLevel"}},
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(DS::get_player_level(b.at("arm9"), d), 5);
             EXPECT_EQ(DS::get_partner_level(b.at("arm9"), d), 6);
         },
         [](Binaries& b, const Pmd2Data& d) {
             DS::set_player_level(255, b["arm9"], d);
             DS::set_partner_level(0, b["arm9"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(DS::get_player_level(b.at("arm9"), d), 255);
             EXPECT_EQ(DS::get_partner_level(b.at("arm9"), d), 0);
         },
         {[](Binaries& b, const Pmd2Data& d) { DS::set_player_level(256, b["arm9"], d); },
          [](Binaries& b, const Pmd2Data& d) { DS::set_partner_level(-1, b["arm9"], d); }}},
        {"HardcodedDungeons marker placements",
         {{"arm9", "MapMarkerPlacements"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto markers = HardcodedDungeons::get_marker_placements(b.at("arm9"), d);
             ASSERT_EQ(markers.size(), 200u);
             // The demo marks unused entries with -1 in all four fields.
             EXPECT_EQ(markers[16], (MapMarkerPlacement{-1, -1, -1, -1}));
             EXPECT_EQ(markers[10], (MapMarkerPlacement{268, 7, 0, 0}));
             // The demo's fourth entry works out to {4, -1, 48, 28}.
             EXPECT_EQ(markers[4], (MapMarkerPlacement{4, -1, 16 + 4 * 8, 12 + 4 * 4}));
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto markers = HardcodedDungeons::get_marker_placements(b.at("arm9"), d);
             // Both ends of the signed 16-bit range, plus two ordinary values.
             markers[199] = {-32768, 32767, -2, 300};
             HardcodedDungeons::set_marker_placements(markers, b["arm9"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             const auto markers = HardcodedDungeons::get_marker_placements(b.at("arm9"), d);
             EXPECT_EQ(markers[199], (MapMarkerPlacement{-32768, 32767, -2, 300}));
             EXPECT_EQ(markers[16], (MapMarkerPlacement{-1, -1, -1, -1}));
         },
         {[](Binaries& b, const Pmd2Data& d) {
             auto markers = HardcodedDungeons::get_marker_placements(b.at("arm9"), d);
             // One entry fewer than the 200 is refused.
             markers.pop_back();
             HardcodedDungeons::set_marker_placements(markers, b["arm9"], d);
         }}},
        {"HardcodedRecruitmentTables, lists of different lengths",
         {{"overlay11", "RecruitmentTableSpecies"},
          {"overlay11", "RecruitmentTableLevels"},
          {"overlay11", "RecruitmentTableLocations"}},
         [](const Binaries& b, const Pmd2Data& d) {
             using RT = HardcodedRecruitmentTables;
             const auto species = RT::get_monster_species_list(b.at("overlay11"), d);
             const auto levels = RT::get_monster_levels_list(b.at("overlay11"), d);
             const auto locations = RT::get_monster_locations_list(b.at("overlay11"), d);
             ASSERT_EQ(species.size(), 616u);
             ASSERT_EQ(levels.size(), 616u);
             // The locations list is longer than the other two, so each list has its own length
             // rather than one shared count.
             ASSERT_EQ(locations.size(), 620u);
             // 615 * 13 % 550 is 7995 % 550 = 295, so the value is 296.
             EXPECT_EQ(species[615], 1 + 615 * 13 % 550);
             EXPECT_EQ(levels[99], 100);
             // 619 * 7 % 180 is 4333 % 180 = 13.
             EXPECT_EQ(locations[619], 619 * 7 % 180);
         },
         [](Binaries& b, const Pmd2Data& d) {
             using RT = HardcodedRecruitmentTables;
             auto species = RT::get_monster_species_list(b.at("overlay11"), d);
             auto levels = RT::get_monster_levels_list(b.at("overlay11"), d);
             auto locations = RT::get_monster_locations_list(b.at("overlay11"), d);
             species[0] = 65535;
             levels[615] = 0;
             locations[619] = 255;
             // The three lists are validated together before any setter writes, so a mismatch is
             // caught before the first write.
             RT::check_lists(species, levels, locations, b.at("overlay11"), d);
             RT::set_monster_species_list(species, b["overlay11"], d);
             RT::set_monster_levels_list(levels, b["overlay11"], d);
             RT::set_monster_locations_list(locations, b["overlay11"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             using RT = HardcodedRecruitmentTables;
             EXPECT_EQ(RT::get_monster_species_list(b.at("overlay11"), d)[0], 65535);
             // Species 1 keeps its demo value, 1 + 13 % 550 = 14.
             EXPECT_EQ(RT::get_monster_species_list(b.at("overlay11"), d)[1], 1 + 13);
             EXPECT_EQ(RT::get_monster_levels_list(b.at("overlay11"), d)[615], 0);
             EXPECT_EQ(RT::get_monster_locations_list(b.at("overlay11"), d)[619], 255);
         },
         {[](Binaries& b, const Pmd2Data& d) {
              // The shorter length of the other two lists is not the locations list's.
              using RT = HardcodedRecruitmentTables;
              auto locations = RT::get_monster_locations_list(b.at("overlay11"), d);
              // Cut to 616, the other lists' length, the locations list is one of the wrong length
              // and is refused.
              locations.resize(616);
              RT::set_monster_locations_list(locations, b["overlay11"], d);
          },
          [](Binaries& b, const Pmd2Data& d) {
              using RT = HardcodedRecruitmentTables;
              auto species = RT::get_monster_species_list(b.at("overlay11"), d);
              auto locations = RT::get_monster_locations_list(b.at("overlay11"), d);
              locations.push_back(1);
              // check_lists refuses a locations list one longer than the block, even though no
              // setter is called.
              RT::check_lists(species, RT::get_monster_levels_list(b.at("overlay11"), d), locations,
                              b.at("overlay11"), d);
          }}},
        {"HardcodedDefaultStarters special episode characters",
         {{"arm9", "SpecialEpisodePcs"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto pcs = DS::get_special_episode_pcs(b.at("arm9"), d);
             ASSERT_EQ(pcs.size(), 5u);
             // The second field works out to 5 + 3 * 37 = 116 in the demo.
             EXPECT_EQ(pcs[3], (SpecialEpisodePc{255, 5 + 3 * 37, 94, 95, 96, 97, true, 35, 300, 50}));
             EXPECT_FALSE(pcs[0].do_not_fix_entire_moveset);
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto pcs = DS::get_special_episode_pcs(b.at("arm9"), d);
             // Sample values, including 65535 in several fields and 256 in the second field.
             pcs[0] = {65535, 256, 0, 1, 2, 65535, true, 100, 999, 65535};
             DS::set_special_episode_pcs(pcs, b["arm9"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             const auto pcs = DS::get_special_episode_pcs(b.at("arm9"), d);
             EXPECT_EQ(pcs[0], (SpecialEpisodePc{65535, 256, 0, 1, 2, 65535, true, 100, 999, 65535}));
             // The last entry keeps its demo id, so the write changed only entry 0.
             EXPECT_EQ(pcs[4].poke_id, 390);
         },
         {[](Binaries& b, const Pmd2Data& d) {
             auto pcs = DS::get_special_episode_pcs(b.at("arm9"), d);
             // A sixth entry is one more than the block holds and is refused.
             pcs.push_back({});
             DS::set_special_episode_pcs(pcs, b["arm9"], d);
         }}},
        {"ExtraDungeonDataList",
         {{"arm9", "ExtraDungeonData"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto entries = ExtraDungeonDataList::read(b.at("arm9"), d);
             ASSERT_EQ(entries.size(), 180u);
             // The demo mixes set and unset fields, and -1 in the second index marks its absence.
             EXPECT_EQ(entries[43], (ExtraDungeonDataEntry{2, 3, true, true, false, true}));
             EXPECT_EQ(entries[23], (ExtraDungeonDataEntry{1, -1, true, true, true, false}));
             EXPECT_EQ(entries[0], (ExtraDungeonDataEntry{-1, -1, false, false, false, false}));
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto entries = ExtraDungeonDataList::read(b.at("arm9"), d);
             // 127 and -128 are the two ends of a signed byte.
             entries[0] = {127, -128, true, false, true, false};
             entries[179] = {-1, -1, false, true, false, true};
             ExtraDungeonDataList::write(entries, b["arm9"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             const auto entries = ExtraDungeonDataList::read(b.at("arm9"), d);
             EXPECT_EQ(entries[0], (ExtraDungeonDataEntry{127, -128, true, false, true, false}));
             EXPECT_EQ(entries[179], (ExtraDungeonDataEntry{-1, -1, false, true, false, true}));
             EXPECT_EQ(entries[43], (ExtraDungeonDataEntry{2, 3, true, true, false, true}));
         },
         {[](Binaries& b, const Pmd2Data& d) {
              auto entries = ExtraDungeonDataList::read(b.at("arm9"), d);
              entries.pop_back();
              ExtraDungeonDataList::write(entries, b["arm9"], d);
          },
          [](Binaries& b, const Pmd2Data& d) {
              auto entries = ExtraDungeonDataList::read(b.at("arm9"), d);
              // 128 is one past the largest signed byte.
              entries[5].guest2_index = 128;
              ExtraDungeonDataList::write(entries, b["arm9"], d);
          }}},
        {"GuestPokemonList",
         {{"arm9", "GuestMonsterCount"}, {"arm9", "GuestMonsterData"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto guests = GuestPokemonList::read(b.at("arm9"), d);
             ASSERT_EQ(guests.size(), 20u);
             // The demo list leaves room below the maximum, so the set can grow it.
             EXPECT_LT(guests.size(), GuestPokemonList::get_max_entries(d));
             // The demo's formula for entry 19 gives 0x10000 * 19 + 19.
             EXPECT_EQ(guests[19].unk1, 0x10000u * 19 + 19);
             EXPECT_EQ(guests[19].exp, 70000u + 19000u);
             EXPECT_EQ(guests[2].moves, (std::array<uint16_t, 4>{6, 7, 8, 9}));
             EXPECT_EQ(guests[2].sp_def, 15);
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto guests = GuestPokemonList::read(b.at("arm9"), d);
             // Removing the first entry shifts the rest down by one; resizing then pads the list
             // with default GuestPokemon up to the maximum.
             guests.erase(guests.begin());
             guests.resize(GuestPokemonList::get_max_entries(d));
             // The largest unsigned 32-bit value goes into the new last entry.
             guests.back().exp = 0xffffffff;
             guests.back().unk1 = 0x12345678;
             GuestPokemonList::write(guests, b["arm9"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             const auto guests = GuestPokemonList::read(b.at("arm9"), d);
             // A full list of exactly the maximum is accepted.
             ASSERT_EQ(guests.size(), GuestPokemonList::get_max_entries(d));
             EXPECT_EQ(guests[0].poke_id, 1 + 17);
             EXPECT_EQ(guests.back().exp, 0xffffffffu);
             EXPECT_EQ(guests.back().unk1, 0x12345678u);
             // After the shift, entries 0 to 18 hold the old 1 to 19, so entry 19 is the first
             // padded default.
             EXPECT_EQ(guests[19], GuestPokemon{});
         },
         {[](Binaries& b, const Pmd2Data& d) {
             auto guests = GuestPokemonList::read(b.at("arm9"), d);
             // One entry past the maximum is refused.
             guests.resize(GuestPokemonList::get_max_entries(d) + 1);
             GuestPokemonList::write(guests, b["arm9"], d);
         }}},
        {"HardcodedPersonalityTestStarters",
         {{"overlay13", "PersonalityTestPlayers"}, {"overlay13", "PersonalityTestPartners"}},
         [](const Binaries& b, const Pmd2Data& d) {
             const auto players = PT::get_player_md_ids(b.at("overlay13"), d);
             ASSERT_EQ(players.size(), 32u);
             EXPECT_EQ(players[0], 3);
             // The demo fills player i with 3 + 7 * i and partner i with 10 + 20 * i.
             EXPECT_EQ(players[31], 3 + 7 * 31);
             const auto partners = PT::get_partner_md_ids(b.at("overlay13"), d);
             ASSERT_EQ(partners.size(), 21u);
             EXPECT_EQ(partners[20], 10 + 20 * 20);
         },
         [](Binaries& b, const Pmd2Data& d) {
             auto players = PT::get_player_md_ids(b.at("overlay13"), d);
             players[31] = 65535;
             PT::set_player_md_ids(players, b["overlay13"], d);
             auto partners = PT::get_partner_md_ids(b.at("overlay13"), d);
             partners[0] = 0;
             PT::set_partner_md_ids(partners, b["overlay13"], d);
         },
         [](const Binaries& b, const Pmd2Data& d) {
             EXPECT_EQ(PT::get_player_md_ids(b.at("overlay13"), d)[31], 65535);
             // Player 30 keeps its demo value, so the write reached only the last entry.
             EXPECT_EQ(PT::get_player_md_ids(b.at("overlay13"), d)[30], 3 + 7 * 30);
             EXPECT_EQ(PT::get_partner_md_ids(b.at("overlay13"), d)[0], 0);
         },
         {[](Binaries& b, const Pmd2Data& d) {
              auto players = PT::get_player_md_ids(b.at("overlay13"), d);
              players.pop_back();
              // A player list one short is refused.
              PT::set_player_md_ids(players, b["overlay13"], d);
          },
          [](Binaries& b, const Pmd2Data& d) {
              auto partners = PT::get_partner_md_ids(b.at("overlay13"), d);
              partners.push_back(1);
              // A partner list one longer is refused.
              PT::set_partner_md_ids(partners, b["overlay13"], d);
          }}},
    };
}

class HardcodedTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The ROM and its static data are built once for the whole suite and shared by every test
        // in it.
        rom = std::make_unique<nds::Rom>(lanternox_demo::build_demo_rom({.small = true}));
        data = get_orvik_config_for_rom(*rom);
    }
    static void TearDownTestSuite() {
        // Freed after the suite, so the static members hold nothing once it ends.
        rom.reset();
        data.reset();
    }

    // Whether `index` of `binary` lies inside one of the blocks.
    static bool inside(const Family& family, const std::string& binary, size_t index) {
        // Only blocks declared for the given binary count. The range is half-open, [offset, offset
        // + length).
        for (const auto& [name, block_name] : family.blocks) {
            if (name != binary) continue;
            // The block's offset and length come from the suite's static data, the same data the
            // setters use.
            const Pmd2BinaryBlock& block = data->bin_sections.get(name).blocks.get(block_name);
            if (index >= block.offset && index < block.offset + block.length) return true;
        }
        return false;
    }

    // static inline lets the members be defined inside the class without a separate definition.
    static inline std::unique_ptr<nds::Rom> rom;
    static inline std::shared_ptr<Pmd2Data> data;
};

TEST_F(HardcodedTables, TheDemoHoldsItsValues) {
    const Binaries binaries = demo_binaries(*rom);
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        // The checks read only, so one set of binaries serves every family.
        family.expect_demo(binaries, *data);
    }
}

TEST_F(HardcodedTables, EachSetterComesBackThroughItsGetterAndWritesOnlyItsBlocks) {
    const Binaries original = demo_binaries(*rom);
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        // Each family gets a fresh copy, so the changes of one family never leak into the checks
        // of the next.
        Binaries changed = original;
        family.set(changed, *data);
        family.expect_set(changed, *data);
        size_t differing = 0;
        for (const auto& [binary, bytes] : original) {
            const Bytes& now = changed.at(binary);
            // No setter may grow or shrink a binary.
            ASSERT_EQ(now.size(), bytes.size()) << binary;
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (now[i] == bytes[i]) continue;
                ++differing;
                // Any changed byte outside the family's declared blocks is reported with its
                // binary and offset.
                EXPECT_TRUE(inside(family, binary, i)) << binary << " changed at " << i;
            }
        }
        // At least one byte must change, so a setter that writes nothing cannot pass.
        EXPECT_GT(differing, 0u) << "the sample values differ from the demo's";
    }
}

TEST_F(HardcodedTables, RefusedCallsLeaveTheCopyUntouched) {
    const Binaries original = demo_binaries(*rom);
    for (const Family& family : families()) {
        for (size_t i = 0; i < family.refused.size(); ++i) {
            SCOPED_TRACE(family.name + ", refused call " + std::to_string(i));
            Binaries copy = original;
            // Each refused call gets a fresh copy, and the Error base class catches any kind of
            // refusal.
            EXPECT_THROW(family.refused[i](copy, *data), Error);
            // Map equality compares every binary byte for byte, including those the family never
            // names.
            EXPECT_TRUE(copy == original);
        }
    }
}

TEST_F(HardcodedTables, ValuesTooWideForTheirFieldCarryTheFieldsRange) {
    Bytes arm9 = rom->arm9();
    try {
        // The error must carry the range of the field that overflowed.
        HardcodedTextSpeed::set_text_speed(300, arm9, *data);
        FAIL() << "300 fits no u8";
    } catch (const OverflowError& error) {
        // These are the u8 limits.
        EXPECT_EQ(error.min, 0);
        EXPECT_EQ(error.max, 255);
    }
    Bytes overlay29 = rom->overlay(29).data;
    try {
        HardcodedDungeonMisc::set_belly_loss_turn(1e9, overlay29, *data);
        FAIL() << "1e9 lies outside the belly loss encoding";
    } catch (const OverflowError& error) {
        // The limits come from the class's own constants, not from the width of the raw integer
        // field.
        EXPECT_EQ(error.min, HardcodedDungeonMisc::BELLY_LOSS_TURN_MIN);
        EXPECT_EQ(error.max, HardcodedDungeonMisc::BELLY_LOSS_TURN_MAX);
    }
}

TEST_F(HardcodedTables, BellyLossPerTurnRoundsToItsStep) {
    Bytes overlay29 = rom->overlay(29).data;
    struct Case {
        double in, out;
    };
    // Values round to the nearest step of 0.0001: 0.00004 becomes 0, 0.00006 becomes 0.0001, and
    // negative values round the same way.
    for (const Case c : {Case{0.25, 0.25}, Case{0.1, 0.1}, Case{0.00004, 0}, Case{0.00006, 0.0001},
                         Case{-0.00006, -0.0001}, Case{-3, -3}, Case{214748, 214748}}) {
        SCOPED_TRACE(c.in);
        // The same copy is reused, and each set overwrites the previous value.
        HardcodedDungeonMisc::set_belly_loss_turn(c.in, overlay29, *data);
        EXPECT_EQ(HardcodedDungeonMisc::get_belly_loss_turn(overlay29, *data), c.out);
    }
}

TEST(BinaryTable, TypesParseAndBadOnesAreRefused) {
    const TableType array = TableType::parse("u16[32]");
    EXPECT_EQ(array.element, TableElement::U16);
    EXPECT_EQ(array.count, 32u);
    // 32 u16 elements take 64 bytes.
    EXPECT_EQ(array.byte_length(), 64u);
    const TableType one = TableType::parse("i32");
    // A type without brackets holds one element.
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.min(), std::numeric_limits<int32_t>::min());
    // Refused: an empty string, an unsupported width, broken or empty brackets, a zero count, a
    // non-numeric count, a negative count, uppercase, and a count too large.
    for (const char* bad : {"", "u12", "u16[", "u16[]", "u16[0]", "u16[3x]", "u16[-1]", "U16", "u16[99999999999]"}) {
        EXPECT_THROW(TableType::parse(bad), Error) << bad;
    }
}

TEST(BinaryTable, ReadsAndWritesArraysOfSignedAndUnsignedElements) {
    // Blocks of a static data of our own, as a later family's would be.
    Pmd2Binary binary;
    binary.name = "overlay13";
    binary.length = 0x3000;
    auto block = [](const char* name, uint32_t offset, uint32_t length, const char* type) {
        Pmd2BinaryBlock made;
        made.name = name;
        made.offset = offset;
        made.length = length;
        made.type = type;
        return made;
    };
    // Offset 4 and length 6 match three 2-byte elements.
    binary.blocks.add(block("Signed", 4, 6, "i16[3]"));
    binary.blocks.add(block("Wrong", 16, 5, "u16[3]"));
    Pmd2Data own;
    own.bin_sections.add(binary);
    Bytes bytes(12, 0xaa);
    const BinaryTable table = BinaryTable::find(own, "overlay13", "Signed", "i16[3]");
    const std::vector<long long> values = {-32768, -1, 32767};
    table.write(values, bytes);
    // Each value is written little-endian at offsets 4 to 9: -32768 as 00 80, -1 as ff ff, 32767
    // as ff 7f. The 0xaa bytes around the block stay as they were.
    EXPECT_EQ(bytes, (Bytes{0xaa, 0xaa, 0xaa, 0xaa, 0x00, 0x80, 0xff, 0xff, 0xff, 0x7f, 0xaa, 0xaa}));
    EXPECT_EQ(table.read(bytes), values);

    // A list of the wrong length, a value too wide, bytes too short: refused before any write.
    const Bytes before = bytes;
    EXPECT_THROW(table.write(std::vector<long long>{1, 2}, bytes), Error);
    // 32768 is one past the i16 maximum.
    EXPECT_THROW(table.write(std::vector<long long>{1, 2, 32768}, bytes), OverflowError);
    Bytes too_short(9, 0);
    // 9 bytes end before the block's end at 4 + 6 = 10.
    EXPECT_THROW(table.write(std::vector<long long>{1, 2, 3}, too_short), Error);
    EXPECT_EQ(too_short, Bytes(9, 0));
    EXPECT_THROW((void)table.read(too_short), FormatError);
    EXPECT_EQ(bytes, before);

    // A block missing, of another type, or of a length its type does not have.
    EXPECT_THROW(BinaryTable::find(own, "overlay13", "Missing", "u8"), Error);
    EXPECT_THROW(BinaryTable::find(own, "overlay99", "Signed", "i16[3]"), Error);
    // The block exists, but a different type is asked for than the one it declares.
    EXPECT_THROW(BinaryTable::find(own, "overlay13", "Signed", "u16[3]"), Error);
    EXPECT_THROW(BinaryTable::find(own, "overlay13", "Wrong", "u16[3]"), Error);
}

TEST(BinaryTable, AFamilyRefusesStaticDataWhoseBlockDoesNotFit) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    // The demo's static data with overlay 9's block declared as a u8.
    auto demo_data = get_orvik_config_for_rom(rom);
    auto data = std::make_shared<Pmd2Data>();
    // Each binary is copied, and only overlay 9's declared type is changed before the copy joins
    // the new static data.
    for (Pmd2Binary binary : demo_data->bin_sections) {
        if (binary.name == "overlay9") binary.blocks.get("MainMenuMusic").type = "u8";
        data->bin_sections.add(std::move(binary));
    }
    Bytes overlay0 = rom.overlay(0).data;
    Bytes overlay9 = rom.overlay(9).data;
    // The family expects a u16 block in overlay 9 and must refuse the u8 declaration.
    EXPECT_THROW(HardcodedMainMenuMusic::set_main_menu_music(7, overlay0, *data, overlay9), Error);
    EXPECT_EQ(overlay0, rom.overlay(0).data) << "the other binary is not written either";
    // Neither binary may be touched, so the block check happens before the first write.
    EXPECT_EQ(overlay9, rom.overlay(9).data);
}

}  // namespace
}  // namespace lanternox_files
