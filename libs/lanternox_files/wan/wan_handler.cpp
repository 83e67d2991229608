// WAN sprite, version 1 (all numbers little-endian). Sections follow each other without gaps:
// | offset | size | field                                                           |
// |--------|------|-----------------------------------------------------------------|
// | 0      | 4    | magic "LXWN"                                                    |
// | 4      | 2    | version (1)                                                     |
// | 6      | 1    | sprite type: 0 object, 1 character                              |
// | 7      | 1    | bits per pixel: 4 or 8                                          |
// | 8      | 2    | palette count                                                   |
// | 10     | 2    | image count                                                     |
// | 12     | 2    | meta-frame count                                                |
// | 14     | 2    | frame count                                                     |
// | 16     | 2    | animation group count                                           |
// | 18     | 2    | reserved, written as 0                                          |
// | 20     |      | palettes: 16 (4 bpp) or 256 (8 bpp) colours each, 3 bytes R, G, B |
// |        |      | images: u16 width, u16 height (1..256), then the pixels row-major: |
// |        |      |   4 bpp two per byte, low nibble first, (w*h+1)/2 bytes; 8 bpp one per byte |
// |        |      | meta-frames, 10 bytes each: u16 image, u16 palette, i16 x, i16 y   |
// |        |      |   (-512..511), u8 flags (bit 0 h-flip, bit 1 v-flip), u8 reserved  |
// |        |      | frames: u16 piece count, then that many u16 meta-frame indices     |
// |        |      | groups: u8 animation count (0..8), then per animation u16 step count |
// |        |      |   and 12-byte steps: u8 duration, u8 reserved, u16 frame, i16 offset x, |
// |        |      |   i16 offset y, i16 shadow x, i16 shadow y                          |
// The last group ends the file.
#include "lanternox_files/wan/wan_handler.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// The four magic bytes that open every WAN sprite; read_format_header and write_format_header get
// them with WAN_VERSION, so a file with another magic or version is refused before any count is
// read.
constexpr char WAN_MAGIC[4] = {'L', 'X', 'W', 'N'};
constexpr uint16_t WAN_VERSION = 1;
// Bytes per meta-frame on disk: u16 image, u16 palette, i16 x, i16 y, u8 flags and u8 reserved, so
// 2+2+2+2+1+1 = 10.
constexpr size_t META_FRAME_SIZE = 10;
// Bytes per animation step: u8 duration, u8 reserved and five 16-bit fields, so 1+1+5*2 = 12.
constexpr size_t STEP_SIZE = 12;

// Bytes an image's pixels take. At 4 bpp two pixels share a byte and an odd count rounds up, so a
// 3x3 image of 9 pixels takes (9+1)/2 = 5 bytes; at 8 bpp each pixel takes one byte.
size_t packed_size(size_t pixels, uint8_t bpp) {
    return bpp == 4 ? (pixels + 1) / 2 : pixels;
}

// Every write-side check goes through here, so all of them throw Error with the same prefix.
[[noreturn]] void invalid(const std::string& what) {
    throw Error("WAN sprite cannot be written: " + what);
}

}  // namespace

namespace FileType {
const WanHandler WAN;
}

// Reads the sections in file order: header and counts, palettes, images, meta-frames, frames,
// groups. Each index is checked against the list read before it, so the sections can only be taken
// in this order. Any failure throws through r.fail with the field name and its byte offset.
std::shared_ptr<Model> WanHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "WAN");
    read_format_header(r, WAN_MAGIC, WAN_VERSION);
    auto wan = std::make_shared<Wan>();
    uint8_t type = r.u8("sprite type");
    // Offset 6 is where the sprite type byte sits; any value above 1 is neither object nor
    // character.
    if (type > 1) r.fail("sprite type", 6, "is unknown (" + std::to_string(type) + ")");
    wan->sprite_type = static_cast<WanSpriteType>(type);
    wan->bpp = r.u8("bits per pixel");
    if (wan->bpp != 4 && wan->bpp != 8) r.fail("bits per pixel", 7, "is neither 4 nor 8");
    // colors_per_palette depends on bpp, so it is taken only after bpp has passed its check.
    const size_t colors = wan->colors_per_palette();
    const uint16_t palette_count = r.u16("palette count");
    const uint16_t image_count = r.u16("image count");
    const uint16_t meta_frame_count = r.u16("meta-frame count");
    const uint16_t frame_count = r.u16("frame count");
    const uint16_t group_count = r.u16("animation group count");
    r.skip(2, "reserved");

    // checked_count is given colors * 3 as the size of one palette: 48 bytes at 4 bpp, 768 at 8
    // bpp.
    wan->palettes.resize(r.checked_count(palette_count, colors * 3, "palette count"));
    for (auto& palette : wan->palettes) {
        palette.resize(colors);
        for (auto& c : palette) {
            auto rgb = r.bytes_span(3, "palette colour");
            // The file stores no alpha, so every colour reads as opaque.
            c = {rgb[0], rgb[1], rgb[2], 255};
        }
    }

    // 5 is the fewest bytes an image can take: two u16 sides plus at least one pixel byte.
    wan->images.resize(r.checked_count(image_count, 5, "image count"));
    for (auto& image : wan->images) {
        // The position is kept before the sides are read, so a bad size is reported at the image's
        // start.
        size_t at = r.pos();
        image.width = r.u16("image width");
        image.height = r.u16("image height");
        if (image.width == 0 || image.height == 0 || image.width > Wan::MAX_IMAGE_SIDE ||
            image.height > Wan::MAX_IMAGE_SIDE) {
            r.fail("image size", at, "is outside 1..256");
        }
        // Widened to size_t before multiplying; after the check above the product is at most
        // 256*256 = 65536.
        const size_t count = size_t{image.width} * image.height;
        auto packed = r.bytes_span(packed_size(count, wan->bpp), "image pixels");
        image.pixels.resize(count);
        if (wan->bpp == 8) {
            std::copy(packed.begin(), packed.end(), image.pixels.begin());
        } else {
            // Pixel i sits in byte i/2, in the low nibble for even i and in the high one for odd
            // i: a byte 0x3A gives pixel 0 the value 0xA and pixel 1 the value 3.
            for (size_t i = 0; i < count; ++i) image.pixels[i] = (packed[i / 2] >> ((i % 2) * 4)) & 0x0f;
        }
    }

    wan->meta_frames.resize(r.checked_count(meta_frame_count, META_FRAME_SIZE, "meta-frame count"));
    for (auto& piece : wan->meta_frames) {
        size_t at = r.pos();
        piece.image_index = r.u16("meta-frame image");
        piece.palette_index = r.u16("meta-frame palette");
        piece.x_offset = r.i16("meta-frame x");
        piece.y_offset = r.i16("meta-frame y");
        uint8_t flags = r.u8("meta-frame flags");
        r.skip(1, "meta-frame reserved");
        // The image and palette lists are complete at this point, so an index past them is refused
        // here rather than when the frame is rendered.
        if (piece.image_index >= wan->images.size()) r.fail("meta-frame image", at, "is past the image list");
        if (piece.palette_index >= wan->palettes.size()) r.fail("meta-frame palette", at + 2, "is past the palettes");
        if (piece.x_offset < Wan::MIN_OFFSET || piece.x_offset > Wan::MAX_OFFSET || piece.y_offset < Wan::MIN_OFFSET ||
            piece.y_offset > Wan::MAX_OFFSET) {
            r.fail("meta-frame offset", at + 4, "is outside -512..511");
        }
        // Only bits 0 and 1 carry meaning; any other bit set fails the read instead of being
        // dropped.
        if (flags & ~0x03u) r.fail("meta-frame flags", at + 8, "has unknown bits set");
        piece.h_flip = flags & 0x01;
        piece.v_flip = flags & 0x02;
    }

    wan->frames.resize(r.checked_count(frame_count, 2, "frame count"));
    for (auto& frame : wan->frames) {
        // The piece count is read and passed straight to checked_count, at 2 bytes per u16 index.
        frame.meta_frames.resize(r.checked_count(r.u16("frame piece count"), 2, "frame piece count"));
        for (auto& index : frame.meta_frames) {
            size_t at = r.pos();
            index = r.u16("frame piece");
            if (index >= wan->meta_frames.size()) r.fail("frame piece", at, "is past the meta-frame list");
        }
    }

    // Each group takes at least its one count byte.
    wan->anim_groups.resize(r.checked_count(group_count, 1, "animation group count"));
    for (auto& group : wan->anim_groups) {
        size_t at = r.pos();
        uint8_t animations = r.u8("animation count");
        // A group of more than 8 animations is refused before its animation list is sized.
        if (animations > Wan::MAX_ANIMATIONS_PER_GROUP) r.fail("animation count", at, "is above 8");
        group.animations.resize(animations);
        for (auto& animation : group.animations) {
            animation.frames.resize(r.checked_count(r.u16("animation step count"), STEP_SIZE, "animation step count"));
            for (auto& step : animation.frames) {
                size_t step_at = r.pos();
                step.duration = r.u8("step duration");
                r.skip(1, "step reserved");
                step.frame_id = r.u16("step frame");
                step.offset_x = r.i16("step offset x");
                step.offset_y = r.i16("step offset y");
                step.shadow_offset_x = r.i16("step shadow x");
                step.shadow_offset_y = r.i16("step shadow y");
                // Checked once the whole step is read, so the reported offset points at the frame
                // field two bytes into the step.
                if (step.frame_id >= wan->frames.size()) r.fail("step frame", step_at + 2, "is past the frame list");
            }
        }
    }
    // The last group must end the file; any bytes after it fail the read instead of being ignored.
    if (r.remaining() != 0) r.fail("animation groups", r.pos(), "are followed by stray bytes");
    return wan;
}

// Checks and writes in the same section order as deserialize_model, so its output is what the
// reader accepts. A check that fails part way throws, and the partly filled writer is dropped.
std::vector<uint8_t> WanHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // dynamic_cast on a reference throws std::bad_cast for a model that is not a Wan. A WanFile
    // passes here, but its sdwSize is not written.
    const auto& wan = dynamic_cast<const Wan&>(model);
    if (wan.bpp != 4 && wan.bpp != 8) invalid("bits per pixel must be 4 or 8");
    const size_t colors = wan.colors_per_palette();
    // Every count is stored as a u16, so anything above 65535 throws instead of wrapping.
    auto check_count = [](size_t count, const char* what) {
        if (count > 0xffff) invalid(std::string("too many ") + what);
        return static_cast<uint16_t>(count);
    };

    lxbase::ByteWriter w;
    write_format_header(w, WAN_MAGIC, WAN_VERSION);
    // The sprite type is written as its enum value, with no range check.
    w.u8(static_cast<uint8_t>(wan.sprite_type));
    w.u8(wan.bpp);
    w.u16(check_count(wan.palettes.size(), "palettes"));
    w.u16(check_count(wan.images.size(), "images"));
    w.u16(check_count(wan.meta_frames.size(), "meta-frames"));
    w.u16(check_count(wan.frames.size(), "frames"));
    w.u16(check_count(wan.anim_groups.size(), "animation groups"));
    w.u16(0);

    for (const auto& palette : wan.palettes) {
        // A palette must hold exactly 16 or 256 colours to match bpp; only R, G and B are written.
        if (palette.size() != colors) invalid("a palette must hold " + std::to_string(colors) + " colours");
        for (const auto& c : palette) {
            w.u8(c.r);
            w.u8(c.g);
            w.u8(c.b);
        }
    }
    for (const auto& image : wan.images) {
        // Same size rules as the reader, plus exactly one index per pixel, so the packed length is
        // what the reader expects.
        if (image.width == 0 || image.height == 0 || image.width > Wan::MAX_IMAGE_SIDE ||
            image.height > Wan::MAX_IMAGE_SIDE || image.pixels.size() != size_t{image.width} * image.height) {
            invalid("an image must be 1..256 pixels wide and high with one index per pixel");
        }
        w.u16(image.width);
        w.u16(image.height);
        if (wan.bpp == 8) {
            // At 8 bpp every value 0..255 is a valid index, so the pixels are written as they
            // stand.
            w.bytes(image.pixels);
            continue;
        }
        for (size_t i = 0; i < image.pixels.size(); i += 2) {
            uint8_t low = image.pixels[i];
            // An odd pixel count leaves the high nibble of the last byte at 0: 9 pixels give 5
            // bytes, and the fifth holds only pixel 8.
            uint8_t high = i + 1 < image.pixels.size() ? image.pixels[i + 1] : 0;
            // An index above 15 does not fit in a nibble and would spill into its neighbour.
            if (low > 15 || high > 15) invalid("a 4-bit image holds a colour index above 15");
            w.u8(static_cast<uint8_t>(low | (high << 4)));
        }
    }
    for (const auto& piece : wan.meta_frames) {
        if (piece.image_index >= wan.images.size() || piece.palette_index >= wan.palettes.size()) {
            invalid("a meta-frame refers to a missing image or palette");
        }
        if (piece.x_offset < Wan::MIN_OFFSET || piece.x_offset > Wan::MAX_OFFSET || piece.y_offset < Wan::MIN_OFFSET ||
            piece.y_offset > Wan::MAX_OFFSET) {
            invalid("a meta-frame offset is outside -512..511");
        }
        w.u16(piece.image_index);
        w.u16(piece.palette_index);
        w.i16(piece.x_offset);
        w.i16(piece.y_offset);
        // Only the two flag bits are set and the reserved byte is 0, so the reader's unknown-bits
        // check passes.
        w.u8(static_cast<uint8_t>((piece.h_flip ? 1 : 0) | (piece.v_flip ? 2 : 0)));
        w.u8(0);
    }
    for (const auto& frame : wan.frames) {
        w.u16(check_count(frame.meta_frames.size(), "pieces in a frame"));
        for (uint16_t index : frame.meta_frames) {
            if (index >= wan.meta_frames.size()) invalid("a frame refers to a missing meta-frame");
            w.u16(index);
        }
    }
    for (const auto& group : wan.anim_groups) {
        // The file stores the count as a u8, but the reader accepts no more than 8.
        if (group.animations.size() > Wan::MAX_ANIMATIONS_PER_GROUP) invalid("a group holds more than 8 animations");
        w.u8(static_cast<uint8_t>(group.animations.size()));
        for (const auto& animation : group.animations) {
            w.u16(check_count(animation.frames.size(), "steps in an animation"));
            for (const auto& step : animation.frames) {
                if (step.frame_id >= wan.frames.size()) invalid("an animation step refers to a missing frame");
                w.u8(step.duration);
                w.u8(0);
                w.u16(step.frame_id);
                w.i16(step.offset_x);
                w.i16(step.offset_y);
                w.i16(step.shadow_offset_x);
                w.i16(step.shadow_offset_y);
            }
        }
    }
    // Nothing follows the last group, as the reader requires.
    return w.take();
}

}  // namespace lanternox_files
