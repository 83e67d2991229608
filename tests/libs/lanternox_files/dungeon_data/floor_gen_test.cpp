/*
 * Tests the dungeon floor generator and the sampler that fills its tiles with monster, item and
 * trap ids. Each generation runs from a FloorRandom seeded for that call and returns an optional
 * grid of SIZE_X by SIZE_Y tiles. Every produced floor is checked against the same soundness
 * rules, and one seed must always give the same floor. The sampling tests pass tiles and a
 * MappaFloor to sample_floor_spawns with a random source and replay its draws by hand, which fixes
 * the order in which tiles use up random numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "demo_dungeons.h"
#include "demo_rom.h"
#include "lanternox_files/dungeon_data/floor_generator.h"
#include "lanternox_files/dungeon_data/floor_spawn_sampler.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

using namespace lanternox_files;
using Tiles = std::vector<floor_gen::Tile>;

std::optional<Tiles> floor_gen_generate(const MappaFloorLayout& layout, uint64_t seed, bool maze_patch = false) {
    // A fresh random source for each call makes the result depend only on layout, seed and patch
    // flag; the default properties are built from that same source.
    FloorRandom random(seed);
    return DungeonFloorGenerator(maze_patch, RandomGenProperties::defaults(random)).generate(layout, 3);
}

size_t floor_gen_count(const Tiles& tiles, floor_gen::TileType type, std::optional<RoomType> room = std::nullopt) {
    // With no room given, every room type counts; counting NOTHING in MONSTER_HOUSE finds the
    // empty floor of a monster house.
    return static_cast<size_t>(std::count_if(tiles.begin(), tiles.end(), [&](const floor_gen::Tile& t) {
        return t.typ == type && (!room || t.room_type == *room);
    }));
}

// Four-way steps over floor, as the generator promises.
bool floor_gen_reachable(const Tiles& tiles, size_t from, size_t to) {
    // A depth-first walk that uses the vector as a stack. The start tile is marked seen whatever
    // its terrain, and only FLOOR neighbours are entered.
    std::vector<bool> seen(tiles.size(), false);
    std::vector<size_t> queue = {from};
    seen[from] = true;
    while (!queue.empty()) {
        const size_t i = queue.back();
        queue.pop_back();
        if (i == to) return true;
        // Tiles are stored row by row, so index i = y*SIZE_X + x; for example, i = SIZE_X + 1 is x
        // 1, y 1.
        const size_t x = i % SIZE_X;
        const size_t y = i / SIZE_X;
        std::vector<size_t> next;
        // The bounds checks stop a step from wrapping off one row's end onto the next row.
        if (x > 0) next.push_back(i - 1);
        if (x + 1 < static_cast<size_t>(SIZE_X)) next.push_back(i + 1);
        if (y > 0) next.push_back(i - SIZE_X);
        if (y + 1 < static_cast<size_t>(SIZE_Y)) next.push_back(i + SIZE_X);
        for (size_t n : next) {
            if (!seen[n] && tiles[n].terrain == DmaType::FLOOR) {
                seen[n] = true;
                queue.push_back(n);
            }
        }
    }
    return false;
}

// What every generated floor keeps.
void floor_gen_expect_sound(const Tiles& tiles) {
    // Requires exactly one spawn and one stairs, joined by floor; an edge ring of wall with
    // nothing on it; each buried item in wall; and any other content on floor.
    ASSERT_EQ(tiles.size(), static_cast<size_t>(SIZE_X * SIZE_Y));
    ASSERT_EQ(floor_gen_count(tiles, floor_gen::TileType::PLAYER_SPAWN), 1u);
    ASSERT_EQ(floor_gen_count(tiles, floor_gen::TileType::STAIRS), 1u);
    const auto index_of = [&](floor_gen::TileType type) {
        return static_cast<size_t>(
            std::find_if(tiles.begin(), tiles.end(), [&](const floor_gen::Tile& t) { return t.typ == type; }) -
            tiles.begin());
    };
    EXPECT_TRUE(
        floor_gen_reachable(tiles, index_of(floor_gen::TileType::PLAYER_SPAWN), index_of(floor_gen::TileType::STAIRS)));
    for (int y = 0; y < SIZE_Y; ++y) {
        for (int x = 0; x < SIZE_X; ++x) {
            const auto& tile = tiles[static_cast<size_t>(y * SIZE_X + x)];
            if (x == 0 || y == 0 || x == SIZE_X - 1 || y == SIZE_Y - 1) {
                EXPECT_EQ(tile.terrain, DmaType::WALL) << x << "," << y;
                EXPECT_EQ(tile.typ, floor_gen::TileType::NOTHING) << x << "," << y;
            }
            if (tile.typ == floor_gen::TileType::BURIED_ITEM) {
                EXPECT_EQ(tile.terrain, DmaType::WALL) << x << "," << y;
            } else if (tile.typ != floor_gen::TileType::NOTHING) {
                EXPECT_EQ(tile.terrain, DmaType::FLOOR) << x << "," << y;
            }
        }
    }
}

// A middling base layout; the tests override single fields of it.
MappaFloorLayout floor_gen_layout(MappaFloorStructureType structure) {
    MappaFloorLayout layout;
    layout.structure = structure;
    layout.room_density = 6;
    layout.floor_connectivity = 15;
    layout.item_density = 5;
    layout.trap_density = 4;
    layout.initial_enemy_density = 4;
    layout.buried_item_density = 3;
    return layout;
}

const nds::Rom& floor_gen_demo_rom() {
    // The demo ROM and its mappa are built once and shared by every test below.
    static const nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    return rom;
}

const MappaBin& floor_gen_demo_mappa() {
    static const auto mappa = FileType::MAPPA_BIN.deserialize(floor_gen_demo_rom().get_file(MAPPA_PATH));
    return *mappa;
}

// The floor at `position` of the demo dungeon whose floors were made for the preview.
const MappaFloor& floor_gen_demo_floor(size_t position) {
    // The dungeon's mappa_index picks the floor list, and start_after plus position picks the
    // floor within it; at() throws if the demo lacks either.
    const auto dungeon = lanternox_demo::demo_dungeon_list({.small = true}).at(lanternox_demo::DEMO_SPAWNLESS_DUNGEON);
    return *floor_gen_demo_mappa()
                .floor_lists.at(static_cast<size_t>(dungeon.mappa_index))
                .at(static_cast<size_t>(dungeon.start_after) + position);
}

std::vector<MappaFloorLayout> floor_gen_demo_layouts() {
    std::vector<MappaFloorLayout> layouts;
    for (const auto& list : floor_gen_demo_mappa().floor_lists) {
        for (const auto& floor : list) {
            // A linear search by equality keeps each distinct layout once, in the order first met.
            if (std::find(layouts.begin(), layouts.end(), floor->layout) == layouts.end()) {
                layouts.push_back(floor->layout);
            }
        }
    }
    return layouts;
}

TEST(FloorGen, EveryLayoutGivesTheSameSoundFloorForTheSameSeed) {
    std::vector<std::pair<std::string, MappaFloorLayout>> cases;
    // Each of the 16 structure values is tried plainly and with every optional feature; every
    // third structure also gets a negative room density of -4.
    for (int s = 0; s < 16; ++s) {
        auto layout = floor_gen_layout(static_cast<MappaFloorStructureType>(s));
        cases.emplace_back("structure " + std::to_string(s), layout);
        layout.terrain_settings.generate_imperfect_rooms = true;
        layout.terrain_settings.has_secondary_terrain = true;
        layout.water_density = 6;
        layout.secondary_terrain = 4;
        layout.extra_hallway_density = 10;
        layout.monster_house_chance = 50;
        layout.kecleon_shop_chance = 50;
        layout.unused_chance = 50;
        layout.dead_ends = s % 2 == 0;
        layout.room_density = static_cast<int8_t>(s % 3 == 0 ? -4 : 2);
        cases.emplace_back("structure " + std::to_string(s) + " with everything", layout);
    }
    // 200 names no structure member and must still give a sound floor.
    cases.emplace_back("a structure without a member", floor_gen_layout(static_cast<MappaFloorStructureType>(200)));
    const auto demo = floor_gen_demo_layouts();
    ASSERT_FALSE(demo.empty());
    for (size_t i = 0; i < demo.size(); ++i) cases.emplace_back("demo layout " + std::to_string(i), demo[i]);

    for (const auto& [what, layout] : cases) {
        for (uint64_t seed = 0; seed < 60; ++seed) {
            SCOPED_TRACE(what + ", seed " + std::to_string(seed));
            // Odd seeds also turn on the maze patch.
            const bool maze_patch = seed % 2 == 1;
            const auto tiles = floor_gen_generate(layout, seed, maze_patch);
            // A layout with zero connectivity must give no floor unless it is a single monster
            // house.
            if (layout.floor_connectivity == 0 && layout.structure != MappaFloorStructureType::SINGLE_MONSTER_HOUSE) {
                EXPECT_FALSE(tiles.has_value());
                continue;
            }
            ASSERT_TRUE(tiles.has_value());
            floor_gen_expect_sound(*tiles);
            // Generating again from the same inputs must give the identical grid.
            EXPECT_EQ(floor_gen_generate(layout, seed, maze_patch), tiles);
        }
    }
}

TEST(FloorGen, SeedsMatterAndKeepTheirFloorAcrossBuilds) {
    const auto layout = floor_gen_layout(MappaFloorStructureType::MEDIUM_LARGE);
    std::set<std::vector<uint8_t>> different;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        std::vector<uint8_t> bytes;
        const auto tiles = floor_gen_generate(layout, seed);
        ASSERT_TRUE(tiles.has_value());
        for (const auto& tile : *tiles) {
            // Packs terrain and tile type into one byte per tile, so the set counts distinct
            // floors; more than 15 of the 20 seeds must differ.
            bytes.push_back(static_cast<uint8_t>(static_cast<int>(tile.terrain) * 16 + static_cast<int>(tile.typ)));
        }
        different.insert(bytes);
    }
    EXPECT_GT(different.size(), 15u);

    // The random source is fixed by the standard's engine and our own mapping: these numbers
    // must never change, or saved seeds would show other floors.
    FloorRandom random(42);
    std::vector<uint32_t> draws;
    // below(10000) draws under 10000, and between(-3, 3) is shifted by 3 to fit the unsigned list,
    // so the final 5 means it returned 2. The expected numbers pin both mappings.
    for (int i = 0; i < 6; ++i) draws.push_back(random.below(10000));
    draws.push_back(static_cast<uint32_t>(random.between(-3, 3) + 3));
    EXPECT_EQ(draws, (std::vector<uint32_t>{5438, 9968, 7671, 8156, 641, 6108, 5}));
    // An FNV-1a style hash with its 64-bit offset basis and prime, fed one whole int at a time
    // rather than bytes, over the terrain, type and room of each tile.
    uint64_t hash = 0xcbf29ce484222325ULL;
    const auto golden = floor_gen_generate(layout, 42);
    ASSERT_TRUE(golden.has_value());
    for (const auto& tile : *golden) {
        for (const int part : {static_cast<int>(tile.terrain), static_cast<int>(tile.typ), static_cast<int>(tile.room_type)}) {
            hash = (hash ^ static_cast<uint64_t>(part)) * 0x100000001b3ULL;
        }
    }
    // Seed 42 of this layout, as first generated: a change of the rules must change this on purpose.
    EXPECT_EQ(hash, 3418015519949138401ULL);
}

TEST(FloorGen, SeedTextsReadAsNumbersOrHashes) {
    const uint64_t forty_two = 42;
    // Surrounding whitespace, a plus sign and a leading zero all still read as 42.
    for (const char* text : {"42", " 42 ", "+42", "\t42\n", "042"}) {
        EXPECT_EQ(floor_seed_from_text(text), forty_two) << text;
    }
    // Negative numbers wrap modulo 2^64, so -1 gives the largest uint64_t.
    EXPECT_EQ(floor_seed_from_text("-1"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(floor_seed_from_text(" -7"), static_cast<uint64_t>(-7));
    // Texts that are not one whole number in range must give a repeatable value, never 42 for
    // these; the last text exceeds uint64_t.
    for (const char* text : {"4 2", "42a", "+-42", "", "99999999999999999999"}) {
        EXPECT_EQ(floor_seed_from_text(text), floor_seed_from_text(text)) << text;
        EXPECT_NE(floor_seed_from_text(text), forty_two) << text;
    }
    EXPECT_NE(floor_seed_from_text("abc"), floor_seed_from_text("abd"));
}

TEST(FloorGen, DensitiesGiveCountsWithinTheirBounds) {
    struct DensityCase {
        int items;
        int traps;
        int enemies;
        int buried;
    };
    // Worked bounds: items 6 give 4 to 7 item tiles, traps 5 give 2 to 5, and enemies 7 give 3 to
    // 6. An enemy density of -5 asks for exactly 5 enemies, and 1 allows only 0, since 1/2 and 1-1
    // are both 0.
    const std::vector<DensityCase> cases = {{0, 0, 0, 0}, {1, 1, 1, 1}, {6, 5, 7, 4}, {10, 12, -5, 8}, {2, 3, -1, 0}};
    for (const auto& c : cases) {
        auto layout = floor_gen_layout(MappaFloorStructureType::MEDIUM_LARGE);
        layout.item_density = static_cast<uint8_t>(c.items);
        layout.trap_density = static_cast<uint8_t>(c.traps);
        layout.initial_enemy_density = static_cast<int8_t>(c.enemies);
        layout.buried_item_density = static_cast<uint8_t>(c.buried);
        for (uint64_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE("items " + std::to_string(c.items) + ", enemies " + std::to_string(c.enemies) + ", seed " +
                         std::to_string(seed));
            const auto tiles = floor_gen_generate(layout, seed);
            ASSERT_TRUE(tiles.has_value());
            const auto items = static_cast<int>(floor_gen_count(*tiles, floor_gen::TileType::ITEM));
            EXPECT_GE(items, std::max(0, c.items - 2));
            EXPECT_LE(items, c.items + 1);
            const auto traps = static_cast<int>(floor_gen_count(*tiles, floor_gen::TileType::TRAP));
            EXPECT_GE(traps, c.traps / 2);
            EXPECT_LE(traps, c.traps);
            const auto enemies = static_cast<int>(floor_gen_count(*tiles, floor_gen::TileType::ENEMY));
            // A negative enemy density is an exact count, zero means none, and a positive one
            // gives between half of it and one less than it.
            if (c.enemies < 0) {
                EXPECT_EQ(enemies, -c.enemies);
            } else if (c.enemies == 0) {
                EXPECT_EQ(enemies, 0);
            } else {
                EXPECT_GE(enemies, c.enemies / 2);
                EXPECT_LE(enemies, std::max(0, c.enemies - 1));
            }
            // Buried items must match their density exactly.
            EXPECT_EQ(static_cast<int>(floor_gen_count(*tiles, floor_gen::TileType::BURIED_ITEM)), c.buried);
        }
    }
}

TEST(FloorGen, SpecialRoomsFollowTheirChances) {
    auto layout = floor_gen_layout(MappaFloorStructureType::MEDIUM_LARGE);
    layout.room_density = -6;
    for (uint64_t seed = 0; seed < 20; ++seed) {
        // With both chances at 0, no tile may belong to a monster house or shop; at 100, both must
        // appear on every seed.
        layout.monster_house_chance = 0;
        layout.kecleon_shop_chance = 0;
        auto tiles = *floor_gen_generate(layout, seed);
        EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(),
                                [](const floor_gen::Tile& t) {
                                    return t.room_type == RoomType::MONSTER_HOUSE || t.room_type == RoomType::KECLEON_SHOP;
                                }),
                  0);
        layout.monster_house_chance = 100;
        layout.kecleon_shop_chance = 100;
        tiles = *floor_gen_generate(layout, seed);
        EXPECT_GT(std::count_if(tiles.begin(), tiles.end(),
                                [](const floor_gen::Tile& t) { return t.room_type == RoomType::MONSTER_HOUSE; }),
                  0);
        EXPECT_GT(std::count_if(tiles.begin(), tiles.end(),
                                [](const floor_gen::Tile& t) { return t.room_type == RoomType::KECLEON_SHOP; }),
                  0);
        // The player never starts inside either of them.
        const auto spawn = std::find_if(tiles.begin(), tiles.end(), [](const floor_gen::Tile& t) {
            return t.typ == floor_gen::TileType::PLAYER_SPAWN;
        });
        EXPECT_EQ(spawn->room_type, RoomType::ROOM);
    }
    auto single = floor_gen_layout(MappaFloorStructureType::SINGLE_MONSTER_HOUSE);
    // In a single monster house structure, some empty floor tiles belong to the monster house.
    const auto tiles = *floor_gen_generate(single, 1);
    EXPECT_GT(floor_gen_count(tiles, floor_gen::TileType::NOTHING, RoomType::MONSTER_HOUSE), 0u);
}

TEST(FloorGen, ExtremeSettingsEndInAFloorOrNothing) {
    // Every setting is at or near its extreme; the variants below change only the room density or
    // the sign of the enemy density.
    MappaFloorLayout extreme;
    extreme.room_density = -128;
    extreme.floor_connectivity = 255;
    extreme.item_density = 255;
    extreme.trap_density = 255;
    extreme.initial_enemy_density = -128;
    extreme.buried_item_density = 255;
    extreme.extra_hallway_density = 255;
    extreme.water_density = 255;
    extreme.secondary_terrain = 255;
    extreme.terrain_settings.has_secondary_terrain = true;
    extreme.terrain_settings.generate_imperfect_rooms = true;
    extreme.monster_house_chance = 255;
    extreme.kecleon_shop_chance = 255;
    extreme.unused_chance = 255;
    extreme.empty_monster_house_chance = 255;
    extreme.dead_ends = true;
    auto high_room_density = extreme;
    high_room_density.room_density = 127;
    auto no_connections = floor_gen_layout(MappaFloorStructureType::MEDIUM_LARGE);
    no_connections.floor_connectivity = 0;
    auto positive_enemies = extreme;
    positive_enemies.initial_enemy_density = 127;

    for (int s = 0; s < 16; ++s) {
        for (const auto* layout : {&extreme, &high_room_density, &positive_enemies}) {
            auto structured = *layout;
            structured.structure = static_cast<MappaFloorStructureType>(s);
            for (uint64_t seed = 0; seed < 8; ++seed) {
                SCOPED_TRACE("structure " + std::to_string(s) + ", seed " + std::to_string(seed));
                // Even seeds turn on the maze patch here; a missing floor is allowed, a produced
                // one must be sound, and each call must return.
                const auto tiles = floor_gen_generate(structured, seed, seed % 2 == 0);
                if (tiles) floor_gen_expect_sound(*tiles);
            }
        }
    }
    // No joins at all: no floor, after the retries and without hanging.
    for (uint64_t seed = 0; seed < 8; ++seed) EXPECT_FALSE(floor_gen_generate(no_connections, seed).has_value());
    FloorRandom random(3);
    // The same holds with 0 instead of 3 as the second argument of generate.
    EXPECT_FALSE(DungeonFloorGenerator(false, RandomGenProperties::defaults(random)).generate(no_connections, 0));
    // A default-constructed RandomGenProperties with structure value 0 must also give no floor.
    EXPECT_FALSE(DungeonFloorGenerator(false, RandomGenProperties{}).generate(floor_gen_layout({}), 3));
}

// --- The spawn draws ---------------------------------------------------------------------------

floor_gen::Tile floor_gen_tile(floor_gen::TileType type, RoomType room = RoomType::ROOM) {
    // Only the type and room are set, which is all the sampling tests vary.
    floor_gen::Tile tile;
    tile.typ = type;
    tile.room_type = room;
    return tile;
}

std::map<uint16_t, Pmd2DungeonItemCategory> floor_gen_categories() {
    std::map<uint16_t, Pmd2DungeonItemCategory> categories;
    // Each entry holds a category id, a name and item ids; POKE_ID alone fills category 6 and is
    // what the tests expect wherever an item cannot be drawn.
    categories[0] = {0, "Thrown", {10, 11}};
    categories[1] = {1, "Berries", {20, 21}};
    categories[6] = {6, "Poké", {POKE_ID}};
    return categories;
}

// 383 is expected for every enemy that cannot be drawn, and 7 on the player spawn tile.
const FloorSpawnSampleOptions FLOOR_GEN_OPTIONS{.player_md_index = 7, .invalid_monster_md_index = 383};

TEST(FloorGenSampling, InvalidListsShowTheirSubstitutesAndWarnOnce) {
    MappaFloor floor;
    // Both monsters have zero weights and the only category has zero weight, so no enemy and no
    // item can be drawn; the trap weights keep their defaults.
    floor.monsters = {{1, 5, 0, 0}, {2, 5, 0, 0}};
    floor.floor_items.categories = {{0, 0}};
    floor.floor_items.items = {{10, 10000}};
    const Tiles tiles = {floor_gen_tile(floor_gen::TileType::ENEMY),
                         floor_gen_tile(floor_gen::TileType::PLAYER_SPAWN),
                         floor_gen_tile(floor_gen::TileType::ENEMY, RoomType::MONSTER_HOUSE),
                         floor_gen_tile(floor_gen::TileType::ITEM),
                         floor_gen_tile(floor_gen::TileType::TRAP),
                         floor_gen_tile(floor_gen::TileType::ENEMY),
                         floor_gen_tile(floor_gen::TileType::STAIRS),
                         floor_gen_tile(floor_gen::TileType::TRAP)};
    FloorRandom random(5);
    const auto sample = sample_floor_spawns(tiles, floor, floor_gen_categories(), random, FLOOR_GEN_OPTIONS);
    // Enemies, the monster-house one included, become 383, the item becomes POKE_ID, and traps and
    // stairs become 0. Each warning appears once, though three enemies and two traps fail.
    EXPECT_EQ(sample.ids, (std::vector<int>{383, 7, 383, POKE_ID, 0, 383, 0, 0}));
    EXPECT_EQ(sample.warnings, (std::vector<SpawnWarning>{SpawnWarning::INVALID_MONSTER, SpawnWarning::INVALID_ITEM,
                                                          SpawnWarning::INVALID_TRAP}));
}

TEST(FloorGenSampling, GuaranteedItemsComeFirstAndDrawsFollowTileOrder) {
    MappaFloor floor;
    // Weights are cumulative thresholds out of 10000: a draw under 5000 picks monster 1, and one
    // up to 10000 picks monster 2. The fourth number is the monster-house weight, held only by
    // monster 3.
    floor.monsters = {{1, 5, 5000, 0}, {2, 5, 10000, 0}, {3, 5, 0, 10000}};
    floor.traps.weights[4] = 10000;
    floor.floor_items.categories = {{0, 3000}, {1, 10000}};
    // Items 20 and 30 are GUARANTEED and must fill the first two item tiles, in list order, before
    // any drawn item.
    floor.floor_items.items = {{10, 5000}, {11, 10000}, {20, GUARANTEED}, {21, 10000}, {30, GUARANTEED}};
    floor.buried_items.items = {{21, GUARANTEED}};
    const Tiles tiles = {floor_gen_tile(floor_gen::TileType::ITEM),
                         floor_gen_tile(floor_gen::TileType::ENEMY),
                         floor_gen_tile(floor_gen::TileType::BURIED_ITEM),
                         floor_gen_tile(floor_gen::TileType::ITEM),
                         floor_gen_tile(floor_gen::TileType::ITEM),
                         floor_gen_tile(floor_gen::TileType::ENEMY, RoomType::MONSTER_HOUSE),
                         floor_gen_tile(floor_gen::TileType::TRAP),
                         floor_gen_tile(floor_gen::TileType::BURIED_ITEM)};
    FloorRandom random(11);
    const auto sample = sample_floor_spawns(tiles, floor, floor_gen_categories(), random, FLOOR_GEN_OPTIONS);

    // The same draws made by hand: a guaranteed item draws nothing.
    FloorRandom by_hand(11);
    // The draws come in tile order: tile 1's enemy, tile 4's category and item, then tile 5's
    // monster-house monster. Tiles 0 and 3 take guaranteed items, and tile 2 takes the guaranteed
    // buried 21, none of them drawing.
    const uint32_t enemy = by_hand.below(10000);
    const uint32_t category = by_hand.below(10000);
    const uint32_t item = by_hand.below(10000);
    by_hand.below(10000);  // the monster-house monster: only monster 3 has a house weight
    // A category draw under 3000 picks category 0, where the item draw chooses 10 or 11; category
    // 1 always yields 21, because its guaranteed 20 is not drawn.
    const int drawn_item = category < 3000 ? (item < 5000 ? 10 : 11) : 21;
    // The buried list has no categories: its second tile fails over to the money item.
    EXPECT_EQ(sample.ids, (std::vector<int>{20, enemy < 5000 ? 1 : 2, 21, 30, drawn_item, 3, 4, POKE_ID}));
    EXPECT_EQ(sample.warnings, std::vector<SpawnWarning>{SpawnWarning::INVALID_ITEM});
    // Comparing the next raw numbers proves both sources made the same count of draws, including
    // the two spent by the failed buried item.
    EXPECT_EQ(random.next(), [&] {
        by_hand.below(10000);  // the trap
        by_hand.below(10000);  // the failed buried item's category
        by_hand.below(10000);  // and its item
        return by_hand.next();
    }());
}

// The demo floors made for these cases, over seeds of their own layouts: on the floor where no
// monster can spawn every enemy, monster-house ones included, is the substitute, with one warning;
// on the floor with two guaranteed items these fill the first two item tiles, and only them.
TEST(FloorGenSampling, TheDemoFloorsShowKecleonsAndTheirGuaranteedItemsFirst) {
    // The static data as a project reads it: its item categories filled from the demo's items.
    const auto data = get_orvik_config_for_rom(floor_gen_demo_rom());
    const auto& categories = data->dungeon_data.item_categories;
    // Generation and sampling share one random source, so each sample also depends on the draws
    // the generator made.
    const auto sample_of = [&](const MappaFloor& floor, uint64_t seed) {
        FloorRandom random(seed);
        const auto tiles = DungeonFloorGenerator(false, RandomGenProperties::defaults(random)).generate(floor.layout, 3);
        if (!tiles) throw std::logic_error("a demo floor without a layout");
        return std::make_pair(*tiles, sample_floor_spawns(*tiles, floor, categories, random, FLOOR_GEN_OPTIONS));
    };
    const auto& spawnless = floor_gen_demo_floor(0);
    const auto& two_items = floor_gen_demo_floor(1);
    const std::vector<int> guaranteed(lanternox_demo::DEMO_TWO_GUARANTEED_ITEMS.begin(),
                                      lanternox_demo::DEMO_TWO_GUARANTEED_ITEMS.end());
    size_t enemies = 0;
    size_t floors_with_two_items = 0;
    for (uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto [tiles, sample] = sample_of(spawnless, seed);
        size_t here = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].typ != floor_gen::TileType::ENEMY) continue;
            // 383 is the substitute monster set in FLOOR_GEN_OPTIONS.
            EXPECT_EQ(sample.ids[i], 383) << i;
            ++here;
        }
        enemies += here;
        // Expects one INVALID_MONSTER warning for each floor that has any enemy, and none
        // otherwise.
        EXPECT_EQ(std::count(sample.warnings.begin(), sample.warnings.end(), SpawnWarning::INVALID_MONSTER),
                  here > 0 ? 1 : 0);

        const auto [item_tiles, items_sample] = sample_of(two_items, seed);
        std::vector<int> items;
        for (size_t i = 0; i < item_tiles.size(); ++i) {
            if (item_tiles[i].typ == floor_gen::TileType::ITEM) items.push_back(items_sample.ids[i]);
        }
        // Floors with fewer than two item tiles cannot show both guaranteed items and are skipped;
        // more than 10 of the 40 must qualify.
        if (items.size() < 2) continue;
        ++floors_with_two_items;
        EXPECT_EQ(std::vector<int>(items.begin(), items.begin() + 2), guaranteed);
        for (size_t i = 2; i < items.size(); ++i) {
            // After the first two item tiles, neither guaranteed item may appear again.
            EXPECT_EQ(std::count(guaranteed.begin(), guaranteed.end(), items[i]), 0) << items[i];
        }
    }
    EXPECT_GT(enemies, 0u);
    EXPECT_GT(floors_with_two_items, 10u);
}

}  // namespace
