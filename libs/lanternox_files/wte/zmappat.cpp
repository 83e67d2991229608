// Minimap patterns, version 1 (little-endian):
// | offset | size  | field                                                        |
// |--------|-------|--------------------------------------------------------------|
// | 0      | 4     | magic "LXZM"                                                 |
// | 4      | 2     | version (1)                                                  |
// | 6      | 1     | variation count (3)                                          |
// | 7      | 48    | palette: 16 colours, R, G, B                                 |
// | 55     |       | each variation: u16 mini-tile count m (multiple of 4,        |
// |        |       | 4..1024), then 4 m tiles and 4 m masks of 64 bytes each,     |
// |        |       | one index a pixel (tiles below 16, masks 0 or 1)             |
// The variations end the file.
#include "lanternox_files/wte/zmappat.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
// The handler declared extern in the header, reading and writing the layout tabled above.
const ZMappaTHandler ZMAPPAT;
}

namespace {

constexpr char ZMAPPAT_MAGIC[4] = {'L', 'X', 'Z', 'M'};
constexpr uint16_t ZMAPPAT_VERSION = 1;
// Upper bound on mini-tiles per variation; each mini-tile stands for 4 full tiles, so up to 4096
// tiles.
constexpr size_t ZMAPPAT_MAX_MINI = 1024;
// Full sheets are 4 tiles of 8 pixels, 32 pixels wide; mini sheets are 4 mini-tiles of 4 pixels,
// 16 wide.
constexpr int ZMAPPAT_FULL_COLUMNS = 4;
constexpr int ZMAPPAT_MINI_COLUMNS = 4;

// 12 passes; 6 (not a multiple of 4), 0 and 1028 fail.
bool zmappat_mini_count_ok(size_t count) {
    return count >= 4 && count <= ZMAPPAT_MAX_MINI && count % 4 == 0;
}

// Mask sheets show index 0 as black and 1 as white.
const std::vector<lximage::Rgba>& zmappat_mask_colours() {
    static const std::vector<lximage::Rgba> colours = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    return colours;
}

const ZMappaT::Variation& zmappat_variation(const ZMappaT& model, int variation) {
    if (variation < 0 || static_cast<size_t>(variation) >= model.variations.size()) {
        throw Error("The minimap patterns have no variation " + std::to_string(variation) + ".");
    }
    return model.variations[static_cast<size_t>(variation)];
}

// Tile t goes to column t % 4, row t / 4: 16 tiles give a 32 x 32 sheet. Rows count whole rows of
// 4; tile counts read from a file, 4 m with m a multiple of 4, divide evenly. An empty list still
// gives one 8-pixel row.
lximage::Image zmappat_full_sheet(const std::vector<ZMappaT::Tile>& tiles, const std::vector<lximage::Rgba>& colours) {
    const int rows = static_cast<int>(tiles.size()) / ZMAPPAT_FULL_COLUMNS;
    auto image = lximage::Image::new_indexed(ZMAPPAT_FULL_COLUMNS * 8, std::max(rows, 1) * 8, colours);
    for (size_t t = 0; t < tiles.size(); ++t) {
        const int left = static_cast<int>(t) % ZMAPPAT_FULL_COLUMNS * 8;
        const int top = static_cast<int>(t) / ZMAPPAT_FULL_COLUMNS * 8;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) image.set_index(left + x, top + y, tiles[t][static_cast<size_t>(y * 8 + x)]);
        }
    }
    return image;
}

// Mini-tile k is the top left quarter of tile 4 k.
lximage::Image zmappat_mini_sheet(const std::vector<ZMappaT::Tile>& tiles, const std::vector<lximage::Rgba>& colours) {
    const size_t count = tiles.size() / 4;
    // Rows are rounded up: 4 mini-tiles (16 tiles) give one row, a 16 x 4 sheet.
    const int rows = static_cast<int>((count + ZMAPPAT_MINI_COLUMNS - 1) / ZMAPPAT_MINI_COLUMNS);
    auto image = lximage::Image::new_indexed(ZMAPPAT_MINI_COLUMNS * 4, std::max(rows, 1) * 4, colours);
    for (size_t k = 0; k < count; ++k) {
        const int left = static_cast<int>(k) % ZMAPPAT_MINI_COLUMNS * 4;
        const int top = static_cast<int>(k) / ZMAPPAT_MINI_COLUMNS * 4;
        for (int y = 0; y < 4; ++y) {
            // Only x and y below 4 of tile 4 k are read, its top left quarter; the other three
            // tiles of the group are not shown.
            for (int x = 0; x < 4; ++x) image.set_index(left + x, top + y, tiles[k * 4][static_cast<size_t>(y * 8 + x)]);
        }
    }
    return image;
}

// Shared by both importers: cell is 8 for full sheets and 4 for mini sheets, and width is the
// sheet width that goes with it.
void zmappat_check_sheets(const std::vector<lximage::Image>& tiles, const std::vector<lximage::Image>& masks,
                          int width, int cell) {
    if (tiles.size() != ZMAPPAT_NB_VARIATIONS || masks.size() != ZMAPPAT_NB_VARIATIONS) {
        throw UserValueError("One tile sheet and one mask sheet are needed for each of the " +
                             std::to_string(ZMAPPAT_NB_VARIATIONS) + " variations.");
    }
    for (size_t v = 0; v < ZMAPPAT_NB_VARIATIONS; ++v) {
        for (const auto* sheet : {&tiles[v], &masks[v]}) {
            const bool is_mask = sheet == &masks[v];
            std::string what = is_mask ? "mask" : "tile";
            what += " sheet of variation ";
            what += std::to_string(v);
            if (!sheet->is_indexed()) throw NotIndexedImageError("The " + what + " is not an indexed image.");
            const int rows = sheet->height() / cell;
            // Converts rows to mini-tiles: a full-sheet row holds 4 tiles, one mini-tile's worth,
            // while a mini-sheet row holds 4 mini-tiles. A 32 x 64 full sheet has 8 rows, 8
            // mini-tiles, and passes; a 32 x 24 one has 3 and fails.
            const size_t minis = cell == 8 ? static_cast<size_t>(rows) : static_cast<size_t>(rows) * ZMAPPAT_MINI_COLUMNS;
            if (sheet->width() != width || sheet->height() % cell != 0 || !zmappat_mini_count_ok(minis)) {
                throw UserValueError("The " + what + " must be " + std::to_string(width) +
                                     " pixels wide and hold 4 to 1024 mini-tiles, a multiple of 4.");
            }
            const auto data = sheet->data();
            // data is not empty here: the count check needs at least 4 mini-tiles, so the sheet
            // has rows and a fixed non-zero width.
            const uint8_t highest = *std::max_element(data.begin(), data.end());
            if (highest >= (is_mask ? 2 : 16)) {
                throw UserValueError("The " + what + " uses colour index " + std::to_string(highest) + "; it may use " +
                                     (is_mask ? "0 and 1 only." : "16 colours only."));
            }
        }
        // Widths were already checked against the same value, so equal heights make both sheets
        // cover the same tiles.
        if (masks[v].height() != tiles[v].height()) {
            throw UserValueError("The mask sheet of variation " + std::to_string(v) +
                                 " must be as high as its tile sheet.");
        }
    }
}

// The first 16 colours of the sheet, made opaque; colours the sheet lacks stay black.
std::vector<lximage::Rgba> zmappat_palette_of(const lximage::Image& sheet) {
    std::vector<lximage::Rgba> colours(16, {0, 0, 0, 255});
    for (size_t i = 0; i < colours.size() && i < sheet.palette().size(); ++i) {
        colours[i] = {sheet.palette()[i].r, sheet.palette()[i].g, sheet.palette()[i].b, 255};
    }
    return colours;
}

}  // namespace

const std::vector<ZMappaTVariation>& ZMappaTVariation::members() {
    static const std::vector<ZMappaTVariation> all = {
        {0, "standard", "Standard"},
        {1, "visited", "Visited rooms"},
        {2, "marked", "Items and traps marked"},
    };
    return all;
}

// Each of the four exporters checks the variation index first and throws Error when it is out of
// range.
lximage::Image ZMappaT::to_image_tiles(int variation) const {
    return zmappat_full_sheet(zmappat_variation(*this, variation).tiles, palette);
}

lximage::Image ZMappaT::to_image_masks(int variation) const {
    return zmappat_full_sheet(zmappat_variation(*this, variation).masks, zmappat_mask_colours());
}

lximage::Image ZMappaT::to_image_tiles_minimized(int variation) const {
    return zmappat_mini_sheet(zmappat_variation(*this, variation).tiles, palette);
}

lximage::Image ZMappaT::to_image_masks_minimized(int variation) const {
    return zmappat_mini_sheet(zmappat_variation(*this, variation).masks, zmappat_mask_colours());
}

// Every sheet is checked before anything changes, and the new variations are built aside and moved
// in at the end, so a rejected set leaves the model as it was.
void ZMappaT::from_image(const std::vector<lximage::Image>& tiles, const std::vector<lximage::Image>& masks) {
    zmappat_check_sheets(tiles, masks, ZMAPPAT_FULL_COLUMNS * 8, 8);
    std::vector<Variation> replaced(ZMAPPAT_NB_VARIATIONS);
    for (size_t v = 0; v < ZMAPPAT_NB_VARIATIONS; ++v) {
        // Each 8-pixel row of the 32-pixel sheet holds 4 tiles, read in the order
        // zmappat_full_sheet writes them, so exported sheets import back to the same tiles.
        const size_t count = static_cast<size_t>(tiles[v].height() / 8) * ZMAPPAT_FULL_COLUMNS;
        for (size_t t = 0; t < count; ++t) {
            Tile tile{}, mask{};
            const int left = static_cast<int>(t) % ZMAPPAT_FULL_COLUMNS * 8;
            const int top = static_cast<int>(t) / ZMAPPAT_FULL_COLUMNS * 8;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    tile[static_cast<size_t>(y * 8 + x)] = tiles[v].get_index(left + x, top + y);
                    mask[static_cast<size_t>(y * 8 + x)] = masks[v].get_index(left + x, top + y);
                }
            }
            replaced[v].tiles.push_back(tile);
            replaced[v].masks.push_back(mask);
        }
    }
    // The palette comes from variation 0's tile sheet alone; the other sheets' palettes are
    // ignored.
    palette = zmappat_palette_of(tiles[0]);
    variations = std::move(replaced);
}

void ZMappaT::from_image_minimized(const std::vector<lximage::Image>& tiles, const std::vector<lximage::Image>& masks) {
    zmappat_check_sheets(tiles, masks, ZMAPPAT_MINI_COLUMNS * 4, 4);
    std::vector<Variation> replaced(ZMAPPAT_NB_VARIATIONS);
    for (size_t v = 0; v < ZMAPPAT_NB_VARIATIONS; ++v) {
        // Each 4-pixel row of the 16-pixel sheet holds 4 mini-tiles, and each becomes 4 full
        // tiles.
        const size_t count = static_cast<size_t>(tiles[v].height() / 4) * ZMAPPAT_MINI_COLUMNS;
        for (size_t k = 0; k < count; ++k) {
            const int left = static_cast<int>(k) % ZMAPPAT_MINI_COLUMNS * 4;
            const int top = static_cast<int>(k) / ZMAPPAT_MINI_COLUMNS * 4;
            for (int quarter = 0; quarter < 4; ++quarter) {
                Tile tile{}, mask{};
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        // Every tile of the group repeats the 4 x 4 mini-tile in all four
                        // quadrants.
                        tile[static_cast<size_t>(y * 8 + x)] = tiles[v].get_index(left + x % 4, top + y % 4);
                        // Quarter 0 is the top left quadrant, 1 top right, 2 bottom left, 3 bottom
                        // right: quarter 3 keeps x and y in 4..7. The mask covers only that
                        // quadrant and is 0 elsewhere, so tile 4 k's top left mask is the mini
                        // mask that zmappat_mini_sheet shows again.
                        const bool own_quarter = (x / 4) == quarter % 2 && (y / 4) == quarter / 2;
                        mask[static_cast<size_t>(y * 8 + x)] =
                            own_quarter ? masks[v].get_index(left + x % 4, top + y % 4) : uint8_t{0};
                    }
                }
                replaced[v].tiles.push_back(tile);
                replaced[v].masks.push_back(mask);
            }
        }
    }
    palette = zmappat_palette_of(tiles[0]);
    variations = std::move(replaced);
}

std::string ZMappaT::to_string() const {
    return "ZMappaT(" + std::to_string(variations.size()) + " variations)";
}

std::shared_ptr<Model> ZMappaTHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "ZMAPPAT");
    read_format_header(r, ZMAPPAT_MAGIC, ZMAPPAT_VERSION);
    // The count byte sits at offset 6, right after the format header, and must equal
    // ZMAPPAT_NB_VARIATIONS.
    if (r.u8("variation count") != ZMAPPAT_NB_VARIATIONS) r.fail("variation count", 6, "is not 3");
    auto model = std::make_shared<ZMappaT>();
    // Fills the model's palette entries in place, R, G, B each.
    for (auto& colour : model->palette) {
        colour.r = r.u8("palette");
        colour.g = r.u8("palette");
        colour.b = r.u8("palette");
    }
    // Fills the model's variations in place; each begins with its own mini-tile count.
    for (auto& variation : model->variations) {
        const size_t at = r.pos();
        const uint16_t minis = r.u16("mini-tile count");
        if (!zmappat_mini_count_ok(minis)) r.fail("mini-tile count", at, "is not a multiple of 4 within 4..1024");
        // 4 m tiles and 4 m masks make 8 m blocks of 64 bytes: m = 4 needs 2048 bytes.
        r.checked_count(size_t{minis} * 8, 64, "tiles");
        for (auto* list : {&variation.tiles, &variation.masks}) {
            // Tile pixels must be below 16, mask pixels 0 or 1.
            const uint8_t limit = list == &variation.tiles ? 16 : 2;
            for (size_t t = 0; t < size_t{minis} * 4; ++t) {
                // A bad pixel is reported at the start of its own 64-byte tile.
                const size_t tile_at = r.pos();
                ZMappaT::Tile tile{};
                const auto bytes = r.bytes_span(64, "tile");
                for (size_t i = 0; i < 64; ++i) {
                    if (bytes[i] >= limit) r.fail("tile", tile_at, "uses an index past its colours");
                    tile[i] = bytes[i];
                }
                list->push_back(tile);
            }
        }
    }
    // The variations end the file, so trailing bytes are an error.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return model;
}

std::vector<uint8_t> ZMappaTHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& zmappat = dynamic_cast<const ZMappaT&>(model);
    // The palette field is 48 bytes and the reader accepts only ZMAPPAT_NB_VARIATIONS variations.
    if (zmappat.palette.size() != 16 || zmappat.variations.size() != ZMAPPAT_NB_VARIATIONS) {
        throw Error("ZMAPPAT cannot be written: it needs 16 colours and 3 variations");
    }
    lxbase::ByteWriter w;
    write_format_header(w, ZMAPPAT_MAGIC, ZMAPPAT_VERSION);
    w.u8(static_cast<uint8_t>(ZMAPPAT_NB_VARIATIONS));
    for (const auto& colour : zmappat.palette) {
        w.u8(colour.r);
        w.u8(colour.g);
        w.u8(colour.b);
    }
    for (const auto& variation : zmappat.variations) {
        // Tiles must come in groups of 4 that make a valid mini-tile count, with one mask per
        // tile; the throw discards what was already written.
        if (variation.tiles.size() % 4 != 0 || !zmappat_mini_count_ok(variation.tiles.size() / 4) ||
            variation.masks.size() != variation.tiles.size()) {
            throw Error("ZMAPPAT cannot be written: a variation's tiles and masks do not match");
        }
        // The stored count is mini-tiles, a quarter of the tile count.
        w.u16(static_cast<uint16_t>(variation.tiles.size() / 4));
        // All tiles, then all masks, the order the reader expects.
        for (const auto& tile : variation.tiles) w.bytes(tile);
        for (const auto& mask : variation.masks) w.bytes(mask);
    }
    return w.take();
}

}  // namespace lanternox_files
