/*
 * Converts a BPA's animated tiles between the model and indexed images, either as one image with a
 * row per frame or as one image per frame. Both drawing paths look tiles up through tile_at, which
 * wraps the frame number so any animation step maps onto a stored frame. Both import paths cut
 * every tile with cut_tiles and check the limits before assigning any field, so a throw leaves the
 * model unchanged; set_frame_count then fits frame_info to the new frame count.
 */
#include "lanternox_files/bpa/bpa.h"

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Tiles are cut left to right and top to bottom. Only the colour within a palette is kept, e.g.
// index 37 becomes 37 % 16 = 5.
std::vector<Tile> cut_tiles(const lximage::Image& image) {
    if (!image.is_indexed()) throw UserValueError("The animated-tile image must be an indexed image with a palette.");
    if (image.width() <= 0 || image.height() <= 0 || image.width() % BPC_TILE_DIM != 0 ||
        image.height() % BPC_TILE_DIM != 0) {
        throw UserValueError("The animated-tile image's width and height must be multiples of 8 pixels.");
    }
    std::vector<Tile> tiles;
    const auto pixels = image.data();
    for (int ty = 0; ty < image.height() / BPC_TILE_DIM; ++ty) {
        for (int tx = 0; tx < image.width() / BPC_TILE_DIM; ++tx) {
            Tile tile{};
            for (int y = 0; y < BPC_TILE_DIM; ++y) {
                for (int x = 0; x < BPC_TILE_DIM; ++x) {
                    // For example, with 8-pixel tiles in a 16-pixel-wide image, tile tx 1, ty 0 at
                    // y 2, x 3 reads pixel 2 * 16 + 8 + 3 = 43.
                    tile[y * BPC_TILE_DIM + x] =
                        pixels[static_cast<size_t>(ty * BPC_TILE_DIM + y) * image.width() + tx * BPC_TILE_DIM + x] % 16;
                }
            }
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// Shrinking drops trailing records, while growing appends records with the last duration and unk2
// 0. For example, durations [10, 20] grown to 4 give [10, 20, 20, 20]; without records the new
// duration is 0.
void set_frame_count(std::vector<BpaFrameInfo>& frame_info, size_t frames) {
    const BpaFrameInfo last = frame_info.empty() ? BpaFrameInfo{} : frame_info.back();
    frame_info.resize(frames, BpaFrameInfo{last.duration_per_frame, 0});
}

}  // namespace

// For example, with 3 frames of 4 tiles, frame 5 tile 1 is at (5 % 3) * 4 + 1 = 9. An index past
// `tiles` gives null rather than a read.
const Tile* Bpa::tile_at(size_t frame, size_t tile) const {
    const size_t frames = number_of_frames();
    if (frames == 0 || tile >= number_of_tiles) return nullptr;
    const size_t at = (frame % frames) * number_of_tiles + tile;
    return at < tiles.size() ? &tiles[at] : nullptr;
}

lximage::Image Bpa::tiles_to_image(const Palette& palette) const {
    const size_t frames = number_of_frames();
    // A BPA with no frames or no tiles still yields a one-tile image.
    if (frames == 0 || number_of_tiles == 0) {
        return lximage::Image::new_indexed(BPC_TILE_DIM, BPC_TILE_DIM, palette_colour_table(palette));
    }
    auto image = lximage::Image::new_indexed(number_of_tiles * BPC_TILE_DIM, static_cast<int>(frames) * BPC_TILE_DIM,
                                             palette_colour_table(palette));
    for (size_t f = 0; f < frames; ++f) {
        for (size_t t = 0; t < number_of_tiles; ++t) {
            // A null tile leaves that cell as new_indexed created it.
            if (const Tile* tile = tile_at(f, t)) {
                draw_tile_indexed(image, *tile, static_cast<int>(t) * BPC_TILE_DIM, static_cast<int>(f) * BPC_TILE_DIM,
                                  false, false, 0);
            }
        }
    }
    return image;
}

std::vector<lximage::Image> Bpa::tiles_to_image_separate(const Palette& palette, size_t tiles_per_row) const {
    // Zero would divide by zero in the row and column arithmetic below, so it is treated as 1.
    if (tiles_per_row == 0) tiles_per_row = 1;
    std::vector<lximage::Image> images;
    // For example, 5 tiles at 20 per row give 5 columns and 1 row, while 45 tiles give 20 columns
    // and 3 rows. At least one of each is used, and with no frames the result is empty.
    const size_t columns = std::max<size_t>(1, std::min<size_t>(number_of_tiles, tiles_per_row));
    const size_t rows = std::max<size_t>(1, (number_of_tiles + tiles_per_row - 1) / tiles_per_row);
    for (size_t f = 0; f < number_of_frames(); ++f) {
        auto image = lximage::Image::new_indexed(static_cast<int>(columns) * BPC_TILE_DIM,
                                                 static_cast<int>(rows) * BPC_TILE_DIM, palette_colour_table(palette));
        for (size_t t = 0; t < number_of_tiles; ++t) {
            if (const Tile* tile = tile_at(f, t)) {
                draw_tile_indexed(image, *tile, static_cast<int>(t % tiles_per_row) * BPC_TILE_DIM,
                                  static_cast<int>(t / tiles_per_row) * BPC_TILE_DIM, false, false, 0);
            }
        }
        images.push_back(std::move(image));
    }
    return images;
}

void Bpa::image_to_tiles(const lximage::Image& image) {
    std::vector<Tile> new_tiles = cut_tiles(image);
    const size_t per_frame = static_cast<size_t>(image.width() / BPC_TILE_DIM);
    const size_t frames = static_cast<size_t>(image.height() / BPC_TILE_DIM);
    // The frame count is stored as a u16 in the file, hence the 0xffff limit. The check runs
    // before `tiles` is replaced.
    if (per_frame > MAX_TILES || frames > 0xffff) throw UserValueError("The animated-tile image is too large.");
    tiles = std::move(new_tiles);
    number_of_tiles = static_cast<uint16_t>(per_frame);
    set_frame_count(frame_info, frames);
}

void Bpa::image_to_tiles_separate(const std::vector<lximage::Image>& images) {
    std::vector<Tile> new_tiles;
    size_t per_frame = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        auto frame = cut_tiles(images[i]);
        if (i == 0) per_frame = frame.size();
        // Only the count is compared, so a 2x1 and a 1x2 tile image are both accepted as frames of
        // 2 tiles.
        if (frame.size() != per_frame) throw UserValueError("Every animation frame must hold the same number of tiles.");
        new_tiles.insert(new_tiles.end(), frame.begin(), frame.end());
    }
    // An empty list leaves no tiles, number_of_tiles 0 and no frame records.
    if (per_frame > MAX_TILES || images.size() > 0xffff) throw UserValueError("The animated-tile images are too large.");
    tiles = std::move(new_tiles);
    number_of_tiles = static_cast<uint16_t>(per_frame);
    set_frame_count(frame_info, images.size());
}

std::string Bpa::to_string() const {
    return "Bpa(" + std::to_string(number_of_tiles) + " tiles, " + std::to_string(number_of_frames()) + " frames)";
}

}  // namespace lanternox_files
