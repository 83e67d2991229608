#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lanternox_files {

// An item category. `items` lists the ids of the items in it; the item editor rebuilds it from
// the item data file, the data file starts it empty.
struct Pmd2DungeonItemCategory {
    uint16_t id = 0;
    std::string name;
    std::vector<uint16_t> items;

    uint16_t value() const { return id; }
    // The category's name as the user sees it, translated.
    std::string name_localized() const;
    const std::vector<uint16_t>& item_ids() const { return items; }
    bool is_item_in_cat(uint16_t item_id) const {
        return std::find(items.begin(), items.end(), item_id) != items.end();
    }
};

}  // namespace lanternox_files
