/*
 * Assigns image tiles to a limited number of palettes so that all of a tile's colours sit in one
 * palette. pack_palettes reduces every tile to a bitset of colour numbers and merges equal sets.
 * It then tries best_fit over sets sorted largest first, then fill_one_by_one, then best_fit over
 * up to 200 jittered orders from a fixed seed, so one image always packs the same way. The first
 * grouping that fits becomes Palette objects ordered dark to light, and each tile gets its set's
 * palette number.
 */
#include "tessellar/palette_packer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <numeric>
#include <random>

namespace tessellar {

namespace {

// Colour sets over the image's colour numbers; an image that can fit has at most 16 * 15 of them.
constexpr size_t MAX_COLORS = 256;
using ColorSet = std::bitset<MAX_COLORS>;

// The result of one grouping attempt: each palette's colour set, and the palette each distinct
// tile set went to.
struct Packing {
    std::vector<ColorSet> palettes;
    std::vector<uint32_t> set_palette;  // per distinct tile set
};

// Best fit in the given order: each set joins the palette it grows least (the fullest on ties),
// or opens a new one.
std::optional<Packing> best_fit(const std::vector<ColorSet>& sets, const std::vector<size_t>& order, size_t num_pals,
                                size_t capacity) {
    // Entries are filled for each index in order; callers pass every set index once.
    Packing packing;
    packing.set_palette.assign(sets.size(), 0);
    for (size_t s : order) {
        size_t best = SIZE_MAX, best_growth = SIZE_MAX, best_fill = 0;
        for (size_t p = 0; p < packing.palettes.size(); ++p) {
            const size_t fill = packing.palettes[p].count();
            const size_t merged = (packing.palettes[p] | sets[s]).count();
            // Palettes that would exceed capacity with this set are skipped.
            if (merged > capacity) continue;
            const size_t growth = merged - fill;
            // Growth counts new colours: palette {1, 2, 3} with set {3, 4} merges to 4 colours, a
            // growth of 1. A set already covered has growth 0 and beats any growing choice, with
            // the fullest covering palette preferred.
            if (growth < best_growth || (growth == best_growth && fill > best_fill)) {
                best = p;
                best_growth = growth;
                best_fill = fill;
            }
        }
        if (best == SIZE_MAX) {
            // No open palette can take the set and all num_pals are in use, so this order fails.
            if (packing.palettes.size() == num_pals) return std::nullopt;
            best = packing.palettes.size();
            packing.palettes.emplace_back();
        }
        packing.palettes[best] |= sets[s];
        packing.set_palette[s] = static_cast<uint32_t>(best);
    }
    return packing;
}

// One palette at a time: start from the largest set left, then keep adding whichever set grows
// the palette least, absorbing sets it already covers along the way.
std::optional<Packing> fill_one_by_one(const std::vector<ColorSet>& sets, size_t num_pals, size_t capacity) {
    Packing packing;
    packing.set_palette.assign(sets.size(), 0);
    std::vector<bool> placed(sets.size(), false);
    size_t left = sets.size();
    // Each round opens exactly one palette and fills it as far as it goes before the next one
    // starts.
    while (left > 0) {
        if (packing.palettes.size() == num_pals) return std::nullopt;
        const uint32_t p = static_cast<uint32_t>(packing.palettes.size());
        ColorSet palette;
        size_t seed = SIZE_MAX;
        for (size_t s = 0; s < sets.size(); ++s) {
            // The largest unplaced set seeds the palette, taking the first of equal sizes. It
            // always fits, because pack_palettes rejected any tile set larger than capacity.
            if (!placed[s] && (seed == SIZE_MAX || sets[s].count() > sets[seed].count())) seed = s;
        }
        palette = sets[seed];
        placed[seed] = true;
        packing.set_palette[seed] = p;
        --left;
        while (true) {
            size_t best = SIZE_MAX, best_growth = SIZE_MAX;
            const size_t fill = palette.count();
            for (size_t s = 0; s < sets.size(); ++s) {
                if (placed[s]) continue;
                const size_t merged = (palette | sets[s]).count();
                // Sets already inside the palette are placed at once, in the same scan that looks
                // for the cheapest set to add.
                if (merged == fill) {
                    placed[s] = true;
                    packing.set_palette[s] = p;
                    --left;
                } else if (merged <= capacity &&
                           (merged - fill < best_growth ||
                            (merged - fill == best_growth && sets[s].count() > sets[best].count()))) {
                    best = s;
                    best_growth = merged - fill;
                }
            }
            // When no unplaced set fits any more, this palette is closed.
            if (best == SIZE_MAX) break;
            palette |= sets[best];
            placed[best] = true;
            packing.set_palette[best] = p;
            --left;
        }
        packing.palettes.push_back(palette);
    }
    return packing;
}

}  // namespace

std::optional<TilePalettes> pack_palettes(const TileImage& image, int num_pals, int opaque_per_pal,
                                          std::string* reason) {
    // reason is written on every failure path, so it must point to a string whenever failure is
    // possible.
    const size_t capacity = static_cast<size_t>(opaque_per_pal);
    const size_t pals = static_cast<size_t>(num_pals);
    // A quick bound first: 3 palettes of 15 colours cannot hold 46 colours, however they are
    // grouped.
    if (image.color_count() > pals * capacity) {
        *reason = "The image has " + std::to_string(image.color_count()) + " colours, but " + std::to_string(num_pals) +
                  " palettes hold at most " + std::to_string(pals * capacity) + " besides transparency.";
        return std::nullopt;
    }
    // Distinct colour sets of the tiles, in order of first appearance.
    std::vector<ColorSet> sets;
    // UINT32_MAX marks tiles without colours; they end up with palette 0.
    std::vector<uint32_t> tile_set(image.tile_count(), UINT32_MAX);
    std::map<std::string, uint32_t> known;
    for (size_t t = 0; t < image.tile_count(); ++t) {
        const auto colors = image.tile_colors(t);
        if (colors.empty()) continue;
        // Tile t sits at tile column t % tiles_x and row t / tiles_x, and the message multiplies
        // both by TILE. Tile 6 of an image 4 tiles wide reports column 2 and row 1, each times
        // TILE.
        if (colors.size() > capacity) {
            *reason = "The tile at (" + std::to_string(t % size_t(image.tiles_x()) * TILE) + ", " +
                      std::to_string(t / size_t(image.tiles_x()) * TILE) + ") has " + std::to_string(colors.size()) +
                      " colours, but a palette holds at most " + std::to_string(capacity) + " besides transparency.";
            return std::nullopt;
        }
        ColorSet set;
        for (const ColorCount& c : colors) set.set(c.color);
        // The bit string serves as a map key, so tiles with equal colour sets share one set index,
        // numbered in order of first appearance.
        auto [it, added] = known.try_emplace(set.to_string(), static_cast<uint32_t>(sets.size()));
        if (added) sets.push_back(set);
        tile_set[t] = it->second;
    }

    std::vector<size_t> order(sets.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps first-appearance order among sets of equal size, so the first attempt is
    // deterministic.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sets[a].count() > sets[b].count(); });
    std::optional<Packing> packing = best_fit(sets, order, pals, capacity);
    if (!packing) packing = fill_one_by_one(sets, pals, capacity);
    // Shaken orders: roughly largest first, but with near sizes in random order.
    std::mt19937 rng(12345);
    // These attempts run only while nothing has fit yet.
    for (int attempt = 0; attempt < 200 && !packing; ++attempt) {
        std::vector<std::pair<double, size_t>> keyed;
        for (size_t s = 0; s < sets.size(); ++s) {
            // Noise in [0, 4) lets sets close in size swap places. Sizes 10 and 12 with noise 3.5
            // and 0.2 give keys 13.5 and 12.2, so the smaller set goes first.
            keyed.emplace_back(double(sets[s].count()) + std::uniform_real_distribution<double>(0, 4)(rng), s);
        }
        std::sort(keyed.begin(), keyed.end(), std::greater<>());
        for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
        packing = best_fit(sets, order, pals, capacity);
    }
    if (!packing) {
        *reason = "The colours of the image could not be arranged into " + std::to_string(num_pals) + " palettes of " +
                  std::to_string(capacity) +
                  " colours besides transparency, with all colours of each 8x8 tile in one palette.";
        return std::nullopt;
    }

    TilePalettes result;
    for (const ColorSet& set : packing->palettes) {
        std::vector<uint32_t> numbers;
        // Each palette's colour numbers are collected in ascending order before sorting.
        for (uint32_t c = 0; c < image.color_count(); ++c)
            if (set.test(c)) numbers.push_back(c);
        // Dark to light reads better in a palette editor than the order of first appearance.
        std::sort(numbers.begin(), numbers.end(), [&](uint32_t a, uint32_t b) {
            // The Oklab L coordinate orders colours by lightness; equal lightness falls back to
            // colour number, so the order stays fixed.
            const float la = image.lab(a).x, lb = image.lab(b).x;
            return la != lb ? la < lb : a < b;
        });
        Palette palette;
        for (uint32_t c : numbers) palette.add(image.color(c));
        result.palettes.push_back(std::move(palette));
    }
    result.tile_palette.resize(image.tile_count(), 0);
    for (size_t t = 0; t < image.tile_count(); ++t) {
        // Tiles with colours take the palette their colour set was placed in.
        if (tile_set[t] != UINT32_MAX) result.tile_palette[t] = packing->set_palette[tile_set[t]];
    }
    return result;
}

}  // namespace tessellar
