#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/errors.h"
#include "libs/lanternox_files/map_bg_demo.h"

namespace lanternox_files {
namespace {

constexpr size_t TOWN = 1;       // two layers, animated tiles and palette animation
constexpr size_t ONE_LAYER = 0;  // one layer

lximage::Image layer_image(const lxtest::DemoMap& map, int layer) {
    return map.bma->to_image_single_layer(*map.bpc, map.bpl->palettes, map.bpas, layer);
}

std::vector<lximage::Image> first_frame(const lxtest::DemoMap& map) {
    return map.bma->to_image(*map.bpc, *map.bpl, map.bpas, false, false, true);
}

TEST(BmaFromImage, BothLayersExportedAndImportedRenderTheSameMap) {
    auto map = lxtest::load_demo_map(TOWN);
    const auto before = first_frame(map);
    const auto lower = layer_image(map, 0);
    const auto upper = layer_image(map, 2);
    map.bma->from_image(*map.bpc, *map.bpl, &lower, &upper, true, 16);
    EXPECT_EQ(first_frame(map), before);
    // The images are stored as they are: exported again, they come out alike.
    EXPECT_EQ(layer_image(map, 0), lower);
    EXPECT_EQ(layer_image(map, 2), upper);
    // Equal chunks are stored once; chunk 0 is the empty one.
    for (size_t l = 0; l < 2; ++l) {
        const auto& layer = map.bpc->layers[l];
        EXPECT_EQ(std::vector<TilemapEntry>(layer.tilemap.begin(), layer.tilemap.begin() + 9),
                  std::vector<TilemapEntry>(9)) << l;
        EXPECT_LE(layer.chunk_tilemap_len, map.bma->layer0.size() + 1) << l;
        EXPECT_EQ(layer.tiles.front(), Tile{}) << l;
    }
}

TEST(BmaFromImage, OneLayerAndAnotherSize) {
    auto map = lxtest::load_demo_map(ONE_LAYER);
    const auto image = layer_image(map, 0);
    const auto before = first_frame(map);
    // One layer only; an image of layer 2 needs a second layer.
    EXPECT_THROW(map.bma->from_image(*map.bpc, *map.bpl, nullptr, &image, true), UserValueError);
    map.bma->from_image(*map.bpc, *map.bpl, &image, nullptr, false);
    EXPECT_EQ(first_frame(map), before);

    // A larger picture: refused unless the map may take its size.
    auto grown = lximage::Image::new_indexed(image.width() + 24, image.height(), image.palette());
    grown.paste(image, 0, 0);
    const Bma kept = *map.bma;
    EXPECT_THROW(map.bma->from_image(*map.bpc, *map.bpl, &grown, nullptr, false), UserValueError);
    EXPECT_EQ(*map.bma, kept);
    map.bma->from_image(*map.bpc, *map.bpl, &grown, nullptr, true);
    EXPECT_EQ(map.bma->map_width_chunks, kept.map_width_chunks + 1);
    EXPECT_EQ(map.bma->map_width_camera, map.bma->map_width_chunks * 3);
    EXPECT_EQ(map.bma->layer0.back(), 0);  // the new column is empty
}

TEST(BmaFromImage, AFailureLeavesEveryModelAsItWas) {
    auto map = lxtest::load_demo_map(TOWN);
    const Bma bma = *map.bma;
    const Bpc bpc = *map.bpc;
    const Bpl bpl = *map.bpl;
    const auto good = layer_image(map, 0);
    // 17 colours of one palette in the first tile of the second layer.
    auto bad = layer_image(map, 2);
    for (int i = 0; i < 17; ++i) bad.set_index(i % 8, i / 8, static_cast<uint8_t>(i == 16 ? 17 : i));  // 0-15 and 17
    // Palette 1 in the first layer, which may only use palette 0 here.
    auto split = good;
    split.set_index(0, 0, 0x15);
    struct Case {
        const char* name;
        const lximage::Image* lower;
        const lximage::Image* upper;
        size_t lower_palettes;
    };
    for (const Case& c : {Case{"a tile of 17 colours after a good first layer", &good, &bad, 16},
                          Case{"a palette past the first layer's share", &split, nullptr, 1}}) {
        EXPECT_THROW(map.bma->from_image(*map.bpc, *map.bpl, c.lower, c.upper, true, c.lower_palettes),
                     UserValueError)
            << c.name;
        EXPECT_EQ(*map.bma, bma) << c.name;
        EXPECT_EQ(*map.bpc, bpc) << c.name;
        EXPECT_EQ(*map.bpl, bpl) << c.name;
    }
}

TEST(BpcImageImport, ChunksAndTilesComeBackFromTheirExports) {
    auto map = lxtest::load_demo_map(TOWN);
    const auto& palettes = map.bpl->palettes;
    for (size_t l = 0; l < 2; ++l) {
        const BpcLayer before = map.bpc->layers[l];
        const auto chunks = map.bpc->chunks_to_image(l, palettes, 20);
        const auto returned = map.bpc->image_to_chunks(l, chunks);
        EXPECT_EQ(map.bpc->chunks_to_image(l, palettes, 20), chunks) << l;
        EXPECT_EQ(map.bpc->layers[l].chunk_tilemap_len, before.chunk_tilemap_len) << l;
        EXPECT_EQ(map.bpc->layers[l].bpas, before.bpas) << l;
        ASSERT_EQ(returned.size(), 16u) << l;
        EXPECT_EQ(returned[0], palettes[0]) << l;

        const BpcLayer chunked = map.bpc->layers[l];
        const auto tiles = map.bpc->tiles_to_image(l, palettes, 20);
        map.bpc->image_to_tiles(l, tiles);
        EXPECT_EQ(map.bpc->layers[l], chunked) << l;
    }
    // Refused images change nothing.
    const Bpc kept = *map.bpc;
    EXPECT_THROW(map.bpc->image_to_tiles(0, lximage::Image::new_rgba(16, 16)), UserValueError);
    EXPECT_THROW(map.bpc->image_to_tiles(0, lximage::Image::new_indexed(12, 8, std::vector<lximage::Rgba>(256))),
                 UserValueError);
    EXPECT_THROW(map.bpc->image_to_chunks(0, lximage::Image::new_indexed(24, 20, std::vector<lximage::Rgba>(256))),
                 UserValueError);
    EXPECT_EQ(*map.bpc, kept);
}

// A sheet of tiles, one a row, as image_to_tiles reads it (colour indices of palette 0).
lximage::Image sheet_of(const std::vector<Tile>& tiles) {
    auto image = lximage::Image::new_indexed(BPC_TILE_DIM, BPC_TILE_DIM * static_cast<int>(tiles.size()),
                                             std::vector<lximage::Rgba>(256));
    for (size_t t = 0; t < tiles.size(); ++t) {
        for (int p = 0; p < BPC_TILE_DIM * BPC_TILE_DIM; ++p) {
            image.set_index(p % BPC_TILE_DIM, static_cast<int>(t) * BPC_TILE_DIM + p / BPC_TILE_DIM,
                            tiles[t][static_cast<size_t>(p)]);
        }
    }
    return image;
}

// Every chunk of the layer at every animation step.
std::vector<lximage::Image> rendered_chunks(const Bpc& bpc, size_t layer, const lxtest::DemoMap& map) {
    std::vector<lximage::Image> all;
    for (size_t c = 0; c < bpc.layers[layer].chunk_tilemap_len; ++c) {
        for (auto& image : bpc.single_chunk_animated_to_image(layer, c, map.bpl->palettes, map.bpas)) {
            all.push_back(std::move(image));
        }
    }
    return all;
}

// The animated tiles are numbered after a layer's own tiles: a sheet with more or fewer own tiles
// moves the entries that show animated tiles along, so every chunk still looks as it did, apart
// from the cells of a dropped tile, which show the blank tile.
TEST(BpcImageImport, TileSheetsOfAnotherLengthKeepTheAnimatedTilesInPlace) {
    for (size_t l = 0; l < 2; ++l) {
        auto map = lxtest::load_demo_map(TOWN);
        const BpcLayer before = map.bpc->layers[l];
        ASSERT_GT(std::accumulate(before.bpas.begin(), before.bpas.end(), 0), 0) << l;
        const size_t own = before.tiles.size();
        ASSERT_TRUE(std::any_of(before.tilemap.begin(), before.tilemap.end(),
                                [&](const TilemapEntry& e) { return e.idx >= own; }))
            << l;

        SCOPED_TRACE(l);
        Tile extra{};
        extra.fill(5);
        std::vector<Tile> more = before.tiles;
        more.push_back(extra);
        Bpc grown = *map.bpc;
        grown.image_to_tiles(l, sheet_of(more));
        EXPECT_EQ(grown.layers[l].tiles.size(), own + 1);
        EXPECT_EQ(rendered_chunks(grown, l, map), rendered_chunks(*map.bpc, l, map));

        // The last own tile is dropped; whichever cells showed it show tile 0 now.
        Bpc expected = *map.bpc;
        for (auto& e : expected.layers[l].tilemap) {
            if (e.idx == own - 1) e.idx = 0;
        }
        Bpc shrunk = *map.bpc;
        shrunk.image_to_tiles(l, sheet_of(std::vector<Tile>(before.tiles.begin(), before.tiles.end() - 1)));
        EXPECT_EQ(shrunk.layers[l].tiles.size(), own - 1);
        EXPECT_EQ(rendered_chunks(shrunk, l, map), rendered_chunks(expected, l, map));
        EXPECT_EQ(shrunk.layers[l].bpas, before.bpas);
    }
}

TEST(BpcImageImport, TileSheetsAreColouredInThePaletteOfTheTilesFirstUse) {
    auto map = lxtest::load_demo_map(TOWN);
    const auto& layer = map.bpc->layers[0];
    const auto palettes = map.bpc->first_use_palettes(0);
    ASSERT_EQ(palettes.size(), layer.tiles.size());
    // The first entry of every tile decides; unused tiles take palette 0.
    std::vector<int> expected(layer.tiles.size(), -1);
    for (const auto& e : layer.tilemap) {
        if (e.idx < expected.size() && expected[e.idx] < 0) expected[e.idx] = e.pal_idx;
    }
    bool several = false;
    for (size_t t = 0; t < palettes.size(); ++t) {
        EXPECT_EQ(palettes[t], std::max(expected[t], 0)) << t;
        several |= palettes[t] != palettes[0];
    }
    EXPECT_TRUE(several) << "the demo layer should use more than one palette";

    const auto sheet = map.bpc->tiles_to_image_as_used(0, map.bpl->palettes, 20);
    for (size_t t = 0; t < layer.tiles.size(); ++t) {
        const int x0 = static_cast<int>(t % 20) * BPC_TILE_DIM, y0 = static_cast<int>(t / 20) * BPC_TILE_DIM;
        for (int p = 0; p < BPC_TILE_DIM * BPC_TILE_DIM; ++p) {
            const uint8_t colour = layer.tiles[t][static_cast<size_t>(p)];
            const uint8_t shown = sheet.get_index(x0 + p % BPC_TILE_DIM, y0 + p / BPC_TILE_DIM);
            EXPECT_EQ(shown, palettes[t] << 4 | colour) << t;
        }
    }
    // The sheet comes back as the same tiles.
    Bpc read = *map.bpc;
    read.image_to_tiles(0, sheet);
    EXPECT_EQ(read.layers[0], layer);
}

}  // namespace
}  // namespace lanternox_files
