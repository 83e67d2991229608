#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// The extension of BGP files, which may lie in any folder of the ROM.
inline constexpr const char* BGP_FILE_EXT = "bgp";
inline constexpr int BGP_WIDTH_TILES = 32;
inline constexpr int BGP_HEIGHT_TILES = 24;
inline constexpr int BGP_RES_WIDTH = BGP_WIDTH_TILES * BPC_TILE_DIM;    // 256
inline constexpr int BGP_RES_HEIGHT = BGP_HEIGHT_TILES * BPC_TILE_DIM;  // 192

// A static background picture of one screen: 16 palettes of 16 colours, up to 1024 tiles and a
// tile map of 32 x 24 entries, row by row.
class Bgp : public Model {
public:
    std::vector<Palette> palettes = std::vector<Palette>(BPL_MAX_PAL, Palette(BPL_IMG_PAL_LEN * 3, 0));
    std::vector<Tile> tiles;
    std::vector<TilemapEntry> tilemap = std::vector<TilemapEntry>(BGP_WIDTH_TILES * BGP_HEIGHT_TILES);

    // The picture as a 256x192 indexed image of 256 colours (palette number x 16 + colour).
    // Entries naming a tile the file lacks show colour 0 of palette 0.
    lximage::Image to_image() const;
    // Replaces the picture by a 256x192 indexed image (see from_image of the tiled conversion for
    // what it must be). With `import_palettes` the palettes become the image's; without, the
    // colour indices keep their meaning in the current palettes. Fails with UserValueError and
    // leaves the model as it was.
    void from_image(const lximage::Image& image, bool import_palettes = true);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Bgp>(*this); }
    friend bool operator==(const Bgp& a, const Bgp& b) {
        return a.palettes == b.palettes && a.tiles == b.tiles && a.tilemap == b.tilemap;
    }
};

}  // namespace lanternox_files
