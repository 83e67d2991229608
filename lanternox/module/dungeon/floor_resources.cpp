// The module's read access to what the floor pages share: the dungeon music lists, the item data
// and the spawn-weight reading.
#include <stdexcept>

#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;

// Both lists are read from overlay 10 and the static ROM data on each call; nothing is cached
// here.
std::pair<std::vector<lf::DungeonMusicEntry>, std::vector<lf::RandomMusicList>>
DungeonModule::get_dungeon_music_lists() {
    const auto overlay10 = project.get_binary(BinaryName::OVERLAY_10);
    const auto static_data = project.load_rom_data();
    return {lf::HardcodedDungeonMusic::get_music_list(overlay10, *static_data),
            lf::HardcodedDungeonMusic::get_random_music_list(overlay10, *static_data)};
}

lf::ItemPEntry DungeonModule::get_item(int item_id) {
    const auto items = project.open_file_in_rom(lf::ITEM_P_PATH, lf::FileType::ITEM_P);
    // The item file is opened before this check. Ids past the list's end throw `std::out_of_range`
    // from `at()`.
    if (item_id < 0) throw std::out_of_range("Item ids are not negative.");
    return items->item_list.at(static_cast<size_t>(item_id));
}

size_t DungeonModule::item_count() {
    // Reopens the item file through the project on each call, just like `get_item`.
    return project.open_file_in_rom(lf::ITEM_P_PATH, lf::FileType::ITEM_P)->item_list.size();
}

// A thin pass-through, so floor pages reach the weight conversion through the module.
std::vector<int64_t> DungeonModule::calculate_relative_weights(const std::vector<int64_t>& stored) {
    return lf::calculate_relative_weights(stored);
}

}  // namespace lanternox::dungeon
