/*
 * Renders every chunk of a map background into RGBA images ahead of time. render_chunk_images
 * builds one 256-entry colour table for the still palettes and, when the BPL animates, one table
 * per palette-animation step; in each table colour 0 of every palette is made transparent through
 * MASK_PAL. For each rendered BPC layer it asks the Bpc for the palette indices of every
 * animated-tile frame of each chunk, then maps them through the still or the animated tables.
 * bpa_hold_count and palette_hold_count give the longest frame durations of the tile and palette
 * animations.
 */
#include "lanternox_files/bpc/chunk_images.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Pixels in one chunk; also the stride between tile frames in the index buffer below.
constexpr size_t CHUNK_PIXELS = BPC_CHUNK_PX * BPC_CHUNK_PX;

using ColourTable = std::array<lximage::Rgba, 256>;

// The palettes' colours, each made transparent where the mask palette is dark.
ColourTable masked_colours(const std::vector<Palette>& palettes) {
    // Entries past the joined colours become black; the alpha of every entry is then set from the
    // mask alone.
    const auto colours = joined_colour_table(palettes);
    ColourTable table{};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = i < colours.size() ? colours[i] : lximage::Rgba{0, 0, 0, 255};
        // MASK_PAL[i * 3] is the red value of mask colour i, 0 when i is a multiple of 16 and 255
        // otherwise. So entry 16 gets alpha 0 and entry 17 gets alpha 255.
        table[i].a = MASK_PAL[i * 3] >= 128 ? 255 : 0;
    }
    return table;
}

// Reads CHUNK_PIXELS index bytes; any byte value is a valid index into the 256-entry table. The
// result is a shared const image so that later frames can point at it.
std::shared_ptr<const lximage::Image> to_rgba(const uint8_t* indices, const ColourTable& colours) {
    auto image = std::make_shared<lximage::Image>(lximage::Image::new_rgba(BPC_CHUNK_PX, BPC_CHUNK_PX));
    uint8_t* out = image->data().data();
    // Each pixel is written as four bytes in R, G, B, A order.
    for (size_t i = 0; i < CHUNK_PIXELS; ++i, out += 4) {
        const lximage::Rgba& c = colours[indices[i]];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    }
    return image;
}

}  // namespace

ChunkImages render_chunk_images(const Bpc& bpc, const Bpl& bpl, BpaSlots bpas) {
    ChunkImages result;
    // With more than one BPC layer, only layers 1 and 0 are rendered, in that order.
    const std::vector<size_t> layers = bpc.number_of_layers > 1 ? std::vector<size_t>{1, 0} : std::vector<size_t>{0};

    const ColourTable still = masked_colours(bpl.palettes);
    // A BPL that says it animates but has no animation frames shows its own colours.
    const size_t palette_frames = std::max<size_t>(1, bpl.animation_palette.size());
    // This stays empty when the BPL does not animate. It is then never indexed, because
    // is_palette_affected_by_animation returns false and every chunk uses `still`.
    std::vector<ColourTable> animated_colours;
    if (bpl.has_palette_animation) {
        // For example, 3 animation frames give tables for steps 0, 1 and 2.
        for (size_t f = 0; f < palette_frames; ++f) animated_colours.push_back(masked_colours(bpl.apply_palette_animations(f)));
    }
    // A pixel value v lies in palette v / 16. With 16 palettes in use the limit is 14, so a value
    // of 0xE3 (palette 14) sets weird_palette.
    const size_t palette_limit = std::min<size_t>(bpl.number_palettes, BPL_NORMAL_MAX_PAL);

    for (size_t layer : layers) {
        if (layer >= bpc.layers.size()) throw Error("BPC has no layer " + std::to_string(layer));
        auto& collection = result.images.emplace_back();
        const size_t chunk_count = bpc.layers[layer].chunk_tilemap_len;
        const size_t tile_frames = bpc.animation_frames(layer, bpas);
        collection.reserve(chunk_count);
        // This buffer is reused for every chunk of the layer; tile frame f starts at f *
        // CHUNK_PIXELS.
        std::vector<uint8_t> indices(CHUNK_PIXELS * tile_frames);
        for (size_t c = 0; c < chunk_count; ++c) {
            const auto entries = bpc.get_chunk(layer, c);
            for (size_t f = 0; f < tile_frames; ++f) {
                bpc.render_chunk_indices(layer, c, bpas, f, indices.data() + f * CHUNK_PIXELS);
            }
            // Once the flag is set, later chunks are not scanned again.
            if (!result.weird_palette) {
                result.weird_palette = std::any_of(indices.begin(), indices.end(),
                                                   [&](uint8_t value) { return value / 16u >= palette_limit; });
            }
            // A chunk counts as animated if any of its tilemap entries uses a palette that has
            // animation frames.
            const bool animated = std::any_of(entries.begin(), entries.end(), [&](const TilemapEntry& e) {
                return bpl.is_palette_affected_by_animation(e.pal_idx);
            });
            auto& chunk = collection.emplace_back();
            const size_t frames = animated ? palette_frames : 1;
            chunk.reserve(frames);
            for (size_t p = 0; p < frames; ++p) {
                // When the chunk is animated, frames equals palette_frames, which equals
                // animated_colours.size(), so p stays in range.
                const ColourTable& colours = animated ? animated_colours[p] : still;
                auto& images = chunk.emplace_back();
                images.reserve(tile_frames);
                for (size_t f = 0; f < tile_frames; ++f) {
                    const uint8_t* frame = indices.data() + f * CHUNK_PIXELS;
                    // The comparison is on indices, so the same frames are shared in every palette
                    // frame. A repeated frame copies the previous shared_ptr instead of converting
                    // the pixels again.
                    if (f > 0 && std::memcmp(frame, frame - CHUNK_PIXELS, CHUNK_PIXELS) == 0) {
                        images.push_back(images.back());
                    } else {
                        images.push_back(to_rgba(frame, colours));
                    }
                }
            }
        }
    }
    return result;
}

// Null slots are skipped. A map with no named slot therefore returns 0.
int bpa_hold_count(BpaSlots bpas) {
    int hold = 0;
    for (const auto& bpa : bpas) {
        if (!bpa) continue;
        int slot = BPA_NO_FRAMES_DURATION;
        if (!bpa->frame_info.empty()) {
            // Takes the largest duration_per_frame among the BPA's frames.
            slot = std::max_element(bpa->frame_info.begin(), bpa->frame_info.end(),
                                    [](const BpaFrameInfo& a, const BpaFrameInfo& b) {
                                        return a.duration_per_frame < b.duration_per_frame;
                                    })
                       ->duration_per_frame;
        }
        // For example, slots whose longest frames are 8 and 12 give 12.
        hold = std::max(hold, slot);
    }
    return hold;
}

int palette_hold_count(const Bpl& bpl) {
    // Descriptions are ignored when the animation flag is off.
    if (!bpl.has_palette_animation) return 0;
    int hold = 0;
    for (const auto& description : bpl.animation_descriptions)
        hold = std::max<int>(hold, description.duration_per_frame);
    return hold;
}

}  // namespace lanternox_files
