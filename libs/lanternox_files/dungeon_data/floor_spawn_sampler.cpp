/*
 * Turns a generated floor's tiles into the ids to show on them, one per tile, by drawing from the
 * floor's spawn lists. sample_floor_spawns builds one Sampler per call, passes it the tiles in
 * order through pick, and moves out its deduplicated warnings at the end. The Sampler shares the
 * FloorRandom with the caller, so each draw it makes advances that stream. It also keeps per-call
 * sets of guaranteed item ids, which the first item and buried-item tiles use up before any draw
 * is made.
 */
#include "lanternox_files/dungeon_data/floor_spawn_sampler.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace lanternox_files {

namespace {

// Draws run from 0 to SCALE - 1. List weights act as thresholds read in list order, and the first
// entry whose weight exceeds the draw wins.
constexpr uint32_t SCALE = 10000;
// The category shown when an item list's categories give none.
constexpr uint16_t POKE_CATEGORY_ID = 6;

// Holds references to all four constructor arguments, so it must not outlive the call that builds
// it.
class Sampler {
public:
    Sampler(const MappaFloor& floor_, const std::map<uint16_t, Pmd2DungeonItemCategory>& categories_,
            FloorRandom& random_, const FloorSpawnSampleOptions& options_)
        : floor(floor_), categories(categories_), random(random_), options(options_) {
        // Only ids marked GUARANTEED are collected. The set keeps them unique and in rising id
        // order, so an id listed twice is handed out once.
        for (const auto& [id, weight] : floor.floor_items.items) {
            if (weight == GUARANTEED) guaranteed_floor.insert(id);
        }
        for (const auto& [id, weight] : floor.buried_items.items) {
            if (weight == GUARANTEED) guaranteed_buried.insert(id);
        }
    }

    // Player spawns take the options' index without drawing. Stairs and empty tiles give 0 and
    // also draw nothing.
    int pick(const floor_gen::Tile& tile) {
        switch (tile.typ) {
            case floor_gen::TileType::PLAYER_SPAWN:
                return options.player_md_index;
            case floor_gen::TileType::ENEMY:
                return monster(tile.room_type == RoomType::MONSTER_HOUSE);
            case floor_gen::TileType::ITEM:
                return item(floor.floor_items, guaranteed_floor);
            case floor_gen::TileType::BURIED_ITEM:
                return item(floor.buried_items, guaranteed_buried);
            case floor_gen::TileType::TRAP:
                return trap();
            case floor_gen::TileType::STAIRS:
            case floor_gen::TileType::NOTHING:
                break;
        }
        return 0;
    }

    std::vector<SpawnWarning> warnings;

private:
    void warn(SpawnWarning warning) {
        // The linear search keeps each warning once, in the order first met.
        if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(warning);
    }

    // With weights 2500 and 10000 in list order, a draw of 3000 skips the first entry (2500 is not
    // above 3000) and picks the second. Entries of weight 0 are never picked. When no weight
    // exceeds the draw, the options' invalid monster is shown and INVALID_MONSTER is recorded.
    int monster(bool in_house) {
        const uint32_t r = random.below(SCALE);
        for (const auto& entry : floor.monsters) {
            // Monster-house tiles use the house weight column; all other tiles use the main one.
            const uint16_t weight = in_house ? entry.monster_house_spawn_weight : entry.main_spawn_weight;
            if (weight != 0 && weight > r) return entry.md_index;
        }
        warn(SpawnWarning::INVALID_MONSTER);
        return options.invalid_monster_md_index;
    }

    int item(const MappaItemList& list, std::set<uint16_t>& guaranteed) {
        // Guaranteed ids are handed out first, by rising id and each once, and take no draw, so
        // they shift every later draw on the floor.
        if (!guaranteed.empty()) {
            const uint16_t id = *guaranteed.begin();
            guaranteed.erase(guaranteed.begin());
            return id;
        }
        // Both numbers are drawn even when the category lookup later fails, so each non-guaranteed
        // item always costs two draws.
        const uint32_t c = random.below(SCALE);
        const uint32_t i = random.below(SCALE);
        std::optional<uint16_t> category;
        for (const auto& [id, weight] : list.categories) {
            if (weight != 0 && weight > c) {
                category = id;
                break;
            }
        }
        // With no category chosen, the POKE_CATEGORY_ID category is tried. An id absent from
        // `categories` leaves chosen empty.
        const auto found = categories.find(category.value_or(POKE_CATEGORY_ID));
        std::optional<uint16_t> chosen;
        if (found != categories.end()) {
            for (const auto& [id, weight] : list.items) {
                // The item must clear the item draw, must not be a guaranteed entry (those come
                // from the sets), and must belong to the chosen category.
                if (weight > i && weight != 0 && weight != GUARANTEED && found->second.is_item_in_cat(id)) {
                    chosen = id;
                    break;
                }
            }
        }
        // A warning is recorded whenever the category fell back, even if the fallback category
        // then yields an item.
        if (!category || !chosen) warn(SpawnWarning::INVALID_ITEM);
        return chosen.value_or(POKE_ID);
    }

    int trap() {
        // Returns the index of the first trap type whose weight exceeds the draw. Index 0 is also
        // the result when none does, with INVALID_TRAP recorded.
        const uint32_t r = random.below(SCALE);
        for (size_t t = 0; t < floor.traps.weights.size(); ++t) {
            const uint16_t weight = floor.traps.weights[t];
            if (weight != 0 && weight > r) return static_cast<int>(t);
        }
        warn(SpawnWarning::INVALID_TRAP);
        return 0;
    }

    const MappaFloor& floor;
    const std::map<uint16_t, Pmd2DungeonItemCategory>& categories;
    FloorRandom& random;
    const FloorSpawnSampleOptions& options;
    // Filled once in the constructor and emptied by item, so guaranteed items appear only on the
    // first item tiles of each call.
    std::set<uint16_t> guaranteed_floor;
    std::set<uint16_t> guaranteed_buried;
};

}  // namespace

FloorSpawnSample sample_floor_spawns(const std::vector<floor_gen::Tile>& tiles, const MappaFloor& floor,
                                     const std::map<uint16_t, Pmd2DungeonItemCategory>& categories, FloorRandom& random,
                                     const FloorSpawnSampleOptions& options) {
    Sampler sampler(floor, categories, random, options);
    FloorSpawnSample sample;
    sample.ids.reserve(tiles.size());
    // One id per tile, in tile order, so ids[k] belongs to tiles[k].
    for (const auto& tile : tiles) sample.ids.push_back(sampler.pick(tile));
    sample.warnings = std::move(sampler.warnings);
    return sample;
}

}  // namespace lanternox_files
