/*
 * Finds palettes for lossy conversion in two stages that share the per-tile error measure
 * tile_error. run first grows groups of opaque tiles by repeated two-way splits, each with its own
 * palette made by make_palette (median cut and k-means over the group's colours), always taking
 * the split with the largest error reduction. refine then alternates giving each tile the palette
 * that draws it with least error and refitting each palette to its tiles. Transparent-only tiles
 * are never assigned and stay on palette 0.
 */
#include "tessellar/palette_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "tessellar/color_quantizer.h"
#include "tessellar/parallel.h"

namespace tessellar {

namespace {

// Enough rounds for the refinements to settle on the images we see; both stop earlier once
// nothing moves.
constexpr int DEFAULT_COLOR_PASSES = 8;
constexpr int DEFAULT_TILE_PASSES = 12;
// Rounds of moving tiles between the two halves right after a split.
constexpr int SPLIT_ROUNDS = 3;

// The principal direction of weighted points: power iteration on their covariance.
Vec3 principal_axis(const std::vector<Vec3>& points, const std::vector<double>& weights) {
    // Weighted mean first, then the weighted covariance about it; only the nine covariance sums
    // and three mean sums are kept.
    double w = 0;
    std::array<double, 3> mean{};
    for (size_t i = 0; i < points.size(); ++i) {
        w += weights[i];
        mean[0] += weights[i] * points[i].x;
        mean[1] += weights[i] * points[i].y;
        mean[2] += weights[i] * points[i].z;
    }
    // Zero total weight gives a zero axis; every projection is then 0, which makes split fall back
    // to its error key.
    if (w <= 0) return {};
    for (double& m : mean) m /= w;
    std::array<double, 9> cov{};
    for (size_t i = 0; i < points.size(); ++i) {
        const double d[3] = {points[i].x - mean[0], points[i].y - mean[1], points[i].z - mean[2]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cov[size_t(r * 3 + c)] += weights[i] * d[r] * d[c];
    }
    // Start from the axis of largest variance, so the iteration cannot start orthogonal to the answer.
    std::array<double, 3> v{};
    v[cov[0] >= cov[4] && cov[0] >= cov[8] ? 0 : cov[4] >= cov[8] ? 1 : 2] = 1;
    // Each of the 32 steps multiplies by the covariance and renormalises, so v turns towards the
    // eigenvector of largest eigenvalue.
    for (int iter = 0; iter < 32; ++iter) {
        std::array<double, 3> next{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) next[size_t(r)] += cov[size_t(r * 3 + c)] * v[size_t(c)];
        const double norm = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        // A vanishing product means every point has the same mean colour; the zero axis again
        // sends split to its fallback.
        if (norm <= 1e-20) return {};
        for (int r = 0; r < 3; ++r) v[size_t(r)] = next[size_t(r)] / norm;
    }
    return {float(v[0]), float(v[1]), float(v[2])};
}

}  // namespace

// Pass counts of zero or below fall back to the defaults. The image is held by reference, so it
// must outlive the solver.
PaletteSolver::PaletteSolver(const TileImage& source, int palettes, int colors_each, int color_rounds, int tile_rounds)
    : image(source),
      num_pals(size_t(palettes)),
      opaque_per_pal(size_t(colors_each)),
      color_passes(color_rounds > 0 ? color_rounds : DEFAULT_COLOR_PASSES),
      tile_passes(tile_rounds > 0 ? tile_rounds : DEFAULT_TILE_PASSES) {}

// Merges the colour counts of all given tiles, reduces them to opaque_per_pal colours when there
// are more, and returns the palette in RGB.
Palette PaletteSolver::make_palette(const std::vector<uint32_t>& tiles, const Palette* start) const {
    std::vector<ColorCount> all;
    for (uint32_t t : tiles) {
        const auto colors = image.tile_colors(t);
        all.insert(all.end(), colors.begin(), colors.end());
    }
    // Sorting by colour number puts duplicates from different tiles next to each other, so the
    // loop below can add up their counts into one weighted point.
    std::sort(all.begin(), all.end(), [](const ColorCount& a, const ColorCount& b) { return a.color < b.color; });
    std::vector<uint32_t> numbers;
    std::vector<WeightedColor> points;
    for (size_t i = 0; i < all.size();) {
        const uint32_t color = all[i].color;
        uint32_t count = 0;
        for (; i < all.size() && all[i].color == color; ++i) count += all[i].count;
        numbers.push_back(color);
        points.push_back({image.lab(color), float(count)});
    }

    Palette palette;
    // This branch keeps the exact RGB colours with no Oklab round trip, so a tile set that fits
    // loses nothing.
    if (points.size() <= opaque_per_pal) {
        // Few enough colours to keep every one exactly.
        for (uint32_t c : numbers) palette.add(image.color(c));
        return palette;
    }
    // A previous palette is reused as k-means seed only when it has exactly opaque_per_pal
    // colours; deduplication below can leave it shorter, and median cut is used then.
    std::vector<Vec3> centres =
        start && start->size() == opaque_per_pal ? start->labs : median_cut(points, opaque_per_pal);
    refine_kmeans(points, centres, color_passes);

    const lximage::Rgba transparent = image.transparent_color();
    std::vector<uint32_t> seen;
    for (Vec3 centre : centres) {
        lximage::Rgba c = from_oklab(centre);
        // A drawn pixel must never look like the transparent colour, or it would turn into a hole
        // when the result is read back by colour.
        if (c == transparent) c.g = c.g < 255 ? uint8_t(c.g + 1) : uint8_t(c.g - 1);
        // Centres that round to the same RGB are kept once, so the palette can end up with fewer
        // than opaque_per_pal colours.
        if (std::find(seen.begin(), seen.end(), pack_rgb(c)) != seen.end()) continue;
        seen.push_back(pack_rgb(c));
        palette.add(c);
    }
    return palette;
}

// Sum over the tile's colours of the squared Oklab distance to the nearest palette colour, times
// the pixel count of that colour.
double PaletteSolver::tile_error(size_t tile, const Palette& palette) const {
    // An empty palette scores HUGE_VAL, so the strict comparisons in split and refine never choose
    // it.
    if (palette.size() == 0) return HUGE_VAL;
    double error = 0;
    for (const ColorCount& c : image.tile_colors(tile)) {
        const Vec3 lab = image.lab(c.color);
        error += double(palette.search.min_distance2(lab)) * c.count;
    }
    return error;
}

bool PaletteSolver::split(const Group& group, Group& a, Group& b) const {
    const size_t n = group.tiles.size();
    // One tile cannot be parted, and a group drawn without error has nothing to gain.
    if (n < 2 || group.error <= 0) return false;
    std::vector<Vec3> means(n);
    std::vector<double> weights(n);
    for (size_t i = 0; i < n; ++i) {
        double sx = 0, sy = 0, sz = 0, w = 0;
        for (const ColorCount& c : image.tile_colors(group.tiles[i])) {
            const Vec3 lab = image.lab(c.color);
            sx += double(lab.x) * c.count;
            sy += double(lab.y) * c.count;
            sz += double(lab.z) * c.count;
            w += c.count;
        }
        // Each tile becomes one point: its pixel-weighted mean colour, weighted by its opaque
        // pixel count. Groups only hold tiles with opaque pixels, so w is positive.
        means[i] = {float(sx / w), float(sy / w), float(sz / w)};
        weights[i] = w;
    }
    std::vector<double> key(n);
    const Vec3 axis = principal_axis(means, weights);
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (size_t i = 0; i < n; ++i) {
        key[i] = dot(means[i], axis);
        low = std::min(low, key[i]);
        high = std::max(high, key[i]);
    }
    // Written as a negation so that a NaN spread also takes the fallback.
    if (!(high - low > 1e-6)) {
        // Tiles alike on average: part the busy ones from the plain ones instead.
        for (size_t i = 0; i < n; ++i) key[i] = tile_error(group.tiles[i], group.palette) / weights[i];
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable sorting keeps equal keys in group order, so the split does not depend on the sort.
    std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return key[l] < key[r]; });
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<bool> upper(n, false);
    double running = 0;
    for (size_t r = 0; r < n; ++r) {
        const size_t i = order[r];
        // A tile goes to b once the weight before it reaches half the total. The first tile always
        // stays in a and the last always goes to b, so both halves are non-empty. Weights 10, 1, 1
        // (total 12): the first tile goes to a and running becomes 10, and 10 ≥ 6 puts both later
        // tiles in b.
        upper[i] = r > 0 && (running >= total / 2 || r == n - 1);
        running += weights[i];
    }

    auto partition = [&] {
        a.tiles.clear();
        b.tiles.clear();
        for (size_t i = 0; i < n; ++i) (upper[i] ? b : a).tiles.push_back(group.tiles[i]);
    };
    partition();
    a.palette = make_palette(a.tiles, nullptr);
    b.palette = make_palette(b.tiles, nullptr);
    // Each round moves every tile to the half that draws it with less error (ties go to a) and
    // then refits both palettes, seeded from the previous ones.
    for (int round = 0; round < SPLIT_ROUNDS; ++round) {
        std::vector<bool> next(n);
        bool changed = false;
        size_t in_b = 0;
        for (size_t i = 0; i < n; ++i) {
            next[i] = tile_error(group.tiles[i], b.palette) < tile_error(group.tiles[i], a.palette);
            changed |= next[i] != upper[i];
            in_b += next[i];
        }
        // Stops when nothing moves, or when one half would be empty, since an empty half has no
        // palette to fit.
        if (!changed || in_b == 0 || in_b == n) break;
        upper = next;
        partition();
        Palette pa = std::move(a.palette), pb = std::move(b.palette);
        a.palette = make_palette(a.tiles, &pa);
        b.palette = make_palette(b.tiles, &pb);
    }
    a.error = b.error = 0;
    for (uint32_t t : a.tiles) a.error += tile_error(t, a.palette);
    for (uint32_t t : b.tiles) b.error += tile_error(t, b.palette);
    // The halves are only worth keeping when together they draw the tiles strictly better than the
    // group's single palette.
    return a.error + b.error < group.error;
}

// Palettes beyond groups.size() start empty and win no tile until the filling step below hands
// them one.
void PaletteSolver::refine(std::vector<Group>& groups) const {
    std::vector<Palette> palettes(num_pals);
    std::vector<uint32_t> tiles;
    // Tiles outside every group keep UINT32_MAX; only the tiles listed in tiles are ever looked
    // up.
    std::vector<uint32_t> owner(image.tile_count(), UINT32_MAX);
    for (size_t g = 0; g < groups.size(); ++g) {
        palettes[g] = groups[g].palette;
        for (uint32_t t : groups[g].tiles) {
            tiles.push_back(t);
            owner[t] = uint32_t(g);
        }
    }
    std::sort(tiles.begin(), tiles.end());
    std::vector<double> error(image.tile_count(), 0);
    std::vector<std::vector<uint32_t>> fitted(num_pals);  // the tiles each palette was last made from
    for (size_t g = 0; g < groups.size(); ++g) {
        fitted[g] = groups[g].tiles;
        std::sort(fitted[g].begin(), fitted[g].end());
    }

    // Each call writes only owner[t] and error[t] for its own tile and only reads the palettes, as
    // parallel_for requires.
    auto assign = [&] {
        std::vector<uint32_t> previous = owner;
        parallel_for(
            tiles.size(),
            [&](size_t i) {
                const uint32_t t = tiles[i];
                uint32_t best = owner[t];
                double best_error = HUGE_VAL;
                for (uint32_t p = 0; p < num_pals; ++p) {
                    const double e = tile_error(t, palettes[p]);
                    // The strict comparison keeps the lowest-numbered palette on ties, so the
                    // result does not depend on thread timing.
                    if (e < best_error) {
                        best_error = e;
                        best = p;
                    }
                }
                owner[t] = best;
                error[t] = best_error;
            },
            64);
        return previous != owner;
    };

    for (int pass = 0; pass < tile_passes; ++pass) {
        bool changed = assign();
        // A palette nobody chose takes over the worst-served tile of a palette that can spare one.
        std::vector<size_t> users(num_pals, 0);
        for (uint32_t t : tiles) ++users[owner[t]];
        for (uint32_t p = 0; p < num_pals; ++p) {
            if (users[p] > 0) continue;
            uint32_t worst = UINT32_MAX;
            for (uint32_t t : tiles) {
                // Scanning tiles in sorted order with a strict comparison picks the lowest tile
                // number among equal errors. Only a palette with at least two tiles can give one
                // up, so no palette is emptied in turn.
                if (users[owner[t]] > 1 && error[t] > 0 && (worst == UINT32_MAX || error[t] > error[worst])) worst = t;
            }
            // With no tile left to take, the remaining unused palettes cannot be filled either.
            if (worst == UINT32_MAX) break;
            --users[owner[worst]];
            owner[worst] = p;
            users[p] = 1;
            palettes[p] = make_palette({worst}, nullptr);
            error[worst] = tile_error(worst, palettes[p]);
            changed = true;
        }
        // The first pass always refits once, even when no tile moved.
        if (!changed && pass > 0) break;
        std::vector<std::vector<uint32_t>> members(num_pals);
        for (uint32_t t : tiles) members[owner[t]].push_back(t);
        // Each call rebuilds only its own palette, reading members and fitted.
        parallel_for(num_pals, [&](size_t p) {
            // A palette whose tiles stayed the same is already fitted to them.
            if (!members[p].empty() && members[p] != fitted[p]) {
                const Palette start = palettes[p];
                palettes[p] = make_palette(members[p], &start);
            }
        });
        fitted = std::move(members);
    }
    // This final assignment matches owners to the palettes refitted last.
    assign();

    // The groups come back as exactly num_pals entries, one per palette; their error fields are
    // left at zero.
    groups.assign(num_pals, Group{});
    for (size_t p = 0; p < num_pals; ++p) groups[p].palette = std::move(palettes[p]);
    for (uint32_t t : tiles) groups[owner[t]].tiles.push_back(t);
}

// Tiles without opaque pixels stay on palette 0, and no palette is fitted to them.
TilePalettes PaletteSolver::run() {
    TilePalettes result;
    result.tile_palette.assign(image.tile_count(), 0);
    std::vector<uint32_t> opaque_tiles;
    for (size_t t = 0; t < image.tile_count(); ++t) {
        if (image.tile_opaque_pixels(t) > 0) opaque_tiles.push_back(uint32_t(t));
    }
    // With nothing opaque, the result still has num_pals palettes, all empty.
    if (opaque_tiles.empty()) {
        result.palettes.resize(num_pals);
        return result;
    }

    std::vector<Group> groups(1);
    groups[0].tiles = opaque_tiles;
    groups[0].palette = make_palette(opaque_tiles, nullptr);
    for (uint32_t t : opaque_tiles) groups[0].error += tile_error(t, groups[0].palette);
    // Every group is tried split once; the split that gains most is made, and its halves are tried
    // in turn. The busiest group is not always the one that profits most from a second palette.
    struct Trial {
        bool done = false, useful = false;
        Group a, b;
    };
    std::vector<Trial> trials(1);
    // Stops at num_pals groups or when no trial split reduces the error.
    while (groups.size() < num_pals) {
        std::vector<size_t> pending;
        for (size_t g = 0; g < groups.size(); ++g)
            if (!trials[g].done) pending.push_back(g);
        // Only groups that are new since the last round are tried; the results for other groups
        // stay valid because those groups have not changed.
        parallel_for(pending.size(), [&](size_t i) {
            Trial& trial = trials[pending[i]];
            trial.useful = split(groups[pending[i]], trial.a, trial.b);
            trial.done = true;
        });
        size_t best = SIZE_MAX;
        double best_gain = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!trials[g].useful) continue;
            const double gain = groups[g].error - trials[g].a.error - trials[g].b.error;
            // The strict comparison keeps the lowest group index on equal gains, and a gain of
            // zero is never taken.
            if (gain > best_gain) {
                best_gain = gain;
                best = g;
            }
        }
        if (best == SIZE_MAX) break;
        groups[best] = std::move(trials[best].a);
        groups.push_back(std::move(trials[best].b));
        // Both halves need a fresh trial: the reset slot for a, the appended one for b.
        trials[best] = Trial{};
        trials.emplace_back();
    }
    refine(groups);

    // Group p becomes palette p; refine left exactly num_pals groups, matching the palette slots
    // render_tiles fills.
    for (size_t p = 0; p < groups.size(); ++p) {
        for (uint32_t t : groups[p].tiles) result.tile_palette[t] = uint32_t(p);
        // Dark to light, as the lossless packer orders them; nearest searches do not care.
        std::vector<lximage::Rgba> colors = groups[p].palette.colors;
        std::stable_sort(colors.begin(), colors.end(),
                         [](lximage::Rgba a, lximage::Rgba b) { return to_oklab(a).x < to_oklab(b).x; });
        Palette sorted;
        for (lximage::Rgba c : colors) sorted.add(c);
        result.palettes.push_back(std::move(sorted));
    }
    return result;
}

}  // namespace tessellar
