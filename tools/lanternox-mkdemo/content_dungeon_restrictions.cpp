/*
 * Builds 192 dungeon restriction records in which each flag and limit follows its own residue of
 * the index, so every value turns up somewhere along the list. Entries 1 and 2 are then replaced
 * by hand-made cases. add_dungeon_restriction_content writes the list into a copy of ARM9, using
 * the static data for the demo game code, and stores that copy back.
 */
#include "demo_dungeon_restrictions.h"

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

std::vector<lanternox_files::DungeonRestriction> demo_dungeon_restrictions() {
    using lanternox_files::DungeonRestrictionDirection;
    std::vector<lanternox_files::DungeonRestriction> list(192);
    for (size_t i = 0; i < list.size(); ++i) {
        auto& r = list[i];
        r.direction = i % 3 == 0 ? DungeonRestrictionDirection::UP : DungeonRestrictionDirection::DOWN;
        r.enemies_evolve_when_team_member_koed = i % 2 == 0;
        r.enemies_grant_exp = i % 5 != 0;
        r.recruiting_allowed = i % 4 != 1;
        r.level_reset = i % 7 == 3;
        r.money_allowed = i % 3 != 2;
        r.leader_can_be_changed = i % 6 < 4;
        r.dont_save_before_entering = i % 9 == 4;
        r.iq_skills_disabled = i % 8 == 5;
        r.traps_remain_invisible_on_attack = i % 10 == 6;
        r.enemies_can_drop_chests = i % 2 == 1;
        // -1 appears at regular indices: entry 0 gets -1 for rescue attempts, items, turn limit
        // and random movement alike.
        r.max_rescue_attempts = static_cast<int8_t>(i % 11 == 0 ? -1 : static_cast<int>(i % 4));
        r.max_items_allowed = static_cast<int8_t>(i % 13 == 0 ? -1 : static_cast<int>(8 + i % 40));
        r.max_party_members = static_cast<int8_t>(1 + i % 4);
        r.turn_limit = static_cast<int16_t>(i % 5 == 0 ? -1 : static_cast<int>(500 + i * 25));
        r.random_movement_chance = static_cast<int16_t>(i % 6 == 0 ? -1 : static_cast<int>(i % 100));
    }
    // Entry 1 turns every flag on but keeps the loop's numbers: 1 rescue attempt, 9 items, 2
    // members, a turn limit of 525 and a random movement chance of 1.
    auto& all = list[1];
    all.direction = DungeonRestrictionDirection::UP;
    for (bool* flag : {&all.enemies_evolve_when_team_member_koed, &all.enemies_grant_exp, &all.recruiting_allowed,
                       &all.level_reset, &all.money_allowed, &all.leader_can_be_changed,
                       &all.dont_save_before_entering, &all.iq_skills_disabled,
                       &all.traps_remain_invisible_on_attack, &all.enemies_can_drop_chests}) {
        *flag = true;
    }
    // Assigned as a whole, so the fields not named here lose the values the loop gave entry 2.
    list[2] = {.direction = DungeonRestrictionDirection::DOWN,
               .max_rescue_attempts = 3,
               .max_items_allowed = 16,
               .max_party_members = 4,
               .turn_limit = 1000,
               .random_movement_chance = 50};
    return list;
}

void add_dungeon_restriction_content(DemoContext& context) {
    const auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
    // A copy of ARM9 is edited and then put back with set_arm9.
    auto arm9 = context.rom.arm9();
    lanternox_files::HardcodedDungeons::set_dungeon_restrictions(demo_dungeon_restrictions(), arm9, *data);
    context.rom.set_arm9(std::move(arm9));
}

}  // namespace lanternox_demo
