#pragma once

// The small demo ROM and the demo's static game data, built once per test program and shared by
// all of its files.

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lxtest {

inline const nds::Rom& small_demo_rom() {
    static const nds::Rom rom = lanternox_demo::build_demo_rom({.small = true, .expanded = false});
    return rom;
}

inline const lanternox_files::Pmd2Data& demo_static_data() {
    static const auto data = lanternox_files::get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    return *data;
}

}  // namespace lxtest
