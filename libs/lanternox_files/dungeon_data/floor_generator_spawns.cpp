// What a laid-out floor is filled with: the monster house and the Kecleon shop, then the player's
// spawn, the stairs, items, traps, monsters and buried items on the largest walkable region
// (steps 7 to 9 of the rules at the top of floor_generator.cpp).
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "lanternox_files/dungeon_data/floor_generator_detail.h"

namespace lanternox_files::floor_generation {

// Marks the monster house and the Kecleon shop; maze rooms get neither. The house is taken first
// and is left out of the shop's choice. The house needs at least two rooms unless the structure
// forces it. The shop needs two rooms and a perfect candidate of at least 3 x 3.
void FloorAttempt::choose_special_rooms() {
    std::vector<size_t> plain;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i].maze) plain.push_back(i);
    }
    const bool house = grid.forced_monster_house || (rooms.size() >= 2 && random.chance(layout.monster_house_chance));
    if (house && !plain.empty()) {
        const size_t chosen = random.below(static_cast<uint32_t>(plain.size()));
        rooms[plain[chosen]].type = RoomType::MONSTER_HOUSE;
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    if (rooms.size() >= 2 && random.chance(layout.kecleon_shop_chance)) {
        std::erase_if(plain, [&](size_t i) {
            return !rooms[i].perfect() || rooms[i].rect.width() < 3 || rooms[i].rect.height() < 3;
        });
        // The player must have a room of their own outside the shop.
        if (plain.size() >= 2 || (plain.size() == 1 && rooms.size() >= 3)) {
            // Take three rooms, one the house and one with cut corners: the single perfect room
            // still becomes the shop, leaving the cut room for the player.
            rooms[plain[random.below(static_cast<uint32_t>(plain.size()))]].type = RoomType::KECLEON_SHOP;
        }
    }
}

// Flood-fills the floor tiles through four neighbours each, with water and wall blocking. It
// returns the biggest group, and on a tie the group found first in tile order wins. A floor with
// no floor tiles gives an empty list. Each tile is labelled once, so the work is linear in the
// tiles.
std::vector<int> FloorAttempt::largest_region() const {
    std::vector<int> label(TILE_COUNT, -1);
    std::vector<int> best;
    std::vector<int> region;
    std::vector<int> queue;
    for (int start = 0; start < TILE_COUNT; ++start) {
        if (terrain[start] != DmaType::FLOOR || label[start] >= 0) continue;
        region.clear();
        queue = {start};
        label[start] = start;
        while (!queue.empty()) {
            const int i = queue.back();
            queue.pop_back();
            region.push_back(i);
            const int x = i % W;
            const int y = i / W;
            for (const int n : {x > 0 ? i - 1 : -1, x + 1 < W ? i + 1 : -1, y > 0 ? i - W : -1, y + 1 < H ? i + W : -1}) {
                if (n >= 0 && terrain[n] == DmaType::FLOOR && label[n] < 0) {
                    label[n] = start;
                    queue.push_back(n);
                }
            }
        }
        if (region.size() > best.size()) best = region;
    }
    // Sorting makes the order, and so every later draw from it, depend only on which tiles are in
    // the region.
    std::sort(best.begin(), best.end());
    return best;
}

// Picks up to count tiles of the pool that have no kind yet, marks each with type and returns them
// in the order drawn. A partial Fisher-Yates shuffle picks them without repeats, and a negative
// count picks none. The pool parameter is a by-value copy, so the caller's list stays as it was.
std::vector<int> FloorAttempt::take(std::vector<int> pool, int count, floor_gen::TileType type) {
    std::erase_if(pool, [&](int i) { return kind[i] != floor_gen::TileType::NOTHING; });
    const auto n = std::min(static_cast<size_t>(std::max(count, 0)), pool.size());
    for (size_t k = 0; k < n; ++k) {
        const size_t j = k + random.below(static_cast<uint32_t>(pool.size() - k));
        std::swap(pool[k], pool[j]);
        kind[pool[k]] = type;
    }
    pool.resize(n);
    return pool;
}

// Places the spawn, the stairs and the rest on the region's room tiles only; hallway tiles get
// nothing. Returns false when no room tile exists or the stairs can't be walked to from the spawn.
bool FloorAttempt::place_entities(const std::vector<int>& region) {
    const auto type_of = [&](int i) { return room_of[i] >= 0 ? rooms[room_of[i]].type : RoomType::HALLWAY; };
    // Only the shop's inner tiles count as the shop; its edge tiles join the plain tiles.
    const auto in_shop = [&](int i) {
        if (room_of[i] < 0 || rooms[room_of[i]].type != RoomType::KECLEON_SHOP) return false;
        const auto& rect = rooms[room_of[i]].rect;
        const int x = i % W;
        const int y = i / W;
        return x > rect.x0 && x < rect.x1 && y > rect.y0 && y < rect.y1;
    };
    std::vector<int> plain;
    std::vector<int> house;
    std::vector<int> any_room;
    for (int i : region) {
        if (room_of[i] < 0) continue;
        any_room.push_back(i);
        if (type_of(i) == RoomType::MONSTER_HOUSE) house.push_back(i);
        else if (!in_shop(i)) plain.push_back(i);
    }
    // The spawn: outside the monster house and the shop when the floor allows it.
    const auto spawn_pick = take(plain.empty() ? any_room : plain, 1, floor_gen::TileType::PLAYER_SPAWN);
    if (spawn_pick.empty()) return false;
    const int spawn = spawn_pick.front();
    const int spawn_room = room_of[spawn];
    std::vector<int> elsewhere;
    std::copy_if(plain.begin(), plain.end(), std::back_inserter(elsewhere),
                 [&](int i) { return room_of[i] != spawn_room; });
    // The stairs prefer a plain tile in another room, then any plain tile, then any room tile.
    // take skips the spawn, which is already marked.
    auto stairs_pick = take(elsewhere, 1, floor_gen::TileType::STAIRS);
    if (stairs_pick.empty()) stairs_pick = take(plain, 1, floor_gen::TileType::STAIRS);
    if (stairs_pick.empty()) stairs_pick = take(any_room, 1, floor_gen::TileType::STAIRS);
    if (stairs_pick.empty() || !stairs_reachable(spawn, stairs_pick.front())) return false;

    // Each free house tile becomes an enemy 30% of the time, otherwise an item 20% of the time
    // unless the house was drawn empty.
    if (!house.empty()) {
        const bool empty_house = random.chance(layout.empty_monster_house_chance);
        for (int i : house) {
            if (kind[i] != floor_gen::TileType::NOTHING) continue;
            if (random.chance(30))
                kind[i] = floor_gen::TileType::ENEMY;
            else if (!empty_house && random.chance(20))
                kind[i] = floor_gen::TileType::ITEM;
        }
    }
    take(plain, std::max(0, layout.item_density + random.between(-2, 1)), floor_gen::TileType::ITEM);
    take(plain, random.between(layout.trap_density / 2, layout.trap_density), floor_gen::TileType::TRAP);
    const int enemy_density = layout.initial_enemy_density;
    // A positive density gives density / 2 to density - 1 enemies (5 gives 2 to 4, 1 gives none),
    // and a negative one is an exact count. Enemies go only outside the spawn's room, on tiles not
    // taken by the stairs, items or traps.
    const int enemies = enemy_density > 0 ? random.between(enemy_density / 2, enemy_density - 1) : -enemy_density;
    take(elsewhere, enemies, floor_gen::TileType::ENEMY);
    std::vector<int> walls;
    for (int y = 1; y < H - 1; ++y) {
        for (int x = 1; x < W - 1; ++x) {
            if (terrain[at(x, y)] == DmaType::WALL) walls.push_back(at(x, y));
        }
    }
    // Buried items go into wall tiles anywhere inside the outer ring, including a maze's inner
    // walls and cut corners.
    take(walls, layout.buried_item_density, floor_gen::TileType::BURIED_ITEM);
    return true;
}

// Depth-first search over floor tiles from the spawn; water and wall block the way.
bool FloorAttempt::stairs_reachable(int spawn, int stairs) const {
    std::vector<bool> seen(TILE_COUNT, false);
    std::vector<int> queue = {spawn};
    seen[spawn] = true;
    while (!queue.empty()) {
        const int i = queue.back();
        queue.pop_back();
        if (i == stairs) return true;
        const int x = i % W;
        const int y = i / W;
        for (const int n : {x > 0 ? i - 1 : -1, x + 1 < W ? i + 1 : -1, y > 0 ? i - W : -1, y + 1 < H ? i + W : -1}) {
            if (n >= 0 && !seen[n] && terrain[n] == DmaType::FLOOR) {
                seen[n] = true;
                queue.push_back(n);
            }
        }
    }
    return false;
}

}  // namespace lanternox_files::floor_generation
