/*
 * Reads and writes fixed menu tables, each a u16 block of four halves per entry; the six-entry
 * main menu, for example, is u16[24]. get_menu joins each four halves into a MenuEntry, and
 * set_menu splits entries back the same way.
 */
#include "lanternox_files/hardcoded/hardcoded_menus.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

BinaryTable menu_table(const MenuType& menu, const Pmd2Data& data) {
    return BinaryTable::find(data, menu.binary, menu.block, "u16[" + std::to_string(menu.entries * 4) + "]");
}

}  // namespace

const std::vector<MenuType>& MenuType::members() {
    static const std::vector<MenuType> all = {
        {0, "Main Menu", "overlay0", "MainMenuOptions", 6},
        {1, "Game Main", "arm9", "GameMainMenu", 8},
        {2, "Game Sub", "arm9", "GameSubMenu", 6},
        {3, "Team Menu", "arm9", "TeamMenu", 5},
        {4, "Options", "overlay0", "OptionsMenu", 5},
        {5, "bag Menu", "arm9", "BagMenu", 4},
    };
    return all;
}

// Linear search of members by value, so only ids 0 to 5 are found.
const MenuType& MenuType::of(int value) {
    for (const MenuType& menu : members()) {
        if (menu.value == value) return menu;
    }
    throw Error("No menu has the id " + std::to_string(value) + ".");
}

std::vector<MenuEntry> HardcodedMenus::get_menu(const MenuType& menu, const std::vector<uint8_t>& binary,
                                                const Pmd2Data& data) {
    const std::vector<long long> values = menu_table(menu, data).read(binary);
    std::vector<MenuEntry> entries;
    // Returns every full group of four, including any entry with name id 0; a trailing partial
    // group is dropped.
    for (size_t i = 0; i + 3 < values.size(); i += 4) {
        // Halves 2 and 3 are the low and high 16 bits of the action: 0xffff and 0xffff give
        // 0xffffffff, which becomes action -1.
        const auto action = static_cast<uint32_t>(values[i + 2] | (values[i + 3] << 16));
        entries.push_back({static_cast<uint16_t>(values[i]), static_cast<uint16_t>(values[i + 1]),
                           static_cast<int32_t>(action)});
    }
    return entries;
}

void HardcodedMenus::set_menu(const MenuType& menu, const std::vector<MenuEntry>& entries,
                              std::vector<uint8_t>& binary, const Pmd2Data& data) {
    std::vector<long long> values;
    for (const MenuEntry& entry : entries) {
        // The unsigned cast keeps a negative action's bit pattern, so -1 splits into 0xffff and
        // 0xffff and reads back as -1.
        const auto action = static_cast<uint32_t>(entry.action);
        values.insert(values.end(), {entry.name_id, entry.description_id, action & 0xffff, action >> 16});
    }
    menu_table(menu, data).write(values, binary);
}

}  // namespace lanternox_files
