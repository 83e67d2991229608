// Map background palettes, version 1 (little-endian):
// | offset | size    | field                                                        |
// |--------|---------|--------------------------------------------------------------|
// | 0      | 4       | magic "LXMP"                                                 |
// | 4      | 2       | version (1)                                                  |
// | 6      | 2       | number of palettes in use (0..16)                            |
// | 8      | 1       | flags: bit 0 palette animation on; other bits 0              |
// | 9      | 1       | reserved, 0                                                  |
// | 10     | 2       | animation description count s (0..16)                        |
// | 12     | 2       | animation frame count f                                      |
// | 14     | 2       | reserved, 0                                                  |
// | 16     | 768     | 16 palettes of 16 colours, 3 bytes R, G, B each              |
// | 784    | 4 s     | descriptions: u16 duration per frame, u16 number of frames   |
// |        | 45 f    | animation frames: colours 1 to 15, 3 bytes R, G, B each      |
// The last frame ends the file.
#include "lanternox_files/bpl/bpl_handler.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char BPL_MAGIC[4] = {'L', 'X', 'M', 'P'};
constexpr uint16_t BPL_VERSION = 1;
constexpr size_t PAL_BYTES = BPL_IMG_PAL_LEN * 3;
// Bytes of one animation frame: 15 colours of 3 bytes.
constexpr size_t FRAME_BYTES = BPL_ANIM_COLOURS * 3;

}  // namespace

namespace FileType {
// The one handler instance, used through FileType::BPL.
const BplHandler BPL;
}

std::shared_ptr<Model> BplHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "BPL");
    read_format_header(r, BPL_MAGIC, BPL_VERSION);
    auto bpl = std::make_shared<Bpl>();
    bpl->number_palettes = r.u16("number of palettes");
    // The fail offsets passed here and below are the byte offsets of the fields in the layout. A
    // count of exactly 16 is accepted.
    if (bpl->number_palettes > BPL_PAL_COUNT) r.fail("number of palettes", 6, "is above 16");
    const uint8_t flags = r.u8("flags");
    // Any bit other than bit 0 is rejected; for example, flags 0x03 fails.
    if (flags & ~0x01u) r.fail("flags", 8, "has unknown bits set");
    bpl->has_palette_animation = flags & 0x01;
    r.skip(1, "reserved");
    const uint16_t description_count = r.u16("animation spec count");
    // The description count is only bounded. It need not be 16, and it need not agree with the
    // animation flag.
    if (description_count > BPL_ANIM_DESCRIPTION_COUNT) r.fail("animation spec count", 10, "is above 16");
    const uint16_t frame_count = r.u16("animation frame count");
    r.skip(2, "reserved");
    // All 16 palettes are read, whatever number_palettes says.
    for (auto& palette : bpl->palettes) palette = r.vec(PAL_BYTES, "palettes");
    bpl->animation_descriptions.resize(description_count);
    for (auto& description : bpl->animation_descriptions) {
        description.duration_per_frame = r.u16("animation spec duration");
        description.number_of_frames = r.u16("animation spec frames");
    }
    // The frame count goes through checked_count with the 45-byte frame size before the vector is
    // sized.
    bpl->animation_palette.resize(r.checked_count(frame_count, FRAME_BYTES, "animation frame count"));
    for (auto& frame : bpl->animation_palette) frame = r.vec(FRAME_BYTES, "animation frame");
    // The last frame must end the file; any trailing byte is an error.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return bpl;
}

std::vector<uint8_t> BplHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& bpl = dynamic_cast<const Bpl&>(model);
    // Every check runs before the writer is created, so a throw produces no partial output.
    if (bpl.palettes.size() != BPL_PAL_COUNT || bpl.number_palettes > BPL_PAL_COUNT) {
        throw Error("BPL cannot be written: it must hold 16 palettes");
    }
    for (const auto& palette : bpl.palettes) {
        if (palette.size() != PAL_BYTES) throw Error("BPL cannot be written: a palette is not of 16 colours");
    }
    // The frame count is written as a u16, so more than 0xffff frames cannot be stored.
    if (bpl.animation_descriptions.size() > BPL_ANIM_DESCRIPTION_COUNT || bpl.animation_palette.size() > 0xffff) {
        throw Error("BPL cannot be written: too many animation specs or frames");
    }
    for (const auto& frame : bpl.animation_palette) {
        if (frame.size() != FRAME_BYTES) throw Error("BPL cannot be written: an animation frame is not of 15 colours");
    }
    lxbase::ByteWriter w(16 + BPL_PAL_COUNT * PAL_BYTES + bpl.animation_palette.size() * FRAME_BYTES);
    write_format_header(w, BPL_MAGIC, BPL_VERSION);
    w.u16(bpl.number_palettes);
    // Only bit 0 is ever written, which matches the reader's rejection of the other bits.
    w.u8(bpl.has_palette_animation ? 1 : 0);
    w.u8(0);
    w.u16(static_cast<uint16_t>(bpl.animation_descriptions.size()));
    w.u16(static_cast<uint16_t>(bpl.animation_palette.size()));
    // This u16 is the reserved field at offset 14.
    w.u16(0);
    for (const auto& palette : bpl.palettes) w.bytes(palette);
    for (const auto& description : bpl.animation_descriptions) {
        w.u16(description.duration_per_frame);
        w.u16(description.number_of_frames);
    }
    for (const auto& frame : bpl.animation_palette) w.bytes(frame);
    return w.take();
}

}  // namespace lanternox_files
