/*
 * Converts a Bgp between its palettes, tiles and tile map and a 256x192 indexed image, in both
 * directions.
 */
#include "lanternox_files/bgp/bgp.h"

namespace lanternox_files {

lximage::Image Bgp::to_image() const {
    auto image = lximage::Image::new_indexed(BGP_RES_WIDTH, BGP_RES_HEIGHT, joined_colour_table(palettes));
    // At most 32 × 24 = 768 entries are drawn. Entries naming a tile past `tiles` are skipped.
    for (size_t i = 0; i < tilemap.size() && i < size_t{BGP_WIDTH_TILES} * BGP_HEIGHT_TILES; ++i) {
        const TilemapEntry& e = tilemap[i];
        if (e.idx >= tiles.size()) continue;
        draw_tile_indexed(image, tiles[e.idx], static_cast<int>(i % BGP_WIDTH_TILES) * BPC_TILE_DIM,
                          static_cast<int>(i / BGP_WIDTH_TILES) * BPC_TILE_DIM, e.flip_x, e.flip_y,
                          static_cast<uint8_t>(e.pal_idx << 4));
    }
    return image;
}

void Bgp::from_image(const lximage::Image& image, bool import_palettes) {
    TiledImage converted = lanternox_files::from_image(image, BPL_IMG_PAL_LEN, BPL_MAX_PAL, BPC_TILE_DIM,
                                                       BGP_RES_WIDTH, BGP_RES_HEIGHT, 1, 1);
    tiles = std::move(converted.tiles);
    tilemap = std::move(converted.tilemap);
    // Without import_palettes the converted palettes are dropped and the current ones stay.
    if (import_palettes) palettes = std::move(converted.palettes);
}

std::string Bgp::to_string() const {
    return "Bgp(" + std::to_string(tiles.size()) + " tiles)";
}

}  // namespace lanternox_files
