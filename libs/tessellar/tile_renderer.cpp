#include "tessellar/tile_renderer.h"

#include <algorithm>
#include <array>

#include "tessellar/parallel.h"

namespace tessellar {

namespace {

constexpr int PALETTE_STRIDE = 16;
// How much the pattern's own noise counts against a blend: the eye averages neighbouring pixels,
// so a blend of two near colours beats the single nearest one, but one of far colours does not.
constexpr float BLEND_NOISE_WEIGHT = 0.2f;

size_t nearest(const Palette& palette, Vec3 lab) {
    return palette.search.nearest(lab);
}

// Thresholds 0..63 of the 8x8 Bayer matrix, built by the usual recursive doubling.
std::array<std::array<uint8_t, 8>, 8> bayer_matrix() {
    std::array<std::array<uint8_t, 8>, 8> m{};
    for (int size = 1; size < 8; size *= 2) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t v = uint8_t(m[size_t(y)][size_t(x)] * 4);
                m[size_t(y)][size_t(x)] = v;
                m[size_t(y)][size_t(x + size)] = uint8_t(v + 2);
                m[size_t(y + size)][size_t(x)] = uint8_t(v + 3);
                m[size_t(y + size)][size_t(x + size)] = uint8_t(v + 1);
            }
        }
    }
    return m;
}

// Ordered dithering between the nearest colour and the partner whose blend with it comes closest.
size_t ordered_pick(const Palette& palette, Vec3 lab, float threshold, float level) {
    const size_t first = nearest(palette, lab);
    const Vec3 base = palette.labs[first];
    size_t partner = first;
    float partner_t = 0;
    float best_score = distance2(lab, base);
    for (size_t j = 0; j < palette.size(); ++j) {
        if (j == first) continue;
        const Vec3 d = palette.labs[j] - base;
        const float len2 = dot(d, d);
        if (len2 <= 0) continue;
        const float t = std::clamp(dot(lab - base, d) / len2, 0.0f, 1.0f);
        const float score = distance2(lab, base + d * t) + BLEND_NOISE_WEIGHT * t * (1 - t) * len2;
        if (score < best_score) {
            best_score = score;
            partner = j;
            partner_t = t;
        }
    }
    return (threshold - 0.5f) * level + 0.5f < partner_t ? partner : first;
}

// Local variance of every padded pixel's 3x3 neighbourhood (opaque pixels only). Where the picture
// is busy, its own texture already hides banding, and dithering there would only add noise.
std::vector<float> busy_map(const TileImage& image) {
    const int pw = image.padded_width(), ph = image.tiles_y() * TILE;
    std::vector<float> map(size_t(pw) * size_t(ph), 0.0f);
    parallel_for(
        size_t(ph),
        [&](size_t row) {
            const int y = int(row);
            for (int x = 0; x < pw; ++x) {
                if (image.pixel(x, y) == TileImage::TRANSPARENT) continue;
                Vec3 sum;
                float square = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= pw || ny >= ph) continue;
                        const uint32_t c = image.pixel(nx, ny);
                        if (c == TileImage::TRANSPARENT) continue;
                        const Vec3 lab = image.lab(c);
                        sum += lab;
                        square += dot(lab, lab);
                        ++n;
                    }
                }
                const Vec3 mean = sum * (1.0f / float(n));
                map[row * size_t(pw) + size_t(x)] = std::max(0.0f, square / float(n) - dot(mean, mean));
            }
        },
        8);
    return map;
}

// How much of the dithering a pixel gets: all of it where its quantization error stands out from
// the local texture, little where the texture is as strong as the error. Texture whose spread
// reaches half the error already hides banding, hence the weight.
constexpr float TEXTURE_WEIGHT = 4.0f;
float dither_share(float error2, float busy) {
    const float texture = TEXTURE_WEIGHT * busy;
    return error2 + texture > 0 ? error2 / (error2 + texture) : 1.0f;
}

}  // namespace

lximage::Image render_tiles(const TileImage& image, const TilePalettes& result, int num_pals, DitheringMode mode,
                            float level) {
    const lximage::Rgba transparent = image.transparent_color();
    std::vector<lximage::Rgba> palette(size_t(num_pals) * PALETTE_STRIDE, lximage::Rgba{0, 0, 0, 255});
    for (size_t p = 0; p < size_t(num_pals); ++p) {
        palette[p * PALETTE_STRIDE] = transparent;
        if (p >= result.palettes.size()) continue;
        for (size_t j = 0; j < result.palettes[p].size(); ++j)
            palette[p * PALETTE_STRIDE + 1 + j] = result.palettes[p].colors[j];
    }
    lximage::Image out = lximage::Image::new_indexed(image.width(), image.height(), std::move(palette));
    const auto pixels = out.data();
    const int w = image.width(), h = image.height();

    auto put = [&](int x, int y, uint32_t p, size_t entry_plus_one) {
        if (x < w && y < h) pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(p * PALETTE_STRIDE + entry_plus_one);
    };

    const bool dithered = mode != DitheringMode::NONE && level > 0;
    const std::vector<float> busy = dithered ? busy_map(image) : std::vector<float>{};
    if (mode == DitheringMode::FLOYDSTEINBERG && level > 0) {
        // Error rows with a spare cell at each end, so neighbours never need bounds checks.
        const int pw = image.padded_width();
        const int ph = image.tiles_y() * TILE;
        std::vector<Vec3> current(size_t(pw) + 2), below(size_t(pw) + 2);
        for (int y = 0; y < ph; ++y) {
            const bool forward = y % 2 == 0;  // serpentine, so errors do not all drift one way
            for (int i = 0; i < pw; ++i) {
                const int x = forward ? i : pw - 1 - i;
                const size_t tile = size_t(y / TILE) * size_t(image.tiles_x()) + size_t(x / TILE);
                const uint32_t p = result.tile_palette[tile];
                const uint32_t color = image.pixel(x, y);
                Vec3& carried = current[size_t(x) + 1];
                if (color == TileImage::TRANSPARENT) {
                    carried = {};
                    put(x, y, p, 0);
                    continue;
                }
                const Palette& pal = result.palettes[p];
                if (pal.size() == 0) {  // cannot happen for a tile with opaque pixels; stay in bounds anyway
                    put(x, y, p, 0);
                    continue;
                }
                const Vec3 wanted = clamp_oklab(image.lab(color) + carried);
                carried = {};
                const size_t j = nearest(pal, wanted);
                put(x, y, p, j + 1);
                const float error2 = distance2(wanted, pal.labs[j]);
                const float share = dither_share(error2, busy[size_t(y) * size_t(pw) + size_t(x)]);
                const Vec3 err = (wanted - pal.labs[j]) * (level * share);
                const int dir = forward ? 1 : -1;
                current[size_t(x + dir) + 1] += err * (7.0f / 16);
                below[size_t(x - dir) + 1] += err * (3.0f / 16);
                below[size_t(x) + 1] += err * (5.0f / 16);
                below[size_t(x + dir) + 1] += err * (1.0f / 16);
            }
            std::swap(current, below);
            std::fill(below.begin(), below.end(), Vec3{});
        }
        return out;
    }

    const auto bayer = bayer_matrix();
    const bool ordered = mode == DitheringMode::ORDERED && level > 0;
    parallel_for(
        image.tile_count(),
        [&](size_t tile) {
            const uint32_t p = result.tile_palette[tile];
            const int x0 = int(tile % size_t(image.tiles_x())) * TILE;
            const int y0 = int(tile / size_t(image.tiles_x())) * TILE;
            for (int y = y0; y < y0 + TILE; ++y) {
                for (int x = x0; x < x0 + TILE; ++x) {
                    const uint32_t color = image.pixel(x, y);
                    if (color == TileImage::TRANSPARENT) {
                        put(x, y, p, 0);
                        continue;
                    }
                    const Palette& pal = result.palettes[p];
                    if (pal.size() == 0) {
                        put(x, y, p, 0);
                        continue;
                    }
                    const lximage::Rgba rgb = image.color(color);
                    const auto exact = std::find(pal.colors.begin(), pal.colors.end(), rgb);
                    size_t j;
                    if (exact != pal.colors.end()) {
                        j = size_t(exact - pal.colors.begin());
                    } else if (ordered) {
                        const float threshold = (bayer[size_t(y % 8)][size_t(x % 8)] + 0.5f) / 64;
                        const Vec3 lab = image.lab(color);
                        const float error2 = distance2(lab, pal.labs[nearest(pal, lab)]);
                        const float share =
                            dither_share(error2, busy[size_t(y) * size_t(image.padded_width()) + size_t(x)]);
                        j = ordered_pick(pal, lab, threshold, level * share);
                    } else {
                        j = nearest(pal, image.lab(color));
                    }
                    put(x, y, p, j + 1);
                }
            }
        },
        16);
    return out;
}

}  // namespace tessellar
