/*
 * Checks the monster files of the demo ROM in its plain (600/554) and expanded (2048/2048)
 * variants. The files covered are level tables, move files, personalities, evolutions, name sort
 * lists, the hard-coded sprite and idle-animation tables, and the agreement of sprite sizes. Each
 * variant's ROM is built once and shared. Most tests loop over VARIANTS so each check runs under
 * both variants' counts. The sprite-size test sets the process-wide MD counts to the variant's own
 * and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/hardcoded_monster_tables.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/md_evo.h"
#include "lanternox_files/monster/sprite_size.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {
namespace {

struct Variant {
    const char* name;
    bool expanded;
    size_t num_entities;
    size_t max_possible;
};
// Each variant's num_entities and max_possible serve both as expected list sizes and as MD
// properties.
constexpr Variant VARIANTS[] = {{"plain", false, 600, 554}, {"expanded", true, 2048, 2048}};

const nds::Rom& demo(bool expanded) {
    // Control passes both static declarations on the first call, so both variants are built then,
    // whichever one is asked for.
    static const nds::Rom plain = lanternox_demo::build_demo_rom({.small = true, .expanded = false});
    static const nds::Rom wide = lanternox_demo::build_demo_rom({.small = true, .expanded = true});
    return expanded ? wide : plain;
}

TEST(DemoMonsterFiles, LevelItemsHoldAHundredLevelsForFewerMonstersThanFirstForms) {
    for (const auto& v : VARIANTS) {
        SCOPED_TRACE(v.name);
        auto pack = FileType::BIN_PACK.deserialize(demo(v.expanded).get_file(M_LEVEL_BIN_PATH));
        ASSERT_GT(pack->size(), 1u);
        // The level pack must hold fewer items than num_entities - 1.
        EXPECT_LT(pack->size(), v.num_entities - 1);
        std::vector<uint16_t> first_hp;
        for (size_t i = 0; i < pack->size(); ++i) {
            auto entry = FileType::LEVEL_BIN_ENTRY.decode_item(pack->get(i));
            ASSERT_EQ(entry->levels.size(), 100u) << "item " << i;
            // Collects level index 1's HP growth; after sort and unique, more than 3 distinct
            // values must remain.
            first_hp.push_back(entry->levels[1].hp_growth);
        }
        std::sort(first_hp.begin(), first_hp.end());
        EXPECT_GT(std::unique(first_hp.begin(), first_hp.end()) - first_hp.begin(), 3) << "growths do not vary";
    }
}

TEST(DemoMonsterFiles, MoveFilesHaveTiesTmHmAndEggMovesAndFewerLearnsetsThanEntities) {
    for (const auto& v : VARIANTS) {
        for (const char* path : {WAZA_P_PATH, WAZA_P2_PATH}) {
            SCOPED_TRACE(std::string(v.name) + " " + path);
            auto waza = FileType::WAZA_P.deserialize(demo(v.expanded).get_file(path));
            EXPECT_FALSE(waza->moves.empty());
            EXPECT_LT(waza->learnsets.size(), v.num_entities);
            bool tie = false, tm_hm = false, egg = false;
            for (const auto& set : waza->learnsets) {
                for (size_t k = 1; k < set.level_up_moves.size(); ++k) {
                    // Level-up moves must be in non-decreasing level order; two neighbours on the
                    // same level count as a tie.
                    EXPECT_LE(set.level_up_moves[k - 1].level_id, set.level_up_moves[k].level_id);
                    tie |= set.level_up_moves[k - 1].level_id == set.level_up_moves[k].level_id;
                }
                tm_hm |= !set.tm_hm_moves.empty();
                egg |= !set.egg_moves.empty();
            }
            // Every move file of every variant must show a tie, a TM/HM move and an egg move.
            EXPECT_TRUE(tie && tm_hm && egg);
        }
    }
}

TEST(DemoMonsterFiles, PersonalitiesEvolutionsAndSortListsCoverEveryEntry) {
    auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    for (const auto& v : VARIANTS) {
        SCOPED_TRACE(v.name);
        const nds::Rom& rom = demo(v.expanded);
        const size_t entries = FileType::MD.deserialize(rom.get_file(MONSTER_MD_PATH))->size();

        auto talk = FileType::TBL_TALK.deserialize(rom.get_file(TBL_TALK_PATH));
        EXPECT_EQ(talk->monster_personalities.size(), entries);
        ASSERT_GE(talk->get_nb_groups(), 2u);
        for (size_t g = 0; g < 2; ++g) {
            // In the first two groups, each talk type must have dialogue.
            for (int t = 0; t < TALK_TYPE_COUNT; ++t) EXPECT_FALSE(talk->get_dialogues(g, static_cast<TalkType>(t)).empty());
        }

        auto evo = FileType::MD_EVO.deserialize(rom.get_file(MD_EVO_PATH));
        EXPECT_EQ(evo->evo_entries.size(), entries);
        // has applies any predicate to the evolution entries, so one helper serves both checks
        // below.
        auto has = [&](auto pred) { return std::any_of(evo->evo_entries.begin(), evo->evo_entries.end(), pred); };
        EXPECT_TRUE(has([](const MdEvoEntry& e) { return e.evos.size() == MAX_EVOS; }));
        EXPECT_TRUE(has([](const MdEvoEntry& e) { return e.eggs.size() == MAX_EGGS; }));
        // At least one negative bonus shows that signed stat bonuses survive.
        EXPECT_TRUE(std::any_of(evo->evo_stats.begin(), evo->evo_stats.end(),
                                [](const MdEvoStats& s) { return s.hp_bonus < 0 || s.atk_bonus < 0; }));

        for (const auto& language : data->string_index_data.languages) {
            SCOPED_TRACE(language.name);
            auto m2n = FileType::VAL_LIST.deserialize(rom.get_file("BALANCE/" + language.sort_lists.m2n));
            auto n2m = FileType::VAL_LIST.deserialize(rom.get_file("BALANCE/" + language.sort_lists.n2m));
            ASSERT_EQ(n2m->get_list().size(), v.num_entities);
            ASSERT_EQ(m2n->get_list().size(), v.max_possible);
            // n2m must undo m2n: if m2n[5] is 12, n2m[12] must be 5, for every m below
            // max_possible.
            for (size_t m = 0; m < v.max_possible; ++m) EXPECT_EQ(n2m->get_list()[m2n->get_list()[m]], m);
        }
    }
}

TEST(DemoMonsterFiles, BothTablesReadFromTheBinaries) {
    auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    const nds::Rom& rom = demo(false);
    // The plain variant's sprite table, from arm9, has 600 rows, while the idle table, from
    // overlay 11, has 2048.
    auto sprite_rows = HardcodedMonsterSpriteDataTable::get(rom.arm9(), *data);
    ASSERT_EQ(sprite_rows.size(), 600u);
    EXPECT_TRUE(std::any_of(sprite_rows.begin(), sprite_rows.end(),
                            [](const MonsterSpriteDataEntry& r) { return r.sprite_tile_slots >= 1; }));
    auto idle = HardcodedMonsterGroundIdleAnimTable::get(rom.overlay(11).data, *data);
    ASSERT_EQ(idle.size(), 2048u);
    std::map<IdleAnimType, int> seen;
    for (auto type : idle) {
        // Every value read must be a known IdleAnimType enumerator.
        EXPECT_TRUE(enum_from_value<IdleAnimType>(static_cast<int>(type)));
        ++seen[type];
    }
    EXPECT_GT(seen.size(), 3u);
}

TEST(DemoMonsterFiles, TableWritesChangeOnlyTheirRowsAndRefuseAnotherRowCount) {
    auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    const nds::Rom& rom = demo(false);
    std::vector<uint8_t> overlay = rom.overlay(11).data;
    const std::vector<uint8_t> before = overlay;
    auto rows = HardcodedMonsterGroundIdleAnimTable::get(overlay, *data);
    // Row 7 is switched between two values, so it surely differs from before.
    rows[7] = rows[7] == IdleAnimType::IDLE_LOOP ? IdleAnimType::STAND_LOOP : IdleAnimType::IDLE_LOOP;
    HardcodedMonsterGroundIdleAnimTable::set(rows, overlay, *data);
    const auto& block = data->bin_sections.overlay11().blocks.get(MONSTER_GROUND_IDLE_ANIM_BLOCK);
    // Only the byte at the block's offset + 7 may change, so the write touches row 7's byte and
    // nothing else.
    for (size_t i = 0; i < overlay.size(); ++i) {
        if (overlay[i] != before[i]) {
            EXPECT_EQ(i, block.offset + 7);
        }
    }
    EXPECT_EQ(HardcodedMonsterGroundIdleAnimTable::get(overlay, *data), rows);

    // With one row short, set must throw and leave the overlay unchanged.
    rows.pop_back();
    const std::vector<uint8_t> kept = overlay;
    EXPECT_THROW(HardcodedMonsterGroundIdleAnimTable::set(rows, overlay, *data), Error);
    EXPECT_EQ(overlay, kept);

    // A 64-byte binary cannot hold the table, so both get and set fail with FormatError.
    std::vector<uint8_t> short_arm9(64);
    EXPECT_THROW(HardcodedMonsterSpriteDataTable::get(short_arm9, *data), FormatError);
    auto sprite_rows = HardcodedMonsterSpriteDataTable::get(rom.arm9(), *data);
    EXPECT_THROW(HardcodedMonsterSpriteDataTable::set(sprite_rows, short_arm9, *data), FormatError);
}

// Every entry's sprite sizes agree with its sprite (in the table on the plain variant, in the
// entry with the expanded variant's patch) except the three deliberate cases; body sizes are the
// ideal one or above it, and below it only for the cases.
TEST(DemoMonsterFiles, SpriteSizesAgreeWithTheSpritesExceptTheDeliberateCases) {
    auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    for (const auto& v : VARIANTS) {
        SCOPED_TRACE(v.name);
        const nds::Rom& rom = demo(v.expanded);
        // This test has no fixture, so it saves and restores the counts itself.
        const MdProperties saved = FileType::MD.properties();
        FileType::MD.properties() = {v.num_entities, v.max_possible};
        auto md = FileType::MD.deserialize(rom.get_file(MONSTER_MD_PATH));
        const auto monster_bin = FileType::BIN_PACK.deserialize(rom.get_file(MONSTER_BIN));
        const auto attack_bin = FileType::BIN_PACK.deserialize(rom.get_file(M_ATTACK_BIN));
        auto rows = HardcodedMonsterSpriteDataTable::get(rom.arm9(), *data);
        std::map<size_t, std::vector<std::string>> corrected;
        size_t above = 0, checked = 0;
        for (size_t i = 0; i < md->size(); ++i) {
            MdEntry& entry = md->at(i);
            const size_t base = entry.md_index_base();
            // On the plain variant, an entry's second form sits num_entities past its base when
            // the file is long enough; entry 40 gives entry 640. The expanded variant passes none.
            MdEntry* form2 = !v.expanded && base + v.num_entities < md->size() ? &md->at(base + v.num_entities) : nullptr;
            const uint8_t body = entry.body_size;
            std::vector<SpriteSizeChange> changes;
            try {
                // Entries whose check throws are skipped and not counted as checked.
                changes = check_and_correct_monster_sprite_size(entry, md->at(base), form2, *monster_bin, *attack_bin,
                                                                rows, v.expanded);
            } catch (const Error&) {
                continue;
            }
            ++checked;
            for (const auto& change : changes) corrected[i].push_back(change.field);
            // The expanded variant keeps the tile slot count in the entry's unk17; the plain
            // variant keeps it in the table row of the base index.
            const uint8_t used = v.expanded ? entry.unk17 : rows[base].sprite_tile_slots;
            // Counts entries that were not corrected and have a body size above the ideal one for
            // their tile slots.
            if (changes.empty() && body > ideal_body_size(used)) ++above;
        }
        FileType::MD.properties() = saved;
        // More than half of the entries must get through the check.
        EXPECT_GT(checked, md->size() / 2);
        EXPECT_GT(above, 0u);
        if (v.expanded) {
            // The expanded variant has no deliberate cases, so nothing may be corrected.
            EXPECT_TRUE(corrected.empty());
        } else {
            // Entry 40's row serves its second form too, which the check of 40 already corrected.
            EXPECT_EQ(corrected, (std::map<size_t, std::vector<std::string>>{
                                     {40, {"sprite_tile_slots"}},
                                     {41, {"body_size"}},
                                     {42, {"sprite_file_blocks", "body_size"}},
                                 }));
        }
    }
}

}  // namespace
}  // namespace lanternox_files
