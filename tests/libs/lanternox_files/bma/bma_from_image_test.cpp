#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lanternox_files
