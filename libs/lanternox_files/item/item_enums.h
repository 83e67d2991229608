#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {

// What the dungeon menus call using an item (the item data's `action_name`). Several members
// share a name: the game keeps them apart, the menus show the same word.
enum class UseType : uint8_t {
    USE = 0,
    HURL = 1,
    THROW = 2,
    EQUIP = 3,
    EAT = 4,
    INGEST = 5,
    PEEL = 6,
    USE7 = 7,
    USE8 = 8,
    USE9 = 9,
    USE10 = 10,
    EQUIP11 = 11,
    EQUIP12 = 12,
    USE13 = 13,
    USE14 = 14,
    USE15 = 15,
};

// What an exclusive item is bound to; its parameter is then a type number, a monster's md index
// or the md index of a family's base form.
enum class ItemSPType : uint16_t {
    TYPE = 0,
    POKEMON = 1,
    FAMILY = 2,
};

// For UseType the print name is the untranslated menu word ("Eat").
template <>
std::span<const EnumMember> members_of<UseType>();
// ItemSPType members have no print name.
template <>
std::span<const EnumMember> members_of<ItemSPType>();

// The menu word of the member, translated ("Eat").
std::string use_type_name_localized(UseType use_type);
// Its number, ": " and the translated menu word ("4: Eat").
std::string use_type_print_name(UseType use_type);
// "UseType." and the member's identifier ("UseType.EAT"); "UseType.<n>" for a number no member has.
std::string to_string(UseType use_type);

}  // namespace lanternox_files
