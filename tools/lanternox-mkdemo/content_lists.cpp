// Values of the tables inside the game binaries that the lists editors show, written through the
// same table functions the editor uses. Each is a number no random filler would give, so a reader
// that misses its block shows at once.
#include <functional>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_misc.h"
#include "lanternox_files/hardcoded/hardcoded_hp_items.h"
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

}  // namespace

void add_list_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    const auto data_ptr = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    const Pmd2Data& data = *data_ptr;

    std::vector<uint8_t> arm9 = rom.arm9();
    HardcodedTextSpeed::set_text_speed(3, arm9, data);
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
    });
    change_overlay(rom, 29, [&](std::vector<uint8_t>& overlay29) {
        HardcodedDungeonMisc::set_belly_loss_turn(0.1, overlay29, data);
        HardcodedDungeonMisc::set_belly_loss_walk_through_walls(5, overlay29, data);
        HardcodedDungeonMisc::set_belly_loss_1000ile_walk_through_walls(250, overlay29, data);
    });
}

}  // namespace lanternox_demo
