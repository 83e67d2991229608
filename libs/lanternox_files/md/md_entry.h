#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lanternox_files/md/md_properties.h"

namespace lanternox_files {

// One record of the monster data file: one gender form of one monster. Enumerated fields hold
// the number of their enumeration member (Gender, ShadowSize, types, abilities ...), so a value
// the enumeration does not know still loads and saves unchanged.
struct MdEntry {
    size_t md_index = 0;  // position in the file; kept in step by Md

    uint16_t entid = 0;
    uint16_t unk31 = 0;
    uint16_t national_pokedex_number = 0;
    uint16_t base_movement_speed = 0;
    uint16_t pre_evo_index = 0;
    uint16_t evo_method = 0;
    uint16_t evo_param1 = 0;
    uint16_t evo_param2 = 0;
    int16_t sprite_index = 0;
    uint8_t gender = 0;
    uint8_t body_size = 0;
    uint8_t type_primary = 0;
    uint8_t type_secondary = 0;
    uint8_t movement_type = 0;
    uint8_t iq_group = 0;
    uint8_t ability_primary = 0;
    uint8_t ability_secondary = 0;
    bool bitfield1_0 = false;
    bool bitfield1_1 = false;
    bool bitfield1_2 = false;
    bool bitfield1_3 = false;
    bool can_move = false;
    bool bitfield1_5 = false;
    bool can_evolve = false;
    bool item_required_for_spawning = false;
    uint8_t flags_high = 0;  // the upper flag byte, without meaning yet, kept as read
    uint16_t exp_yield = 0;
    int16_t recruit_rate1 = 0;
    int16_t recruit_rate2 = 0;
    uint16_t base_hp = 0;
    uint8_t base_atk = 0;
    uint8_t base_sp_atk = 0;
    uint8_t base_def = 0;
    uint8_t base_sp_def = 0;
    int16_t weight = 0;
    int16_t size = 0;
    uint8_t unk17 = 0;
    uint8_t unk18 = 0;
    uint8_t shadow_size = 0;
    int8_t chance_spawn_asleep = 0;
    uint8_t hp_regeneration = 0;
    int8_t unk21_h = 0;
    int16_t base_form_index = 0;
    int16_t exclusive_item1 = 0;
    int16_t exclusive_item2 = 0;
    int16_t exclusive_item3 = 0;
    int16_t exclusive_item4 = 0;
    int16_t unk27 = 0;
    int16_t unk28 = 0;
    int16_t unk29 = 0;
    int16_t unk30 = 0;

    // Record bytes past the fields above (written by a newer version of the format), kept as
    // read and written back.
    std::vector<uint8_t> extra;

    // The md index of the first gender form, under the current FileType::MD.properties().
    size_t md_index_base() const;
    MdSlot slot() const;

    friend bool operator==(const MdEntry&, const MdEntry&) = default;
};

}  // namespace lanternox_files
