#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

struct BpaFrameInfo {
    uint16_t duration_per_frame = 0;  // game frames (60 a second) the frame is shown
    uint16_t unk2 = 0;                // kept as read; new records write 0
    friend bool operator==(const BpaFrameInfo&, const BpaFrameInfo&) = default;
};

// Animated tiles of a map background slot: `number_of_tiles` tiles per frame, one frame per
// `frame_info` record. A BPA without frames is valid and shows blank tiles.
class Bpa : public Model {
public:
    uint16_t number_of_tiles = 0;
    std::vector<BpaFrameInfo> frame_info;
    std::vector<Tile> tiles;  // frame by frame: number_of_tiles * number_of_frames()

    size_t number_of_frames() const { return frame_info.size(); }
    // Tile `tile` of frame `frame`; frames repeat, so any step of an animation may be asked.
    // Null when the BPA has no frames or no such tile.
    const Tile* tile_at(size_t frame, size_t tile) const;

    // Every tile in one indexed image of 16 colours (`palette`): one row of tiles per frame,
    // `number_of_tiles` wide. Without tiles or frames, one blank tile.
    lximage::Image tiles_to_image(const Palette& palette) const;
    // One indexed image per frame, `tiles_per_row` tiles to a row.
    std::vector<lximage::Image> tiles_to_image_separate(const Palette& palette, size_t tiles_per_row = 20) const;
    // Replace the tiles from an indexed image laid out as tiles_to_image writes it (a row per
    // frame); colour indices count modulo 16. The frame count follows the image's rows; existing
    // frame records are kept, new ones get the duration of the last (or 0). Fails with
    // UserValueError (model unchanged) for an RGBA image or one whose sides are not multiples of 8.
    void image_to_tiles(const lximage::Image& image);
    // The same from one image per frame, in frame order, as tiles_to_image_separate writes them;
    // every image must hold the same number of tiles.
    void image_to_tiles_separate(const std::vector<lximage::Image>& images);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Bpa>(*this); }
    friend bool operator==(const Bpa& a, const Bpa& b) {
        return a.number_of_tiles == b.number_of_tiles && a.frame_info == b.frame_info && a.tiles == b.tiles;
    }
};

}  // namespace lanternox_files
