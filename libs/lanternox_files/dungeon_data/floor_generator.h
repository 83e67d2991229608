#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/fixed_room/fixed_bin.h"

namespace lanternox_files {

// One cell of a generated floor: its terrain, what stands on it and the kind of room it lies in.
// In a namespace of their own: elsewhere in this library a `Tile` is an 8 x 8 block of pixels
// (tiled_image.h), and a file may well use both.
namespace floor_gen {
using Tile = GeneratedTile;
using TileType = GeneratedTileType;
}  // namespace floor_gen

// The random source of the floor generator and of the preview's spawn draws. The numbers are the
// raw output of the 32-bit Mersenne Twister, which the C++ standard fixes bit for bit, mapped to
// ranges by our own code (the standard distributions differ between libraries), so a seed gives
// the same floor on every build.
class FloorRandom {
public:
    explicit FloorRandom(uint64_t seed);

    uint32_t next() { return static_cast<uint32_t>(engine()); }
    // A number from 0 to n - 1 without bias (0 when n is 0 or 1).
    uint32_t below(uint32_t n);
    // A number from lo to hi, both included; lo when hi is below lo.
    int between(int lo, int hi);
    // True in `percent` of 100 draws (never for 0 or less, always for 100 or more).
    bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
    template <typename T>
    void shuffle(std::vector<T>& values) {
        for (size_t i = values.size(); i > 1; --i) {
            std::swap(values[i - 1], values[below(static_cast<uint32_t>(i))]);
        }
    }

private:
    std::mt19937 engine;
};

// The seed a text of the seed entry stands for: a whole number (an optional sign, blanks around it
// allowed) that fits 64 bits is that number; any other text is its 64-bit FNV-1a hash, the same
// in every run.
uint64_t floor_seed_from_text(std::string_view text);

// What the generator takes besides the floor's layout: the random source it draws from (the
// caller keeps drawing from it afterwards).
struct RandomGenProperties {
    FloorRandom* random = nullptr;

    static RandomGenProperties defaults(FloorRandom& random) { return RandomGenProperties{&random}; }
};

// Lays out a floor from its layout settings: rooms on a grid of cells joined by hallways, then
// terrain, a monster house, a shop, the player's spawn, the stairs and the floor's items, traps
// and monsters. The layout is a target, not a replica of what the game would make: the rules are
// ours (documented with the format notes of the project).
class DungeonFloorGenerator {
public:
    DungeonFloorGenerator(bool unknown_dungeon_chance_patch_applied, RandomGenProperties gen_properties);

    // SIZE_X × SIZE_Y tiles row by row (the tile at column x and row y is [y * SIZE_X + x]), with
    // exactly one PLAYER_SPAWN and one STAIRS that can be walked to from it; nothing when no
    // attempt of at most `max_retries` (at least one) found a layout. Always finishes: every step
    // does a bounded amount of work.
    std::optional<std::vector<floor_gen::Tile>> generate(const MappaFloorLayout& layout, int max_retries = 3) const;

private:
    bool maze_patch;
    RandomGenProperties properties;
};

}  // namespace lanternox_files
