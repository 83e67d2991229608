#include "lanternox_files/dungeon_bin/dma_drawer.h"

#include <gtest/gtest.h>

#include <vector>

#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/fixed_room/fixed_bin.h"

namespace lanternox_files {
namespace {

constexpr DmaType W = DmaType::WALL;
constexpr DmaType F = DmaType::FLOOR;
constexpr DmaType A = DmaType::WATER;

// Rules whose chunk numbers spell out type, key and variation: type x 1000 + key, plus 10000
// for variation 1 and 20000 for variation 2. Keys of one type stay apart that way.
Dma spelled_rules() {
    Dma dma;
    for (DmaType type : {W, A, F}) {
        for (unsigned key = 0; key < DMA_NEIGHBOR_KEYS; ++key) {
            for (size_t v = 0; v < DMA_VARIATIONS; ++v) {
                dma.set(type, key, v, static_cast<uint16_t>(static_cast<unsigned>(type) * 1000 + key + v * 10000));
            }
        }
    }
    return dma;
}

TEST(DmaDrawer, RulesFromAMapsChunksAndFromAFixedRoom) {
    const std::vector<int> chunks = {0, 3, 7, 0, 0, 1, 9};
    EXPECT_EQ(DmaDrawer::rules_from_bma(chunks, 3), (DmaRules{{W, F, F}, {W, W, F}, {F}}));
    EXPECT_TRUE(DmaDrawer::rules_from_bma(chunks, 0).empty());

    const auto tile = [](TileRuleType type) {
        TileRule rule;
        rule.tr_type = type;
        return FixedFloorActionRule(rule);
    };
    EntityRule entity;
    entity.entity_rule_id = 4;
    DirectRule generated;
    generated.tile.terrain = A;
    auto room = FixedFloor::new_floor(2, 3,
                                      {tile(TileRuleType::FLOOR_ROOM), tile(TileRuleType::WALL_HALLWAY),
                                       tile(TileRuleType::SECONDARY_ROOM), entity,
                                       tile(TileRuleType::WALL_HALLWAY_IMPASSABLE), generated});
    EXPECT_EQ(DmaDrawer::rules_from_fixed_room(room), (DmaRules{{F, W, A}, {F, W, A}}));
}

TEST(DmaDrawer, ChunksFollowTheNeighboursOfTheCellsOwnKind) {
    const Dma dma = spelled_rules();
    const DmaDrawer drawer(dma);
    // A floor cross in walls; water counts as solid beside walls.
    const DmaRules rules = {{W, F, A}, {F, F, F}, {W, F, W}};
    using namespace DmaNeighbor;
    const auto walled = drawer.get_mappings_for_rules(rules, true, 0);
    // Centre floor: floor north, east, south and west.
    EXPECT_EQ(walled[1][1], 2000 + (NORTH | EAST | SOUTH | WEST));
    // Top-left wall: outside counts as wall, so all but the floor east, south and south-east.
    EXPECT_EQ(walled[0][0], 0 + (NORTH | NORTH_EAST | NORTH_WEST | WEST | SOUTH_WEST));
    // The water of the top-right corner is solid beside the outside walls.
    EXPECT_EQ(walled[0][2], 1000 + (NORTH | NORTH_EAST | EAST | SOUTH_EAST | NORTH_WEST));
    const auto open = drawer.get_mappings_for_rules(rules, false, 0);
    // Outside as floor: the west floor cell sees floor west of it.
    EXPECT_EQ(open[1][0], 2000 + (EAST | NORTH_EAST | NORTH_WEST | WEST | SOUTH_WEST | SOUTH_EAST));
    // Variations, taken modulo their number.
    EXPECT_EQ(drawer.get_mappings_for_rules(rules, true, 2)[1][1], 22000 + (NORTH | EAST | SOUTH | WEST));
    EXPECT_EQ(drawer.get_mappings_for_rules(rules, true, 4)[1][1], 12000 + (NORTH | EAST | SOUTH | WEST));
}

TEST(DmaDrawer, DrawsEachCellsChunkAtItsPlace) {
    Dma dma;
    Dpci dpci;
    Tile tile{};
    tile.fill(5);
    dpci.tiles = {Tile{}, tile};
    Dpc dpc;
    dpc.chunks.resize(2);
    for (auto& entry : dpc.chunks[1]) entry = TilemapEntry{.idx = 1, .pal_idx = 2};
    Dpl dpl;
    const DmaDrawer drawer(dma);
    // Chunk 1, chunk 0, and a chunk the DPC lacks; a short second row.
    const auto images = drawer.draw({{1, 0, 700}, {1}}, dpci, dpc, dpl);
    ASSERT_EQ(images.size(), 1u);
    const auto& image = images.front();
    EXPECT_EQ(image.width(), 3 * DPC_CHUNK_PX);
    EXPECT_EQ(image.height(), 2 * DPC_CHUNK_PX);
    EXPECT_EQ(image.get_index(0, 0), 2 * 16 + 5);
    EXPECT_EQ(image.get_index(DPC_CHUNK_PX - 1, DPC_CHUNK_PX - 1), 2 * 16 + 5);
    EXPECT_EQ(image.get_index(DPC_CHUNK_PX, 0), 0);
    EXPECT_EQ(image.get_index(2 * DPC_CHUNK_PX + 3, 3), 0);
    EXPECT_EQ(image.get_index(3, DPC_CHUNK_PX + 3), 2 * 16 + 5);
    EXPECT_EQ(image.get_index(DPC_CHUNK_PX + 3, DPC_CHUNK_PX + 3), 0);
}

}  // namespace
}  // namespace lanternox_files
