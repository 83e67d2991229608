// W16 image collection, version 1 (little-endian):
// | offset | size | field                                                  |
// |--------|------|--------------------------------------------------------|
// | 0      | 4    | magic "LXWS"                                           |
// | 4      | 2    | version (1)                                            |
// | 6      | 2    | image count n                                          |
// |        |      | n images, each:                                        |
// | +0     | 4    | placement: x offset, y offset, priority, flags (u8)    |
// | +4     | 2    | width w (multiple of 8, 8..256)                        |
// | +6     | 2    | height h (multiple of 8, 8..256)                       |
// | +8     | 48   | 16 colours, R, G, B each                               |
// | +56    | w h/2| pixels row by row, 4 bits each, low nibble first       |
// The last image ends the file.
#include "lanternox_files/misc_graphics/w16_handler.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// The four magic bytes checked at offset 0 by read_format_header.
constexpr char W16_MAGIC[4] = {'L', 'X', 'W', 'S'};
constexpr uint16_t W16_VERSION = 1;
// 4 placement bytes + 2 width + 2 height + 48 palette bytes (16 × 3).
constexpr size_t IMAGE_HEADER = 56;

// The same rule as w16_side_ok in w16.cpp, checked here on the values read from or written to the
// file.
bool w16_file_side_ok(int side) {
    return side >= 8 && side <= W16_MAX_SIDE && side % 8 == 0;
}

}  // namespace

namespace FileType {
const W16Handler W16;
}

std::shared_ptr<Model> W16Handler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "W16");
    read_format_header(r, W16_MAGIC, W16_VERSION);
    const uint16_t count = r.u16("image count");
    // The smallest possible image is its 56-byte header plus 32 pixel bytes for 8×8 at 4 bits
    // each. The count is held against that minimum before images are reserved.
    r.checked_count(count, IMAGE_HEADER + 32, "image count");
    auto w16 = std::make_shared<W16>();
    w16->images.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // A default W16AtImage already holds a 16-entry palette, which the colour loop below
        // fills. That loop therefore reads exactly 48 bytes.
        W16AtImage image;
        image.entry.x_offset = r.u8("placement");
        image.entry.y_offset = r.u8("placement");
        image.entry.priority = r.u8("placement");
        image.entry.flags = r.u8("placement");
        // Keeps the width's offset so that both errors point at their field: width at `at`, height
        // at `at + 2`.
        const size_t at = r.pos();
        image.width = r.u16("width");
        if (!w16_file_side_ok(image.width)) r.fail("width", at, "is not a multiple of 8 within 8..256");
        image.height = r.u16("height");
        if (!w16_file_side_ok(image.height)) r.fail("height", at + 2, "is not a multiple of 8 within 8..256");
        for (auto& colour : image.data.palette) {
            colour.r = r.u8("colours");
            colour.g = r.u8("colours");
            colour.b = r.u8("colours");
            // The file stores no alpha, so every colour read is made opaque.
            colour.a = 255;
        }
        // Both sides are multiples of 8, so w × h is even and the byte count is exact. For
        // example, 16×8 gives 64 bytes, which unpack to 128 indices.
        image.data.pixels = unpack_nibbles(
            r.bytes_span(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) / 2, "pixels"));
        w16->images.push_back(std::move(image));
    }
    // Extra bytes after the last image are refused, matching "the last image ends the file".
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return w16;
}

std::vector<uint8_t> W16Handler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& w16 = dynamic_cast<const W16&>(model);
    // The image count is written as a u16, so 65535 is the largest count that fits.
    if (w16.images.size() > 0xFFFF) throw Error("W16 cannot be written: it holds more than 65535 images");
    lxbase::ByteWriter w;
    write_format_header(w, W16_MAGIC, W16_VERSION);
    w.u16(static_cast<uint16_t>(w16.images.size()));
    for (const auto& image : w16.images) {
        // All limits are checked before any byte of this image is written. The pixel count must be
        // w × h, one index a pixel, as pack_nibbles needs.
        if (!w16_file_side_ok(image.width) || !w16_file_side_ok(image.height) || image.data.palette.size() != 16 ||
            image.data.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
            throw Error("W16 cannot be written: an image breaks its size or colour limits");
        }
        // Indices of 16 or more would not fit in a nibble, so they are refused here rather than
        // passed to pack_nibbles.
        for (uint8_t index : image.data.pixels) {
            if (index >= 16) throw Error("W16 cannot be written: a pixel's colour is above 15");
        }
        w.u8(image.entry.x_offset);
        w.u8(image.entry.y_offset);
        w.u8(image.entry.priority);
        w.u8(image.entry.flags);
        w.u16(static_cast<uint16_t>(image.width));
        w.u16(static_cast<uint16_t>(image.height));
        // Only R, G and B go into the file; alpha is dropped.
        for (const auto& colour : image.data.palette) {
            w.u8(colour.r);
            w.u8(colour.g);
            w.u8(colour.b);
        }
        w.bytes(pack_nibbles(image.data.pixels));
    }
    return w.take();
}

}  // namespace lanternox_files
