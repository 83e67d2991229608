/*
 * Pre-renders every chunk of a tileset into Cairo surfaces: one surface for a static chunk, and
 * one per palette-animation frame for a chunk that uses an enabled animated palette. Each chunk
 * becomes an indexed image once. For an animated chunk, that image takes each frame's colour table
 * in turn and is converted again. The timer duration is picked last, from the enabled palettes.
 */
#include "lanternox/module/dungeon_graphics/chunk_images.h"

#include <algorithm>

#include "image/image.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/module/dungeon_graphics/dungeon_providers.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox::dungeon_graphics {

using namespace lanternox_files;

namespace {

bool is_animated(const DpcChunk& chunk, const Dpla& dpla) {
    // True when any tile of the chunk uses an animated palette whose animation is enabled; pal_idx
    // is shifted so that the first animated palette is animation 0.
    return std::any_of(chunk.begin(), chunk.end(), [&](const TilemapEntry& entry) {
        return entry.pal_idx >= DPLA_FIRST_ANIMATED_PALETTE &&
               dpla.has_for_palette(entry.pal_idx - DPLA_FIRST_ANIMATED_PALETTE);
    });
}

}  // namespace

ChunkImages build_chunk_images(const Dpc& dpc, const Dpci& dpci, const Dpl& dpl, const Dpla& dpla) {
    ChunkImages result;
    // A length of 0 means the animation has no frames, and every chunk then gets a single surface.
    const size_t length = palette_animation_length(dpla);
    // The colour tables of the animation frames are the same for every chunk: made once.
    std::vector<std::vector<lximage::Rgba>> frame_tables;
    result.surfaces.reserve(dpc.chunks.size());
    for (size_t c = 0; c < dpc.chunks.size(); ++c) {
        lximage::Image image = dpc.single_chunk_to_image(c, dpci, dpl.palettes);
        auto& frames = result.surfaces.emplace_back();
        if (length == 0 || !is_animated(dpc.chunks[c], dpla)) {
            frames.push_back({image_to_cairo_surface(image.to_rgba())});
            continue;
        }
        // Built on the first animated chunk only, so a tileset without one never computes them.
        if (frame_tables.empty()) {
            frame_tables.reserve(length);
            for (size_t f = 0; f < length; ++f) {
                auto table = joined_colour_table(dpla.apply_palette_animations(dpl.palettes, f));
                frame_tables.push_back(std::move(table));
            }
        }
        frames.reserve(length);
        for (const auto& table : frame_tables) {
            // The same indexed image is re-coloured for each frame; the image's pixel indices are
            // unchanged.
            image.set_palette(table);
            frames.push_back({image_to_cairo_surface(image.to_rgba())});
        }
    }
    int duration = DISABLED_PALETTE_DURATION;
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        // The shortest enabled duration wins: durations 4 and 6 give 4. With no palette enabled,
        // the result stays DISABLED_PALETTE_DURATION.
        if (dpla.has_for_palette(p)) duration = std::min<int>(duration, dpla.get_duration_for_palette(p));
    }
    result.pal_ani_durations = duration;
    return result;
}

}  // namespace lanternox::dungeon_graphics
