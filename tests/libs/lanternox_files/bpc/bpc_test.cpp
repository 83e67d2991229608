/*
 * Tests the BPC tile and chunk format. Demo files must round-trip and keep their layer invariants.
 * Tilemap words must pack the tile number, two flags and the palette. The reader must refuse
 * chunks other than 3 by 3. Changing an animation slot's tile count must renumber the later tile
 * references. Upper layers must come and go with their slot counts. Chunk images must follow the
 * animations and palettes. Damaged bytes must end in a format error or a drawable model.
 */
#include "lanternox_files/bpc/bpc_handler.h"

#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "libs/lanternox_files/map_bg_demo.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

TEST(BpcFile, EveryDemoTileFileGivesBackItsBytesAndFields) {
    const auto& rom = lxtest::map_bg_demo_rom();
    const auto names = rom.files_in_folder_with_extension(DIR, "bpc");
    ASSERT_EQ(names.size(), 14u);  // 15 entries, two of them sharing one
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto& bytes = rom.get_file(std::string(DIR) + "/" + name);
        auto bpc = FileType::BPC.deserialize(bytes);
        EXPECT_EQ(FileType::BPC.serialize(*bpc), bytes);
        EXPECT_EQ(*FileType::BPC.deserialize(FileType::BPC.serialize(*bpc)), *bpc);
        for (const auto& layer : bpc->layers) {
            // Each layer stores one tile more than number_tiles, tile 0 being blank, and 9 tilemap
            // entries for each chunk. Chunk 0 of layer 0 is all blank entries.
            EXPECT_EQ(layer.tiles.size(), layer.number_tiles + 1u);
            EXPECT_EQ(layer.tiles[0], Tile{});
            EXPECT_EQ(layer.tilemap.size(), layer.chunk_tilemap_len * 9u);
            EXPECT_EQ(bpc->get_chunk(0, 0), std::vector<TilemapEntry>(9));
        }
    }
}

TEST(TilemapEntry, WordsKeepTileFlipsAndPalette) {
    struct Case {
        uint16_t word;
        TilemapEntry entry;
    };
    // From the cases: bits 0 to 9 are the tile number (0x3ff is 1023), the first flag is bit 10,
    // the second is bit 11, and bits 12 to 15 are the palette. For example, 0xe155 is tile 0x155
    // in palette 14.
    for (const Case& c : {Case{0x0000, {0, false, false, 0}}, Case{0x03ff, {1023, false, false, 0}},
                          Case{0x0401, {1, true, false, 0}}, Case{0x0802, {2, false, true, 0}},
                          Case{0xf000, {0, false, false, 15}}, Case{0xe155, {0x155, false, false, 14}},
                          Case{0xffff, {1023, true, true, 15}}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(TilemapEntry::from_int(c.word), c.entry);
        EXPECT_EQ(c.entry.to_int(), c.word);
    }
}

TEST(BpcFile, TheReaderRefusesChunksOtherThanThreeByThree) {
    // Setting byte 6 or byte 7 of an empty file to 2 must make the reader throw, since the test
    // name requires three-by-three chunks.
    auto bytes = FileType::BPC.serialize(Bpc{});
    for (size_t at : {6u, 7u}) {
        auto changed = bytes;
        changed[at] = 2;
        EXPECT_THROW(FileType::BPC.deserialize(changed), FormatError);
    }
}

// Five own tiles (numbers 0 to 5), then slot 0 with tiles 6 and 7, slot 1 with 8 to 10.
Bpc slotted_bpc() {
    Bpc bpc;
    BpcLayer& layer = bpc.layers[0];
    layer.number_tiles = 5;
    layer.tiles.resize(6);
    layer.bpas = {2, 3, 0, 0};
    layer.chunk_tilemap_len = 2;
    // Entry 5 is the last own tile, 6 to 10 are the animated tiles, 11 is one past them, and 0 and
    // 1 are own tiles.
    for (uint16_t idx : {5, 6, 7, 8, 9, 10, 11, 0, 1}) layer.tilemap.push_back({idx, false, false, 0});
    return bpc;
}

std::vector<uint16_t> chunk1_tiles(const Bpc& bpc) {
    std::vector<uint16_t> out;
    for (const auto& e : bpc.get_chunk(0, 1)) out.push_back(e.idx);
    return out;
}

TEST(BpcFile, ChangingASlotsTileCountMovesTheLaterTileNumbers) {
    struct Case {
        size_t slot;
        uint16_t count;
        std::vector<uint16_t> tiles;
    };
    // Shrinking slot 0 from 2 to 1 turns its dropped tile 7 into 0 and moves 8 to 11 down by one.
    // Growing it to 4 moves them up by two. Emptying slot 1 turns 8 to 10 into 0 and 11 into 8.
    // Giving slot 2 five tiles moves only 11, to 16.
    for (const Case& c : {Case{0, 1, {5, 6, 0, 7, 8, 9, 10, 0, 1}}, Case{0, 4, {5, 6, 7, 10, 11, 12, 13, 0, 1}},
                          Case{1, 0, {5, 6, 7, 0, 0, 0, 8, 0, 1}}, Case{2, 5, {5, 6, 7, 8, 9, 10, 16, 0, 1}}}) {
        SCOPED_TRACE(c.slot * 100 + c.count);
        Bpc bpc = slotted_bpc();
        bpc.process_bpa_change(c.slot, c.count);
        EXPECT_EQ(chunk1_tiles(bpc), c.tiles);
        EXPECT_EQ(bpc.layers[0].bpas[c.slot], c.count);
    }
    Bpc bpc = slotted_bpc();
    const Bpc before = bpc;
    EXPECT_THROW(bpc.process_bpa_change(3, 1020), UserValueError);
    // Slot 4 is the first slot of layer 1, which this one-layer Bpc lacks.
    EXPECT_THROW(bpc.process_bpa_change(4, 1), Error);  // no layer 1
    // Both refused calls must leave the model as it was.
    EXPECT_EQ(bpc, before);
}

TEST(BpcFile, UpperLayersComeAndGoWithTheirSlotCounts) {
    Bpc bpc = slotted_bpc();
    const BpcLayer old = bpc.layers[0];
    bpc.add_upper_layer();
    ASSERT_EQ(bpc.number_of_layers, 2);
    EXPECT_EQ(bpc.layers[0], old);
    EXPECT_EQ(bpc.layers[1], BpcLayer{});
    bpc.add_upper_layer();
    // A second add keeps two layers.
    EXPECT_EQ(bpc.layers.size(), 2u);

    bpc.layers[1].bpas = {0, 4, 0, 1};
    const BpcLayer upper = bpc.layers[1];
    // Removing keeps the upper layer and drops layer 0, so the remaining layer equals the old
    // upper one together with its slot counts.
    bpc.remove_upper_layer();
    ASSERT_EQ(bpc.number_of_layers, 1);
    EXPECT_EQ(bpc.layers[0], upper);
    EXPECT_EQ(bpc.layers[0].bpas, (std::array<uint16_t, 4>{0, 4, 0, 1}));
    EXPECT_NO_THROW(FileType::BPC.serialize(bpc));
}

TEST(BpcFile, ChunkImagesFollowTheSlotsAndThePalettes) {
    auto town = lxtest::load_demo_map(1);  // slot 2 has 4 frames, slot 6 has 2
    size_t most_frames_layer0 = 0, most_frames_layer1 = 0;
    for (size_t c = 0; c < town.bpc->layers[0].chunk_tilemap_len; ++c) {
        most_frames_layer0 = std::max(most_frames_layer0,
                                      town.bpc->single_chunk_animated_to_image(0, c, town.bpl->palettes, town.bpas).size());
    }
    for (size_t c = 0; c < town.bpc->layers[1].chunk_tilemap_len; ++c) {
        most_frames_layer1 = std::max(most_frames_layer1,
                                      town.bpc->single_chunk_animated_to_image(1, c, town.bpl->palettes, town.bpas).size());
    }
    // The longest frame list in each layer matches its slot: 4 frames in layer 0 and 2 in layer 1.
    EXPECT_EQ(most_frames_layer0, 4u);
    EXPECT_EQ(most_frames_layer1, 2u);

    auto images = town.bpc->single_chunk_animated_to_image(0, 1, town.bpl->palettes, town.bpas);
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0].width(), 24);
    // A chunk image is three 8-pixel tiles wide and carries a full palette of 256 colours.
    EXPECT_EQ(images[0].palette().size(), 256u);
    // Animated frames differ where the chunk shows animated tiles.
    EXPECT_NE(images[0], images[1]);

    auto weird = lxtest::load_demo_map(2);
    auto chunk = weird.bpc->single_chunk_animated_to_image(0, 1, weird.bpl->palettes, weird.bpas)[0];
    bool palette_14 = false;
    // The high nibble of an index is its palette, and chunk 1 of map 2 must use palette 14.
    for (uint8_t v : chunk.data()) palette_14 |= (v >> 4) == 14;
    EXPECT_TRUE(palette_14);

    // With 20 tiles to a row, 31 tiles take 2 rows. The last argument forces palette 3 here, so
    // every pixel of pixel row 3, which falls in the full first row of tiles, has high nibble 3.
    auto sheet = town.bpc->tiles_to_image(0, town.bpl->palettes, 20, 3);
    EXPECT_EQ(sheet.width(), 20 * 8);
    EXPECT_EQ(sheet.height(), 2 * 8);  // 31 tiles
    for (int x = 0; x < sheet.width(); ++x) EXPECT_EQ(sheet.get_index(x, 3) >> 4, 3) << x;  // the first row is full
    auto chunks = town.bpc->chunks_to_image(1, town.bpl->palettes, 20);
    EXPECT_EQ(chunks.width(), 20 * 24);
    EXPECT_EQ(chunks.height(), 24);
    // Layer 2 does not exist, and chunk_tilemap_len is one past the last chunk.
    EXPECT_THROW(town.bpc->get_chunk(2, 0), Error);
    EXPECT_THROW(town.bpc->get_chunk(0, town.bpc->layers[0].chunk_tilemap_len), Error);
}

TEST(BpcFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    auto town = lxtest::load_demo_map(1);
    const auto bytes = FileType::BPC.serialize(*town.bpc);
    // Every chunk of every layer of the read model is drawn with map 1's palettes and BPAs.
    auto result = lxtest::mutation_sweep(bytes, [&](std::vector<uint8_t> data) {
        auto bpc = FileType::BPC.deserialize(data);
        FileType::BPC.serialize(*bpc);
        for (size_t l = 0; l < bpc->layers.size(); ++l) {
            for (size_t c = 0; c < bpc->layers[l].chunk_tilemap_len; ++c) {
                bpc->single_chunk_animated_to_image(l, c, town.bpl->palettes, town.bpas);
            }
        }
    }, 1500);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
