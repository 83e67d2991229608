// Dungeon palette animation (DPLA), version 1 (little-endian):
// | offset | size | field                                                          |
// |--------|------|----------------------------------------------------------------|
// | 0      | 4    | magic "LXDA"                                                   |
// | 4      | 2    | version (1)                                                    |
// | 6      | 1    | flags: bit 0 animated palette 0 on, bit 1 animated palette 1 on; |
// |        |      |   other bits 0                                                 |
// | 7      | 1    | reserved, 0                                                    |
// | 8      |      | animated palettes 0 and 1, each:                               |
// |        | 2    |   frame count n (an animation that is on has at least 1)       |
// |        |      |   16 colours, each: u16 duration per frame, then n x 3 bytes   |
// |        |      |   R, G, B, one triple per frame                                |
// The last colour ends the file.
#include "lanternox_files/dungeon_bin/dpla.h"

#include <numeric>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char DPLA_MAGIC[4] = {'L', 'X', 'D', 'A'};
constexpr uint16_t DPLA_VERSION = 1;

}  // namespace

// Least common multiple, 0 when either side is 0; e.g. lcm(4, 6) is 12.
size_t lcm(size_t a, size_t b) {
    if (a == 0 || b == 0) return 0;
    return std::lcm(a, b);
}

// Returns false for a palette number past the animated ones instead of failing.
bool Dpla::has_for_palette(size_t palette) const {
    return palette < DPLA_ANIMATED_PALETTES && enabled[palette];
}

// The palette's frame count comes from its first colour as bytes / 3; e.g. 12 bytes give 4 frames.
// It is 0 when colors is too short to hold that colour.
size_t Dpla::get_frame_count_for_palette(size_t palette) const {
    const size_t first = palette * DPLA_COLORS_PER_PALETTE;
    if (palette >= DPLA_ANIMATED_PALETTES || first >= colors.size()) return 0;
    return colors[first].size() / 3;
}

// Likewise, the first colour's duration stands for the whole palette.
uint16_t Dpla::get_duration_for_palette(size_t palette) const {
    const size_t first = palette * DPLA_COLORS_PER_PALETTE;
    if (palette >= DPLA_ANIMATED_PALETTES || first >= durations_per_frame_for_colors.size()) return 0;
    return durations_per_frame_for_colors[first];
}

void Dpla::enable_for_palette(size_t palette) {
    if (palette >= DPLA_ANIMATED_PALETTES)
        throw Error("DPLA: animated palette " + std::to_string(palette) + " does not exist");
    // colors may be shorter than DPLA_COLOR_COUNT, so it is grown first.
    if (colors.size() < DPLA_COLOR_COUNT) colors.resize(DPLA_COLOR_COUNT);
    // A palette without frames gets one black frame per colour, since write rejects an enabled
    // animation with none. Existing frames and all durations are left alone.
    if (get_frame_count_for_palette(palette) == 0) {
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            colors[palette * DPLA_COLORS_PER_PALETTE + c] = std::vector<uint8_t>(3, 0);
        }
    }
    enabled[palette] = true;
}

void Dpla::disable_for_palette(size_t palette) {
    if (palette >= DPLA_ANIMATED_PALETTES)
        throw Error("DPLA: animated palette " + std::to_string(palette) + " does not exist");
    // Frames and durations are kept, so enabling the palette again restores them.
    enabled[palette] = false;
}

// Returns a copy of `palettes` with animated palette p written into palette
// DPLA_FIRST_ANIMATED_PALETTE + p. Disabled animations and missing target palettes are left as
// given.
std::vector<Palette> Dpla::apply_palette_animations(const std::vector<Palette>& palettes, size_t frame) const {
    std::vector<Palette> out = palettes;
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        const size_t target = DPLA_FIRST_ANIMATED_PALETTE + p;
        if (!enabled[p] || target >= out.size()) continue;
        Palette& palette = out[target];
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            const size_t index = p * DPLA_COLORS_PER_PALETTE + c;
            // Colours missing from colors, or lying past the end of a short target palette, are
            // skipped.
            if (index >= colors.size() || c * 3 + 2 >= palette.size()) continue;
            const auto& frames = colors[index];
            const size_t count = frames.size() / 3;
            if (count == 0) continue;
            // Each colour cycles through its own frames; e.g. frame 7 of a 3-frame colour is frame
            // 1, bytes 3 to 5. `frame` is a frame number, and durations play no part.
            const size_t f = frame % count;
            palette[c * 3] = frames[f * 3];
            palette[c * 3 + 1] = frames[f * 3 + 1];
            palette[c * 3 + 2] = frames[f * 3 + 2];
        }
    }
    return out;
}

std::string Dpla::to_string() const {
    return "Dpla(" + std::to_string(has_for_palette(0) ? get_frame_count_for_palette(0) : 0) + " and " +
           std::to_string(has_for_palette(1) ? get_frame_count_for_palette(1) : 0) + " frames)";
}

std::shared_ptr<Dpla> Dpla::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DPLA");
    read_format_header(r, DPLA_MAGIC, DPLA_VERSION);
    const uint8_t flags = r.u8("flags");
    // Only bits 0 and 1 may be set.
    if (flags > 3) r.fail("flags", 6, "has unknown bits set");
    r.skip(1, "reserved");
    auto dpla = std::make_shared<Dpla>();
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        // A disabled palette's frame count and colours are still read and kept.
        dpla->enabled[p] = (flags >> p) & 1;
        // The offset is kept so that the zero-frame error points at the frame count.
        const size_t at = r.pos();
        const uint16_t frames = r.u16("frame count");
        if (dpla->enabled[p] && frames == 0) r.fail("frame count", at, "is 0 for an animation that is on");
        // Each of the 16 colours needs a 2-byte duration plus 3 bytes a frame; e.g. 4 frames need
        // 14 bytes a colour, or 224 for the palette.
        r.checked_count(uint64_t{frames} * 3 + 2, DPLA_COLORS_PER_PALETTE, "frame count");
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            const size_t index = p * DPLA_COLORS_PER_PALETTE + c;
            dpla->durations_per_frame_for_colors[index] = r.u16("duration");
            dpla->colors[index] = r.vec(size_t{frames} * 3, "colours");
        }
    }
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dpla;
}

std::vector<uint8_t> Dpla::write() const {
    // Both lists must hold exactly DPLA_COLOR_COUNT entries, DPLA_COLORS_PER_PALETTE per animated
    // palette.
    if (colors.size() != DPLA_COLOR_COUNT || durations_per_frame_for_colors.size() != DPLA_COLOR_COUNT) {
        throw Error("DPLA cannot be written: it must hold 32 colour animations and 32 durations");
    }
    lxbase::ByteWriter w;
    write_format_header(w, DPLA_MAGIC, DPLA_VERSION);
    // Bit 0 is for palette 0 and bit 1 for palette 1, as read expects.
    w.u8(static_cast<uint8_t>((enabled[0] ? 1 : 0) | (enabled[1] ? 2 : 0)));
    w.u8(0);
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        const size_t first = p * DPLA_COLORS_PER_PALETTE;
        // The first colour's byte count fixes the frame count written once for the palette, and
        // every other colour of that palette must match it.
        const size_t length = colors[first].size();
        // The frame count must fit in the u16 field.
        if (length % 3 != 0 || length / 3 > 0xffff) {
            throw Error("DPLA cannot be written: a colour animation is not whole colours or has too many frames");
        }
        if (enabled[p] && length == 0) throw Error("DPLA cannot be written: an animation is on without frames");
        w.u16(static_cast<uint16_t>(length / 3));
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            if (colors[first + c].size() != length) {
                throw Error("DPLA cannot be written: the colours of an animated palette have different frame counts");
            }
            w.u16(durations_per_frame_for_colors[first + c]);
            w.bytes(colors[first + c]);
        }
    }
    return w.take();
}

}  // namespace lanternox_files
