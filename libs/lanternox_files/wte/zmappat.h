#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* ZMAPPAT_FILE_EXT = "zmappat";

// The variations of a minimap pattern sheet: `value` is the index, `filename` the word of export
// file names, `description` what the user sees.
struct ZMappaTVariation {
    int value;
    const char* filename;
    const char* description;
    static const std::vector<ZMappaTVariation>& members();

    // The variation drawn with every mini-tile fully covered: the sheet the editors show rooms with.
    static constexpr int OPAQUE = 0;
};
inline constexpr size_t ZMAPPAT_NB_VARIATIONS = 3;
// Edge of a mini-tile in pixels.
inline constexpr int ZMAPPAT_DIM = 4;
// Mini-tiles a line of the game's minimap holds. The room renderers use four lines of half that
// many patterns: mini-tiles 0 to 4 x (ZMAPPAT_NB_TILES_PER_LINE / 2) - 1, by their index.
inline constexpr int ZMAPPAT_NB_TILES_PER_LINE = 16;

// Minimap patterns: per variation, mini-tiles of 4 x 4 pixels, each kept as four 8 x 8 tiles (one
// for each quarter it may be drawn in: top left, top right, bottom left, bottom right) with a
// mask per tile (index 1 where the tile is drawn). One palette of 16 colours.
//
// Full sheets are 4 tiles wide (the four quarters of one mini-tile a row); minimized sheets hold
// each mini-tile once, 4 a row. The number of mini-tiles of a variation is a multiple of 4 from
// 4 to 1024.
class ZMappaT : public Model {
public:
    using Tile = std::array<uint8_t, 64>;
    struct Variation {
        std::vector<Tile> tiles;  // 4 per mini-tile, quarter order
        std::vector<Tile> masks;
        friend bool operator==(const Variation&, const Variation&) = default;
    };
    std::vector<lximage::Rgba> palette = std::vector<lximage::Rgba>(16, {0, 0, 0, 255});
    std::vector<Variation> variations = std::vector<Variation>(ZMAPPAT_NB_VARIATIONS);

    // Error for a variation value past the last.
    lximage::Image to_image_tiles(int variation) const;
    lximage::Image to_image_masks(int variation) const;
    lximage::Image to_image_tiles_minimized(int variation) const;
    lximage::Image to_image_masks_minimized(int variation) const;
    // Replace every variation from one tile sheet and one mask sheet per variation (indexed by the
    // variation's value), full or minimized; the palette comes from the first tile sheet. A
    // minimized tile is repeated into all four quarters of each of its four tiles, its mask placed
    // in the tile's own quarter. NotIndexedImageError or UserValueError (wrong count or sizes,
    // indices past 16 colours or past 2 for masks) leave the model as it was.
    void from_image(const std::vector<lximage::Image>& tiles, const std::vector<lximage::Image>& masks);
    void from_image_minimized(const std::vector<lximage::Image>& tiles, const std::vector<lximage::Image>& masks);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<ZMappaT>(*this); }
    friend bool operator==(const ZMappaT& a, const ZMappaT& b) {
        return a.palette == b.palette && a.variations == b.variations;
    }
};

// Minimap pattern sheets (*.zmappat members of DUNGEON/dungeon.bin).
class ZMappaTHandler : public TypedHandler<ZMappaT> {
public:
    const char* name() const override { return "ZMAPPAT"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ZMappaTHandler ZMAPPAT;
}

}  // namespace lanternox_files
