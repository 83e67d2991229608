#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// The game's fixed menus. `binary` is the section holding the menu's table, `block` its block.
struct MenuType {
    int value = 0;
    std::string menu_name;
    std::string binary;
    std::string block;
    size_t entries = 0;

    static const std::vector<MenuType>& members();
    // Throws Error for a value no menu has.
    static const MenuType& of(int value);
};

// One option of a menu: its name and description strings (ids counted from 1; 0 is none) and the
// code of what it does. An entry with name id 0 ends the menu.
struct MenuEntry {
    uint16_t name_id = 0;
    uint16_t description_id = 0;
    int32_t action = 0;

    bool operator==(const MenuEntry&) const = default;
};

// The menu tables: eight bytes per entry (name id u16, description id u16, action code i32),
// stored as a u16 block of four halves per entry.
struct HardcodedMenus {
    static std::vector<MenuEntry> get_menu(const MenuType& menu, const std::vector<uint8_t>& binary,
                                           const Pmd2Data& data);
    // Throws before writing for a list of another length than the menu's.
    static void set_menu(const MenuType& menu, const std::vector<MenuEntry>& entries, std::vector<uint8_t>& binary,
                         const Pmd2Data& data);
};

}  // namespace lanternox_files
