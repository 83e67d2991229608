// Time and quality of the tile quantizer on photograph-like images, next to an unconstrained
// quantizer (libimagequant, when built with it) as the bound on reachable quality: it may spend
// its 224 colours anywhere, while ours must give each 8x8 tile one palette of 15.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

#include "image/image.h"
#include "tessellar/tessellar.h"

#ifdef LANTERNOX_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

namespace {

using lximage::Image;
using lximage::Rgba;

// Handed to convert as the palette count; the bound below multiplies it by 16, giving 224 colours.
constexpr int NUM_PALETTES = 14;
// Passed to every Tessellar as its transparent colour.
const Rgba TRANSPARENT{0x12, 0xab, 0x56, 255};

// Sky, hills and a few objects: smooth gradients, sharp edges, and sensor-like noise.
Image photo_like(int w, int h) {
    // A fixed seed, with draws in a fixed pixel order, makes each size class the same image on
    // every run, so the PSNR figures can be compared between runs.
    std::mt19937 rng(20240601);
    std::normal_distribution<double> noise(0, 5);
    struct Disc {
        double x, y, r;
        double c[3];
    };
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Disc> discs;
    // Six discs with radii of 5% to 17% of the shorter side; at 256x192 that is about 9.6 to 32.6
    // pixels.
    for (int i = 0; i < 6; ++i) {
        discs.push_back({unit(rng) * w,
                         unit(rng) * h,
                         (0.05 + unit(rng) * 0.12) * std::min(w, h),
                         {unit(rng) * 255, unit(rng) * 255, unit(rng) * 255}});
    }
    Image img = Image::new_rgba(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            double c[3];
            // The horizon sits near 55% of the height and wobbles by at most 0.12 either way.
            const double horizon = 0.55 + 0.08 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
            if (v < horizon) {  // sky: blue to a warm haze near the horizon
                // t goes from 0 at the top to 1 at the horizon, so red rises 60 to 230 along a
                // curve, green 110 to 200, and blue falls 210 to 170.
                const double t = v / horizon;
                c[0] = 60 + 170 * t * t;
                c[1] = 110 + 90 * t;
                c[2] = 210 - 40 * t;
            } else {  // fields: greens with a slow texture
                const double t = (v - horizon) / (1 - horizon);
                const double texture = 0.5 + 0.5 * std::sin(u * 40 + std::sin(v * 30) * 3);
                c[0] = 40 + 60 * t + 30 * texture;
                c[1] = 120 - 40 * t + 40 * texture;
                c[2] = 30 + 20 * t;
            }
            // A later disc overwrites an earlier one where they overlap; shade is 1.0 at the
            // centre and 0.6 at the rim.
            for (const Disc& d : discs) {
                const double dist = std::hypot(x - d.x, y - d.y);
                if (dist < d.r) {
                    const double shade = 0.6 + 0.4 * (1 - dist / d.r);  // lit from the front
                    for (int k = 0; k < 3; ++k) c[k] = d.c[k] * shade;
                }
            }
            // Drawn after the discs, so the post covers them.
            if (x > w * 0.7 && x < w * 0.85 && y > h * 0.3 && y < h * 0.8) {  // a post with a sharp edge
                c[0] = 90 + 40 * u;
                c[1] = 60 + 10 * v;
                c[2] = 40;
            }
            Rgba px;
            uint8_t* channels[3] = {&px.r, &px.g, &px.b};
            // Noise is added per channel, then the value is rounded and clamped: 252.3 + 6.1
            // rounds to 258 and is stored as 255.
            for (int k = 0; k < 3; ++k) *channels[k] = uint8_t(std::clamp(std::lround(c[k] + noise(rng)), 0L, 255L));
            img.set_rgba(x, y, px);
        }
    }
    return img;
}

// Size class 0 is 256x192 and any other value is 512x512. Each image is made once and cached, and
// the returned reference stays valid because map nodes do not move on insertion.
const Image& input(int size_class) {
    static std::map<int, Image> cache;
    auto it = cache.find(size_class);
    if (it == cache.end()) {
        it = cache.emplace(size_class, size_class == 0 ? photo_like(256, 192) : photo_like(512, 512)).first;
    }
    return it->second;
}

// Both images are expanded to RGBA so indexed output compares too, and only the three colour
// channels count. Equal images give MSE 0 and are reported as 99 dB; an MSE of 65.025 gives
// 10·log10(1000) = 30 dB.
double psnr(const Image& original, const Image& result) {
    const Image a = original.to_rgba(), b = result.to_rgba();
    double sum = 0;
    const auto pa = a.data(), pb = b.data();
    size_t n = 0;
    for (size_t i = 0; i < pa.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) {
            const double d = double(pa[i + k]) - double(pb[i + k]);
            sum += d * d;
            ++n;
        }
    }
    const double mse = sum / double(n);
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void BM_Tessellar(benchmark::State& state) {
    const Image& img = input(int(state.range(0)));
    const auto mode = static_cast<tessellar::DitheringMode>(state.range(1));
    Image out;
    for (auto _ : state) {
        // The converter is constructed inside the loop, so its setup is part of the time.
        tessellar::Tessellar converter(img, TRANSPARENT);
        out = converter.convert(NUM_PALETTES, mode, 1.0, 0, 0);
        benchmark::DoNotOptimize(out);
    }
    // Scored on the last iteration's output.
    state.counters["PSNR_dB"] = psnr(img, out);
    state.SetLabel(std::to_string(img.width()) + "x" + std::to_string(img.height()) +
                   (mode == tessellar::DitheringMode::NONE      ? " none"
                    : mode == tessellar::DitheringMode::ORDERED ? " ordered"
                                                                : " floyd-steinberg"));
}
// 2 sizes × 3 dithering modes = 6 runs, timed by wall clock and by CPU time across all the
// process's threads.
BENCHMARK(BM_Tessellar)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

#ifdef LANTERNOX_HAVE_IMAGEQUANT
// The bound: 224 colours (14 palettes of 16) for the whole image, no tiles.
void BM_UnconstrainedBound(benchmark::State& state) {
    const Image& img = input(int(state.range(0)));
    // Any nonzero second argument means full dithering.
    const float dithering = state.range(1) ? 1.0f : 0.0f;
    // Made indexed once, so the remap writes into a buffer the size of the image, one byte per
    // pixel.
    Image out = Image::new_indexed(img.width(), img.height(), {});
    for (auto _ : state) {
        // Attributes, image and result are created and destroyed in every iteration, so the
        // library's setup is timed along with the quantizing.
        liq_attr* attr = liq_attr_create();
        liq_set_max_colors(attr, NUM_PALETTES * 16);
        // Gamma 0 lets libimagequant use its default.
        liq_image* source = liq_image_create_rgba(attr, img.data().data(), img.width(), img.height(), 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(source, attr, &result) != LIQ_OK) {
            state.SkipWithError("quantizing failed");
            break;
        }
        // Set on the result before remapping, the step this level applies to.
        liq_set_dithering_level(result, dithering);
        liq_write_remapped_image(result, source, out.data().data(), out.data().size());
        const liq_palette* palette = liq_get_palette(result);
        std::vector<Rgba> colors;
        // The palette is copied into the image so that psnr's to_rgba can turn indices back into
        // colours.
        for (unsigned i = 0; i < palette->count; ++i) {
            colors.push_back(
                {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b, palette->entries[i].a});
        }
        out.set_palette(std::move(colors));
        liq_result_destroy(result);
        liq_image_destroy(source);
        liq_attr_destroy(attr);
    }
    state.counters["PSNR_dB"] = psnr(img, out);
    state.SetLabel(std::to_string(img.width()) + "x" + std::to_string(img.height()) +
                   (dithering > 0 ? " dithered" : " not dithered"));
}
// 2 sizes × dithering off and on = 4 runs.
BENCHMARK(BM_UnconstrainedBound)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
