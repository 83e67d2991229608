/*
 * Tests the six tileset member kinds Dma, Dpc, Dpci, Dpl, Dpla and Dbg. sample_tileset fills each
 * one with values different from the defaults. expect_round_trip checks that each member handler
 * keeps both equality and bytes, and the models then pass through a DungeonBinPack. Further tests
 * cover which animation frame is applied, chunk and tile sheet export and import, refusal of
 * images that do not fit, Dma lookups and neighbour masks, and drawing a background.
 */
#include <gtest/gtest.h>

#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/dungeon_member_handler.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// A small tileset whose every field differs from its default.
struct SampleTileset {
    // Each model is held by shared_ptr because DungeonBinPack::set takes shared models.
    std::shared_ptr<Dma> dma = std::make_shared<Dma>();
    std::shared_ptr<Dpc> dpc = std::make_shared<Dpc>();
    std::shared_ptr<Dpci> dpci = std::make_shared<Dpci>();
    std::shared_ptr<Dpl> dpl = std::make_shared<Dpl>();
    std::shared_ptr<Dpla> dpla = std::make_shared<Dpla>();
    std::shared_ptr<Dbg> dbg = std::make_shared<Dbg>();
};

// Chunk mapping i holds i*7%40 and extra i holds 1000+i. Pixel p of tile t holds (p*(t+1)+t)%16.
SampleTileset sample_tileset() {
    SampleTileset s;
    for (size_t i = 0; i < s.dma->chunk_mappings.size(); ++i)
        s.dma->chunk_mappings[i] = static_cast<uint16_t>(i * 7 % 40);
    for (size_t i = 0; i < s.dma->extras.size(); ++i) s.dma->extras[i] = static_cast<uint16_t>(1000 + i);
    for (size_t t = 0; t < 12; ++t) {
        Tile tile{};
        for (size_t p = 0; p < tile.size(); ++p) tile[p] = static_cast<uint8_t>((p * (t + 1) + t) % 16);
        s.dpci->tiles.push_back(tile);
    }
    // Tile 0 is blanked; the other 11 tiles keep their pattern.
    s.dpci->tiles[0] = Tile{};  // a blank tile, as tilesets start with
    for (size_t c = 0; c < 20; ++c) {
        DpcChunk chunk{};
        for (size_t i = 0; i < chunk.size(); ++i) {
            // idx wraps at 12, so every entry names one of the 12 tiles. pal_idx changes every
            // three entries and stays within palettes 0 to 11.
            chunk[i].idx = static_cast<uint16_t>((c + i) % 12);
            chunk[i].flip_x = (c + i) % 3 == 0;
            chunk[i].flip_y = (c + i) % 5 == 0;
            chunk[i].pal_idx = static_cast<uint8_t>((c + i / 3) % 12);
        }
        s.dpc->chunks.push_back(chunk);
    }
    for (size_t p = 0; p < s.dpl->palettes.size(); ++p) {
        // Palette p, value v holds p*20+v, cast to a byte.
        for (size_t v = 0; v < s.dpl->palettes[p].size(); ++v) s.dpl->palettes[p][v] = static_cast<uint8_t>(p * 20 + v);
    }
    s.dpla->enabled = {true, true};
    for (size_t c = 0; c < DPLA_COLOR_COUNT; ++c) {
        // Colours 0 to 15 get 4 frames lasting 8; colours 16 and up get 6 frames lasting 3. Each
        // frame pushes three values.
        const size_t frames = c < 16 ? 4 : 6;
        s.dpla->durations_per_frame_for_colors[c] = c < 16 ? 8 : 3;
        for (size_t f = 0; f < frames * 3; ++f) s.dpla->colors[c].push_back(static_cast<uint8_t>(c * 5 + f));
    }
    for (size_t i = 0; i < s.dbg->mappings.size(); ++i) s.dbg->mappings[i] = static_cast<uint16_t>(i % 23);
    return s;
}

// Byte equality is checked as well as model equality, so a field that is read but written
// differently also fails.
template <typename M>
void expect_round_trip(const DungeonMemberHandler<M>& handler, const M& model) {
    auto read = handler.deserialize(handler.serialize(model));
    EXPECT_TRUE(*read == model) << handler.name();
    EXPECT_EQ(handler.serialize(*read), handler.serialize(model)) << handler.name();
}

TEST(DungeonTilesetMembers, EveryKindRoundTripsThroughTheContainerKeepingEveryField) {
    const auto s = sample_tileset();
    expect_round_trip(FileType::DMA, *s.dma);
    expect_round_trip(FileType::DPC, *s.dpc);
    expect_round_trip(FileType::DPCI, *s.dpci);
    expect_round_trip(FileType::DPL, *s.dpl);
    expect_round_trip(FileType::DPLA, *s.dpla);
    expect_round_trip(FileType::DBG, *s.dbg);
    // A disabled animation keeps its frames and durations in the file too.
    Dpla off = *s.dpla;
    // Switching off palette 1 must still write its frames and durations.
    off.disable_for_palette(1);
    expect_round_trip(FileType::DPLA, off);

    DungeonBinPack pack;
    pack.set("dungeon3.dma", s.dma);
    pack.set("dungeon3.dpc", s.dpc);
    pack.set("dungeon3.dpci", s.dpci);
    pack.set("dungeon3.dpl", s.dpl);
    pack.set("dungeon3.dpla", s.dpla);
    pack.set("dungeon_bg3.dbg", s.dbg);
    // All six kinds go into one pack under dungeon names and come back equal after a full write
    // and read.
    auto read = FileType::DUNGEON_BIN.deserialize(FileType::DUNGEON_BIN.serialize(pack));
    EXPECT_TRUE(*read->get_as<Dma>("dungeon3.dma") == *s.dma);
    EXPECT_TRUE(*read->get_as<Dpc>("dungeon3.dpc") == *s.dpc);
    EXPECT_TRUE(*read->get_as<Dpci>("dungeon3.dpci") == *s.dpci);
    EXPECT_TRUE(*read->get_as<Dpl>("dungeon3.dpl") == *s.dpl);
    EXPECT_TRUE(*read->get_as<Dpla>("dungeon3.dpla") == *s.dpla);
    EXPECT_TRUE(*read->get_as<Dbg>("dungeon_bg3.dbg") == *s.dbg);
    // The container hands out the one model it keeps, so edits made in place are saved.
    auto dpl = read->get_as<Dpl>("dungeon3.dpl");
    EXPECT_EQ(dpl.get(), read->get("dungeon3.dpl").get());
    // The edit goes through the pointer the pack handed out, with no set call, and the next write
    // must carry it.
    dpl->palettes[4][7] = 250;
    auto again = FileType::DUNGEON_BIN.deserialize(FileType::DUNGEON_BIN.serialize(*read));
    EXPECT_EQ(again->get_as<Dpl>("dungeon3.dpl")->palettes[4][7], 250);
    // A model of the wrong kind is refused for a member name.
    EXPECT_THROW(pack.set("dungeon3.dpc", s.dpl), Error);
}

TEST(DungeonTilesetMembers, DamagedBytesEndInFormatErrorOrAValidModel) {
    const auto s = sample_tileset();
    // The cases pair the base Handler pointers with bytes from the typed handlers, so the sweep
    // calls the generic deserialize_model and serialize_model with empty options.
    const std::vector<std::pair<const Handler*, std::vector<uint8_t>>> cases = {
        {&FileType::DMA, FileType::DMA.serialize(*s.dma)},    {&FileType::DPC, FileType::DPC.serialize(*s.dpc)},
        {&FileType::DPCI, FileType::DPCI.serialize(*s.dpci)}, {&FileType::DPL, FileType::DPL.serialize(*s.dpl)},
        {&FileType::DPLA, FileType::DPLA.serialize(*s.dpla)}, {&FileType::DBG, FileType::DBG.serialize(*s.dbg)},
    };
    for (const auto& [handler, bytes] : cases) {
        auto result = lxtest::mutation_sweep(bytes, [&](std::vector<uint8_t> data) {
            auto model = handler->deserialize_model(data, {});
            // Whatever was accepted can be written again.
            handler->serialize_model(*model, {});
        });
        EXPECT_TRUE(result.unexpected.empty()) << handler->name() << ": " << result.unexpected.front();
        // Each kind must see some mutations refused and some accepted.
        EXPECT_GT(result.rejected, 0u) << handler->name();
        EXPECT_GT(result.accepted, 0u) << handler->name();
    }
}

// Slot 0 has 4 frames of duration 8, slot 1 has 6 frames of duration 3. The two cycles line up
// every lcm(4,6)=12 frames.
TEST(DungeonPaletteAnimation, FrameFiveChangesOnlyPalettesTenAndElevenToTheirFrame) {
    const auto s = sample_tileset();
    EXPECT_EQ(s.dpla->get_frame_count_for_palette(0), 4u);
    EXPECT_EQ(s.dpla->get_frame_count_for_palette(1), 6u);
    EXPECT_EQ(s.dpla->get_duration_for_palette(0), 8);
    EXPECT_EQ(s.dpla->get_duration_for_palette(1), 3);
    EXPECT_EQ(lcm(4, 6), 12u);

    const auto& before = s.dpl->palettes;
    // Only palettes 10 and 11 may change: colours 0 to 15 of the Dpla drive palette 10 and colours
    // 16 to 31 drive palette 11.
    const auto after = s.dpla->apply_palette_animations(before, 5);
    ASSERT_EQ(after.size(), before.size());
    for (size_t p = 0; p < 10; ++p) EXPECT_EQ(after[p], before[p]) << p;
    for (size_t c = 0; c < 16; ++c) {
        const auto& ten = s.dpla->colors[c];          // 4 frames: frame 5 shows frame 1
        const auto& eleven = s.dpla->colors[16 + c];  // 6 frames: frame 5
        for (size_t k = 0; k < 3; ++k) {
            // Colour c fills values c*3 to c*3+2 of a palette. In frame 5, the 4-frame slot shows
            // frame 5%4=1 and the 6-frame slot shows frame 5.
            EXPECT_EQ(after[10][c * 3 + k], ten[1 * 3 + k]);
            EXPECT_EQ(after[11][c * 3 + k], eleven[5 * 3 + k]);
        }
    }
    // A DPL with fewer palettes is left as it is, without failing.
    const std::vector<Palette> short_palettes(5, Palette(48, 9));
    // Five 48-value palettes stop short of palette 10, so nothing is animated and the input comes
    // back as it was.
    EXPECT_EQ(s.dpla->apply_palette_animations(short_palettes, 3), short_palettes);
}

TEST(DungeonPaletteAnimation, SwitchingOffKeepsDurationsAndSwitchingOnWithoutFramesGivesOne) {
    auto s = sample_tileset();
    Dpla& dpla = *s.dpla;
    // Durations and colours are saved before switching off, to compare after.
    const auto durations = dpla.durations_per_frame_for_colors;
    const auto colours = dpla.colors;
    dpla.disable_for_palette(0);
    EXPECT_FALSE(dpla.has_for_palette(0));
    EXPECT_TRUE(dpla.has_for_palette(1));
    EXPECT_EQ(dpla.durations_per_frame_for_colors, durations);
    // Palette 10 no longer animates.
    EXPECT_EQ(dpla.apply_palette_animations(s.dpl->palettes, 2)[10], s.dpl->palettes[10]);
    dpla.enable_for_palette(0);
    EXPECT_EQ(dpla.colors, colours) << "switching on again brings the old frames back";

    Dpla empty;
    // A default Dpla animates nothing and has no frames.
    EXPECT_FALSE(empty.has_for_palette(1));
    EXPECT_EQ(empty.get_frame_count_for_palette(1), 0u);
    empty.enable_for_palette(1);
    EXPECT_TRUE(empty.has_for_palette(1));
    // Switching on a slot that has no frames gives it one frame, and the result can be written.
    EXPECT_EQ(empty.get_frame_count_for_palette(1), 1u);
    EXPECT_NO_THROW(FileType::DPLA.serialize(empty));
    // Only slots 0 and 1 exist, so 2 is refused.
    EXPECT_THROW(empty.enable_for_palette(2), Error);
}

TEST(DungeonChunks, ChunkImagesRoundTripPixelForPixel) {
    auto s = sample_tileset();
    // With 16 chunks per row, 20 chunks take 2 rows of 24-pixel chunks: 384 by 48 pixels.
    const auto first = s.dpc->chunks_to_image(*s.dpci, s.dpl->palettes, 16);
    EXPECT_EQ(first.width(), 16 * 24);
    EXPECT_EQ(first.height(), 2 * 24);
    Dpc dpc;
    auto [tiles, palettes] = dpc.image_to_chunks(first);
    // Import reads every place of the 16-by-2 grid, so the 12 unused places also become chunks.
    EXPECT_EQ(dpc.chunks.size(), 32u) << "the sheet's empty places become chunks too";
    EXPECT_EQ(palettes.size(), DPL_MAX_PAL);
    EXPECT_EQ(palettes, s.dpl->palettes);
    Dpci imported;
    imported.tiles = tiles;
    const auto second = dpc.chunks_to_image(imported, palettes, 16);
    ASSERT_EQ(second.width(), first.width());
    ASSERT_EQ(second.height(), first.height());
    EXPECT_TRUE(std::equal(first.data().begin(), first.data().end(), second.data().begin()));

    // One chunk renders as its part of the sheet; its colour table holds all palettes end to end.
    const auto one = s.dpc->single_chunk_to_image(17, *s.dpci, s.dpl->palettes);
    ASSERT_EQ(one.palette().size(), 256u);
    // Entry 3*16+2 is colour 2 of palette 3; its green is the second of that colour's three
    // values, value 2*3+1.
    EXPECT_EQ(one.palette()[3 * 16 + 2].g, s.dpl->palettes[3][2 * 3 + 1]);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) ASSERT_EQ(one.get_index(x, y), first.get_index(24 + x, 24 + y));
    }
    // Only chunks 0 to 19 exist.
    EXPECT_THROW(s.dpc->single_chunk_to_image(20, *s.dpci, s.dpl->palettes), Error);
}

// Each case spoils a copy of the sheet. Import must throw UserValueError naming the fault and a
// "tile at pixel" place, and the Dpc must stay as it was.
TEST(DungeonChunks, ImagesTheTilesetCannotHoldAreRefusedAndChangeNothing) {
    auto s = sample_tileset();
    const auto sheet = s.dpc->chunks_to_image(*s.dpci, s.dpl->palettes, 16);
    struct Case {
        const char* what;
        std::function<void(lximage::Image&)> spoil;
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"17 colours in one tile",
         [](lximage::Image& image) {
             // Seventeen different indices go into the 8x8 tile at (24,24): two full rows and one
             // more pixel.
             for (int i = 0; i < 17; ++i) image.set_index(24 + i % 8, 24 + i / 8, static_cast<uint8_t>(i));
         },
         "colours"},
        {"a tile in palette 13",
         [](lximage::Image& image) {
             for (int y = 0; y < 8; ++y) {
                 for (int x = 0; x < 8; ++x)
                     image.set_index(48 + x, y, static_cast<uint8_t>(13 * 16 + 1 + (x + y) % 15));
             }
         },
         "palette 13"},
    };
    for (const Case& c : cases) {
        auto image = sheet;
        c.spoil(image);
        const Dpc before = *s.dpc;
        try {
            s.dpc->image_to_chunks(image);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const UserValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("tile at pixel"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(*s.dpc == before) << c.what;
    }
}

TEST(DungeonTiles, TileSheetsRoundTripAndOnePaletteSheetsUseIt) {
    auto s = sample_tileset();
    // With 16 per row, the 12 tiles fit in one row 96 pixels wide.
    const auto sheet = s.dpci->tiles_to_image(s.dpl->palettes, 16);
    EXPECT_EQ(sheet.width(), 12 * 8);
    Dpci copy;
    copy.image_to_tiles(sheet);
    EXPECT_EQ(copy.tiles, s.dpci->tiles);

    // One tile per row, drawn with palette 7 only.
    const auto column = s.dpci->tiles_to_image(s.dpl->palettes, 1, 7);
    EXPECT_EQ(column.width(), 8);
    EXPECT_EQ(column.height(), 12 * 8);
    // Pixel (3, 8*5+2) is column 3, row 2 of tile 5. Its index is 7*16 plus that tile pixel.
    EXPECT_EQ(column.get_index(3, 8 * 5 + 2), 7 * 16 + s.dpci->tiles[5][2 * 8 + 3]);

    auto spoiled = sheet;
    // Two pixels of one tile now use palettes 1 and 2. A tile may use only one palette, so import
    // refuses it and copy keeps its tiles.
    spoiled.set_index(0, 0, 1 * 16 + 1);
    spoiled.set_index(1, 0, 2 * 16 + 1);
    const auto tiles = copy.tiles;
    EXPECT_THROW(copy.image_to_tiles(spoiled), UserValueError);
    EXPECT_EQ(copy.tiles, tiles);
}

TEST(DungeonRules, EntriesExtrasAndNeighbourKeys) {
    Dma dma;
    // set takes a type, a key, a slot from 0 to 2 and a value. get returns all three slots, and
    // unset slots read 0.
    dma.set(DmaType::WATER, 0x5a, 2, 77);
    EXPECT_EQ(dma.get(DmaType::WATER, 0x5a), (std::array<uint16_t, 3>{0, 0, 77}));
    EXPECT_EQ(dma.get(DmaType::WALL, 0x5a), (std::array<uint16_t, 3>{0, 0, 0}));
    dma.set_extra(DmaExtraType::FLOOR2, 15, 9);
    EXPECT_EQ(dma.get_extra(DmaExtraType::FLOOR2)[15], 9);
    EXPECT_EQ(dma.get_extra(DmaExtraType::FLOOR1)[15], 0);
    // Key 256 and slot 3 are out of range, and so is extra index 16.
    EXPECT_THROW(dma.get(DmaType::FLOOR, 256), Error);
    EXPECT_THROW(dma.set(DmaType::FLOOR, 1, 3, 1), Error);
    EXPECT_THROW(dma.set_extra(DmaExtraType::FLOOR1, 16, 1), Error);

    // Only the top middle cell is solid.
    const std::vector<std::vector<bool>> grid = {{false, true, false}, {false, false, false}, {false, false, false}};
    // The centre (floor): every neighbour but the north one is floor too; outside cells do not count.
    EXPECT_EQ(get_tile_neighbors(grid, 1, 1, false), 0xff & ~DmaNeighbor::NORTH);
    // The solid cell: no solid neighbour inside; outside counts as floor, or as solid when asked.
    EXPECT_EQ(get_tile_neighbors(grid, 1, 0, true), 0);
    // The last argument makes cells outside the grid count as solid, which adds the three
    // directions above row 0.
    EXPECT_EQ(get_tile_neighbors(grid, 1, 0, true, true),
              DmaNeighbor::NORTH | DmaNeighbor::NORTH_EAST | DmaNeighbor::NORTH_WEST);
}

TEST(DungeonBackgrounds, ImageLeavesEmptyAndMissingChunksBlank) {
    auto s = sample_tileset();
    Dbg dbg;
    // place_chunk takes x, y and a chunk number; cell (1,0) is entry 1 of the row-major 32-wide
    // grid.
    dbg.place_chunk(1, 0, 5);
    dbg.place_chunk(31, 31, 999);  // past the chunks
    EXPECT_EQ(dbg.mappings[1], 5);
    // Only x from 0 to 31 is allowed.
    EXPECT_THROW(dbg.place_chunk(32, 0, 1), Error);
    const auto image = dbg.to_image(*s.dpc, *s.dpci, s.dpl->palettes);
    // The map is 32 cells of 24 pixels across.
    EXPECT_EQ(image.width(), 32 * 24);
    const auto chunk = s.dpc->single_chunk_to_image(5, *s.dpci, s.dpl->palettes);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(image.get_index(24 + x, y), chunk.get_index(x, y));
            // Cell (0,0) still maps to 0 and draws index 0 even though chunk 0 exists. Cell
            // (31,31), mapped past the chunks, is also blank.
            ASSERT_EQ(image.get_index(x, y), 0);
            ASSERT_EQ(image.get_index(31 * 24 + x, 31 * 24 + y), 0);
        }
    }
}

}  // namespace
}  // namespace lanternox_files
