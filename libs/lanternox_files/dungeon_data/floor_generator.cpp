#include "lanternox_files/dungeon_data/floor_generator.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "lanternox_files/dungeon_data/floor_generator_detail.h"

// How a floor is laid out (the steps in order; every number comes from the one FloorRandom):
//  1. The structure gives a grid of cells over the map (inside a border of wall) and says which
//     cells take part, which are rooms and which may be joined. The free structures (medium-large,
//     small, small-medium, medium and unknown values) take their room count from the room
//     density: its absolute value when negative, else the density plus 0 to 2; the other cells
//     become junctions, one hallway tile where hallways meet.
//  2. Each room gets a random rectangle inside its cell, one tile clear of the cell's edges; with
//     imperfect rooms on, half of the rooms of at least 5 × 5 lose a block at each corner (less
//     than half the room each way, so the room stays in one piece).
//  3. Cells are joined: a random walk of `floor_connectivity` steps over the allowed neighbours,
//     then the missing joins until every cell is reached. A connectivity of 0 with more than one
//     cell fails the attempt (the game cannot lay such a floor out either). Without dead ends,
//     junctions with only one join are removed until none is left.
//  4. Each join is a hallway bent once, in the gap between the two cells' rooms, so it never
//     runs through a room. Then `extra_hallway_density` extra hallways leave random rooms and
//     wind through wall until they meet open ground or the border.
//  5. With the maze patch, a perfect room of at least 7 × 7 becomes a maze in
//     `unused_chance` % of floors: walls inside it, a ring of floor along its edge.
//  6. With secondary terrain on: `water_density` lakes turn wall into water, and
//     `secondary_terrain` small pools of water are put inside rooms, off their edges.
//  7. A monster house (always for the two monster-house structures, else in
//     `monster_house_chance` % of floors with at least two rooms) and a Kecleon shop
//     (`kecleon_shop_chance` %, in the inside of another perfect room).
//  8. Only the largest walkable region is used from here on. The player spawns in a room outside
//     the monster house and shop; the stairs go to another room when there is one. The monster
//     house gets monsters on 30 % of its tiles and, unless it is empty
//     (`empty_monster_house_chance` %), items on 20 % of the rest. Then, on free room tiles
//     outside the monster house and shop: item_density - 2 to item_density + 1 items,
//     trap_density / 2 to trap_density traps, initial_enemy_density / 2 to
//     initial_enemy_density - 1 monsters outside the player's room (the absolute value for a
//     negative density), and buried_item_density buried items in wall. Counts are capped by the
//     free tiles.
//  9. The attempt fails when the stairs cannot be walked to from the spawn (four-way steps over
//     floor); `generate` tries again up to its retry count.

namespace lanternox_files {

FloorRandom::FloorRandom(uint64_t seed) {
    std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    engine.seed(sequence);
}

uint32_t FloorRandom::below(uint32_t n) {
    if (n <= 1) return 0;
    // The engine's top values that do not fill a whole band of n are drawn again: the band
    // holds at least half of all values, so this ends after two draws on average.
    constexpr uint64_t span = uint64_t{1} << 32;
    const uint64_t accepted = span - span % n;
    uint32_t x = next();
    while (x >= accepted) x = next();
    return x % n;
}

int FloorRandom::between(int lo, int hi) {
    if (hi <= lo) return lo;
    const auto width = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1);
    return static_cast<int>(lo + static_cast<int64_t>(below(width)));
}

uint64_t floor_seed_from_text(std::string_view text) {
    std::string_view trimmed = text;
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!trimmed.empty() && blank(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && blank(trimmed.back())) trimmed.remove_suffix(1);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!digits.empty() && (std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '-')) {
        int64_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        const bool sign_twice = trimmed.front() == '+' && digits.front() == '-';
        if (error == std::errc() && end == digits.data() + digits.size() && !sign_twice) {
            return static_cast<uint64_t>(number);
        }
    }
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

namespace floor_generation {

std::optional<std::vector<floor_gen::Tile>> FloorAttempt::run() {
    grid = grid_for(layout.structure, random);
    if (grid.rooms_by_density) choose_rooms_by_density();
    place_rooms();
    if (!join_cells()) return std::nullopt;
    if (!layout.dead_ends) remove_dead_ends();
    for (const auto& cell : grid.cells) {
        if (cell.active && cell.room < 0) carve(cell.jx, cell.jy);
    }
    for (const auto& edge : grid.edges) {
        if (edge.joined) carve_hallway(edge);
    }
    add_extra_hallways();
    add_maze();
    add_water();
    choose_special_rooms();
    if (!place_entities(largest_region())) return std::nullopt;

    std::vector<floor_gen::Tile> tiles(TILE_COUNT);
    for (int i = 0; i < TILE_COUNT; ++i) {
        auto& tile = tiles[static_cast<size_t>(i)];
        tile.terrain = terrain[i];
        tile.typ = kind[i];
        if (hallway[i]) {
            tile.room_type = RoomType::HALLWAY;
        } else if (room_of[i] >= 0) {
            const auto& room = rooms[room_of[i]];
            const int x = i % W;
            const int y = i / W;
            const bool shop_inside = x > room.rect.x0 && x < room.rect.x1 && y > room.rect.y0 && y < room.rect.y1;
            if (room.type == RoomType::MONSTER_HOUSE || (room.type == RoomType::KECLEON_SHOP && shop_inside)) {
                tile.room_type = room.type;
            }
        }
    }
    return tiles;
}

}  // namespace floor_generation

DungeonFloorGenerator::DungeonFloorGenerator(bool unknown_dungeon_chance_patch_applied,
                                             RandomGenProperties gen_properties)
    : maze_patch(unknown_dungeon_chance_patch_applied), properties(gen_properties) {}

std::optional<std::vector<floor_gen::Tile>> DungeonFloorGenerator::generate(const MappaFloorLayout& layout,
                                                                            int max_retries) const {
    if (!properties.random) return std::nullopt;
    const int attempts = std::max(1, max_retries);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        auto tiles = floor_generation::FloorAttempt(layout, *properties.random, maze_patch).run();
        if (tiles) return tiles;
    }
    return std::nullopt;
}

}  // namespace lanternox_files
