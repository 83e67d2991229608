// Texture, version 1 (little-endian):
// | offset | size | field                                                         |
// |--------|------|---------------------------------------------------------------|
// | 0      | 4    | magic "LXWT"                                                  |
// | 4      | 2    | version (1)                                                   |
// | 6      | 2    | canvas width (power of two, 8..1024)                          |
// | 8      | 2    | canvas height (power of two, 8..1024)                         |
// | 10     | 1    | image type value                                              |
// | 11     | 2    | image width w (0 with height 0: no image data; else 1..width) |
// | 13     | 2    | image height h (0 with width 0; else 1..height)               |
// | 15     | 2    | palette colours c (0 or a multiple of the type's, up to 256)  |
// | 17     | 3 c  | palette, R, G, B a colour                                     |
// |        | w h  | pixels row by row, one index (below the type's colours) each |
// The pixels end the file.
#include "lanternox_files/wte/wte.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
const WteHandler WTE;
}

namespace {

// Checked by read_format_header on reading and written by write_format_header, together with
// WTE_VERSION, as the first 6 bytes.
constexpr char WTE_MAGIC[4] = {'L', 'X', 'W', 'T'};
constexpr uint16_t WTE_VERSION = 1;
// to_image_palette draws each colour as a square of this many pixels, WTE_PALETTE_ROW squares a
// row, so a full 256-colour palette gives a 128 x 128 image.
constexpr int WTE_PALETTE_CELL = 8;
constexpr int WTE_PALETTE_ROW = 16;

// side & (side - 1) clears the lowest set bit, so it is 0 only for a power of two: 64 & 63 = 0
// passes, 48 & 47 = 32 fails, and 4 or 2048 fail the range.
bool wte_canvas_side_ok(int side) {
    return side >= 8 && side <= WTE_MAX_SIDE && (side & (side - 1)) == 0;
}

// The smallest power of two not below side, starting at 8: side 5 gives 8, side 100 doubles
// through 16, 32, 64 to 128. from_image passes at most WTE_MAX_SIDE, so the result is a valid
// canvas side.
int wte_canvas_around(int side) {
    int canvas = 8;
    while (canvas < side) canvas *= 2;
    return canvas;
}

// Returns a pointer into the static list of WteImageType::members, or nullptr for an unknown
// value, so the reader can report the byte position itself instead of taking of_value's Error.
const WteImageType* wte_find_type(int value) {
    for (const auto& type : WteImageType::members()) {
        if (type.value == value) return &type;
    }
    return nullptr;
}

}  // namespace

// Built once, on first call. value is the type byte stored at offset 10, and colours is both the
// size of one palette variant and the exclusive bound on pixel indices.
const std::vector<WteImageType>& WteImageType::members() {
    static const std::vector<WteImageType> all = {
        {1, "COLOR_4", "2 bits per pixel, 4 colours a palette", 4},
        {2, "COLOR_16", "4 bits per pixel, 16 colours a palette", 16},
        {3, "COLOR_256", "8 bits per pixel, 256 colours a palette", 256},
    };
    return all;
}

const WteImageType& WteImageType::of_value(int value) {
    if (const auto* type = wte_find_type(value)) return *type;
    throw Error("There is no texture image type " + std::to_string(value) + ".");
}

// Ceiling division: 40 colours of COLOR_16 give (40 + 15) / 16 = 3 variants, and an empty palette
// gives 0. image_type() throws Error if image_type_value is unknown.
size_t Wte::nb_palette_variants() const {
    const auto colours = static_cast<size_t>(image_type().colours);
    return (palette.size() + colours - 1) / colours;
}

lximage::Image Wte::to_image_canvas(size_t variant) const {
    const auto colours = static_cast<size_t>(image_type().colours);
    std::vector<lximage::Rgba> shown;
    // With a palette, the variant's block of colours is copied; colours past the palette's end,
    // when it is not a whole number of blocks, show as opaque black.
    if (has_palette()) {
        if (variant >= nb_palette_variants()) {
            throw Error("The texture has no palette variant " + std::to_string(variant) + ".");
        }
        for (size_t i = 0; i < colours; ++i) {
            const size_t at = variant * colours + i;
            shown.push_back(at < palette.size() ? palette[at] : lximage::Rgba{0, 0, 0, 255});
        }
    } else {
        // Without a palette, index i shows as grey i * 255 / (colours - 1): COLOR_4 gives 0, 85,
        // 170, 255.
        for (size_t i = 0; i < colours; ++i) {
            const auto v = static_cast<uint8_t>(i * 255 / (colours - 1));
            shown.push_back({v, v, v, 255});
        }
    }
    auto image = lximage::Image::new_indexed(width, height, std::move(shown));
    auto data = image.data();
    // pixels is strided by actual_width and the canvas by width; bounding both loops by both sizes
    // keeps an image larger than the canvas inside both buffers.
    for (int y = 0; y < actual_height && y < height; ++y) {
        for (int x = 0; x < actual_width && x < width; ++x) {
            data[static_cast<size_t>(y * width + x)] = pixels[static_cast<size_t>(y * actual_width + x)];
        }
    }
    return image;
}

lximage::Image Wte::to_image_palette() const {
    const int count = static_cast<int>(palette.size());
    // Rows are rounded up and never fewer than one: 40 colours give 3 rows, a 128 x 24 image.
    const int rows = std::max(1, (count + WTE_PALETTE_ROW - 1) / WTE_PALETTE_ROW);
    std::vector<lximage::Rgba> colours = palette;
    // An empty palette still gets one colour so the indexed image has a palette; no cell is drawn
    // then.
    if (colours.empty()) colours.push_back({0, 0, 0, 255});
    auto image = lximage::Image::new_indexed(WTE_PALETTE_ROW * WTE_PALETTE_CELL, rows * WTE_PALETTE_CELL, colours);
    for (int i = 0; i < count; ++i) {
        const int left = i % WTE_PALETTE_ROW * WTE_PALETTE_CELL;
        const int top = i / WTE_PALETTE_ROW * WTE_PALETTE_CELL;
        for (int y = 0; y < WTE_PALETTE_CELL; ++y) {
            // The image's palette is the texture palette in order, so cell i is filled with index
            // i.
            for (int x = 0; x < WTE_PALETTE_CELL; ++x) image.set_index(left + x, top + y, static_cast<uint8_t>(i));
        }
    }
    return image;
}

void Wte::from_image(const lximage::Image& image, const WteImageType& type, bool discard_palette) {
    // All checks run before any member changes, so a rejected image leaves the texture as it was.
    if (!image.is_indexed()) throw NotIndexedImageError("The image must be an indexed image (with a palette).");
    if (image.width() < 1 || image.height() < 1 || image.width() > WTE_MAX_SIDE || image.height() > WTE_MAX_SIDE) {
        throw UserValueError("The image must be 1 to " + std::to_string(WTE_MAX_SIDE) + " pixels wide and high, not " +
                             std::to_string(image.width()) + "x" + std::to_string(image.height()) + ".");
    }
    const auto data = image.data();
    const uint8_t highest = data.empty() ? 0 : *std::max_element(data.begin(), data.end());
    if (highest >= type.colours) {
        throw WteColourIndexError("The image uses colour index " + std::to_string(highest) + "; textures of this type hold " +
                             std::to_string(type.colours) + " colours.");
    }
    std::vector<lximage::Rgba> new_palette;
    if (!discard_palette) {
        for (const auto& colour : image.palette()) new_palette.push_back({colour.r, colour.g, colour.b, 255});
        if (new_palette.empty()) new_palette.push_back({0, 0, 0, 255});
        const auto colours = static_cast<size_t>(type.colours);
        // Pads to whole variants: 20 colours for COLOR_16 become (20 + 15) / 16 * 16 = 32, twelve
        // of them black.
        new_palette.resize((new_palette.size() + colours - 1) / colours * colours, {0, 0, 0, 255});
        // The cap keeps whole variants, since 256 is a multiple of every type's colours (4, 16,
        // 256).
        new_palette.resize(std::min(new_palette.size(), WTE_MAX_COLOURS));
    }
    image_type_value = type.value;
    // A 100 x 30 image gets a 128 x 32 canvas.
    width = wte_canvas_around(image.width());
    height = wte_canvas_around(image.height());
    actual_width = image.width();
    actual_height = image.height();
    pixels.assign(data.begin(), data.end());
    palette = std::move(new_palette);
}

std::string Wte::to_string() const {
    return "Wte(" + std::to_string(width) + "x" + std::to_string(height) + ")";
}

std::shared_ptr<Model> WteHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "WTE");
    // Leaves the reader at offset 6; the offsets passed to r.fail below are those of the table
    // above.
    read_format_header(r, WTE_MAGIC, WTE_VERSION);
    auto wte = std::make_shared<Wte>();
    wte->width = r.u16("canvas width");
    if (!wte_canvas_side_ok(wte->width)) r.fail("canvas width", 6, "is not a power of two within 8..1024");
    wte->height = r.u16("canvas height");
    if (!wte_canvas_side_ok(wte->height)) r.fail("canvas height", 8, "is not a power of two within 8..1024");
    const uint8_t type_value = r.u8("image type");
    const WteImageType* type = wte_find_type(type_value);
    if (!type) r.fail("image type", 10, "is unknown");
    wte->image_type_value = type_value;
    wte->actual_width = r.u16("image width");
    wte->actual_height = r.u16("image height");
    // Image width and height are both 0 or both non-zero, and each at most the canvas side: 0 x 5
    // fails, as does 20 wide on a 16-wide canvas.
    if ((wte->actual_width == 0) != (wte->actual_height == 0) || wte->actual_width > wte->width ||
        wte->actual_height > wte->height) {
        r.fail("image size", 11, "does not fit the canvas");
    }
    const uint16_t colours = r.u16("palette colours");
    // COLOR_16 accepts 0, 16, 32 up to 256 colours and rejects 40; COLOR_256 accepts only 0 or
    // 256.
    if (colours > WTE_MAX_COLOURS || colours % type->colours != 0) {
        r.fail("palette colours", 15, "is not a multiple of the type's colours up to 256");
    }
    r.checked_count(colours, 3, "palette");
    for (size_t i = 0; i < colours; ++i) {
        lximage::Rgba colour;
        colour.r = r.u8("palette");
        colour.g = r.u8("palette");
        colour.b = r.u8("palette");
        // The file holds no alpha, so every colour is opaque, as from_image also makes them.
        colour.a = 255;
        wte->palette.push_back(colour);
    }
    // A bad index is reported at the start of the pixel data, not at its own byte.
    const size_t at = r.pos();
    wte->pixels = r.vec(static_cast<size_t>(wte->actual_width) * static_cast<size_t>(wte->actual_height), "pixels");
    for (const uint8_t index : wte->pixels) {
        if (index >= type->colours) r.fail("pixels", at, "use an index past the type's colours");
    }
    // The pixels end the file, so trailing bytes are an error.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return wte;
}

std::vector<uint8_t> WteHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A reference dynamic_cast throws std::bad_cast if the model is not a Wte.
    const auto& wte = dynamic_cast<const Wte&>(model);
    const WteImageType* type = wte_find_type(wte.image_type_value);
    // The size, type and palette rules the reader enforces; they also keep every narrowing cast
    // below in range, as sides are at most 1024 and the colour count at most 256.
    if (!type || !wte_canvas_side_ok(wte.width) || !wte_canvas_side_ok(wte.height) || wte.actual_width > wte.width ||
        wte.actual_height > wte.height || (wte.actual_width == 0) != (wte.actual_height == 0) ||
        wte.pixels.size() != static_cast<size_t>(wte.actual_width) * static_cast<size_t>(wte.actual_height) ||
        wte.palette.size() > WTE_MAX_COLOURS || wte.palette.size() % static_cast<size_t>(type->colours) != 0) {
        throw Error("WTE cannot be written: its sizes, type or palette do not match");
    }
    lxbase::ByteWriter w;
    write_format_header(w, WTE_MAGIC, WTE_VERSION);
    w.u16(static_cast<uint16_t>(wte.width));
    w.u16(static_cast<uint16_t>(wte.height));
    w.u8(static_cast<uint8_t>(wte.image_type_value));
    w.u16(static_cast<uint16_t>(wte.actual_width));
    w.u16(static_cast<uint16_t>(wte.actual_height));
    // The colour count, not the variant count; 256 fits the u16 field.
    w.u16(static_cast<uint16_t>(wte.palette.size()));
    for (const auto& colour : wte.palette) {
        w.u8(colour.r);
        w.u8(colour.g);
        w.u8(colour.b);
    }
    w.bytes(wte.pixels);
    return w.take();
}

}  // namespace lanternox_files
