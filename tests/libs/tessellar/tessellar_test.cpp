/*
 * Tests the Tessellar converter, which turns an image into an indexed one in which every 8x8 tile
 * draws on a single 16-entry palette whose entry 0 is the transparent colour. fitting_image builds
 * images that fit a known number of palettes, and photo builds noisy images that cannot fit.
 * expect_tiled checks the shape every result must have, and expect_colours_kept checks exact
 * colours. mse and variance measure how close lossy results come. simple_convert must keep every
 * colour or throw DoesNotFitError, while convert reduces colours, taking a palette count,
 * dithering mode, level, colour passes and tile passes.
 */
#include "tessellar/tessellar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using lximage::Image;
using lximage::Rgba;
using tessellar::DitheringMode;
using tessellar::Tessellar;

const Rgba TRANSPARENT{0x12, 0xab, 0x56, 255};

// Pixels with alpha below 128 count as transparent, and so does the key colour at any alpha. For
// example, alpha 100 counts as transparent, while a non-key pixel at alpha 200 does not.
bool is_transparent(Rgba c) {
    return c.a < 128 || (c.r == TRANSPARENT.r && c.g == TRANSPARENT.g && c.b == TRANSPARENT.b);
}

// An image that fits `num_pals` palettes by construction: hidden palettes of 15 random colours,
// every tile drawing 3..15 of the colours of one of them, with scattered transparent pixels
// (the transparent colour, alpha 0 and alpha 100).
Image fitting_image(int w, int h, int num_pals, uint32_t seed, int min_colors = 3, int max_colors = 15) {
    std::mt19937 rng(seed);
    std::vector<std::vector<Rgba>> hidden(static_cast<size_t>(num_pals));
    // The key colour is marked as used from the start, packed as r | g<<8 | b<<16 to match the
    // unpacking below, so no hidden palette can contain it.
    std::set<uint32_t> used{uint32_t(TRANSPARENT.r) | uint32_t(TRANSPARENT.g) << 8 | uint32_t(TRANSPARENT.b) << 16};
    for (auto& palette : hidden) {
        while (palette.size() < 15) {
            const uint32_t v = rng() & 0xFFFFFF;
            if (!used.insert(v).second) continue;  // palettes share no colour, so each must be used whole
            palette.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255});
        }
    }
    Image img = Image::new_rgba(w, h);
    // Rounding up gives partial edge tiles their own palette: a height of 43 gives 6 tile rows,
    // the last one 3 pixels high.
    for (int ty = 0; ty < (h + 7) / 8; ++ty) {
        for (int tx = 0; tx < (w + 7) / 8; ++tx) {
            const auto& palette = hidden[rng() % hidden.size()];
            std::vector<Rgba> subset = palette;
            std::shuffle(subset.begin(), subset.end(), rng);
            // This keeps between min_colors and max_colors colours. With 3 and 15 that is 3 plus
            // rng() % 13.
            subset.resize(size_t(min_colors) + rng() % size_t(max_colors - min_colors + 1));
            for (int y = ty * 8; y < std::min(h, ty * 8 + 8); ++y) {
                for (int x = tx * 8; x < std::min(w, tx * 8 + 8); ++x) {
                    // Values 0, 1 and 2 each come up once in 40, so about 7.5% of pixels become
                    // the key colour, alpha 0 or alpha 100, all of which is_transparent treats as
                    // transparent.
                    const uint32_t r = rng() % 40;
                    Rgba c = subset[rng() % subset.size()];
                    if (r == 0) c = TRANSPARENT;
                    if (r == 1) c.a = 0;
                    if (r == 2) c.a = 100;
                    img.set_rgba(x, y, c);
                }
            }
        }
    }
    return img;
}

// Gradients, noise and a transparent hole: far more colours than any palettes hold.
Image photo(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 4);
    Image img = Image::new_rgba(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            // The noise has a standard deviation of 4. Rounding and clamping keep each channel in
            // 0..255 even at the gradient ends.
            auto channel = [&](double value) { return uint8_t(std::clamp(std::lround(value + noise(rng)), 0L, 255L)); };
            Rgba c{channel(40 + 180 * u), channel(200 - 150 * v), channel(90 + 100 * std::sin(u * 7 + v * 5)), 255};
            // This is a disc of radius 0.2 times the shorter side, centred at 30% across and 60%
            // down.
            if (std::hypot(x - w * 0.3, y - h * 0.6) < std::min(w, h) * 0.2) c = TRANSPARENT;
            if (x == y) c.a = 0;
            img.set_rgba(x, y, c);
        }
    }
    return img;
}

// The shape every result must have, whatever the conversion: input size, num_pals * 16 palette
// entries with the transparent colour at each 16p, one palette per 8x8 tile, and index 16p for
// exactly the transparent pixels.
void expect_tiled(const Image& input, const Image& out, int num_pals) {
    ASSERT_TRUE(out.is_indexed());
    ASSERT_EQ(out.width(), input.width());
    ASSERT_EQ(out.height(), input.height());
    ASSERT_EQ(out.palette().size(), size_t(num_pals) * 16);
    for (int p = 0; p < num_pals; ++p) EXPECT_EQ(out.palette()[size_t(p) * 16], TRANSPARENT) << "palette " << p;
    for (int ty = 0; ty * 8 < out.height(); ++ty) {
        for (int tx = 0; tx * 8 < out.width(); ++tx) {
            // The tile's palette is read from its top-left pixel, and every other pixel must match
            // it.
            const int palette = out.get_index(tx * 8, ty * 8) / 16;
            for (int y = ty * 8; y < std::min(out.height(), ty * 8 + 8); ++y) {
                for (int x = tx * 8; x < std::min(out.width(), tx * 8 + 8); ++x) {
                    const uint8_t index = out.get_index(x, y);
                    ASSERT_EQ(index / 16, palette)
                        << "tile (" << tx << ", " << ty << ") mixes palettes at " << x << "," << y;
                    // This check runs both ways: transparent pixels must use slot 0 of their
                    // palette, and opaque pixels must never use it.
                    ASSERT_EQ(index % 16 == 0, is_transparent(input.get_rgba(x, y))) << "pixel " << x << "," << y;
                }
            }
        }
    }
}

// Squared error per channel, averaged over the opaque pixels only. n counts channels, and an image
// with no opaque pixels scores 0 rather than dividing by zero.
double mse(const Image& input, const Image& out) {
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x) {
            const Rgba a = input.get_rgba(x, y);
            if (is_transparent(a)) continue;
            const Rgba b = out.get_rgba(x, y);
            sum += (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
            n += 3;
        }
    }
    return n ? sum / double(n) : 0;
}

// Mean squared error of the best single colour: what a conversion must beat by far.
double variance(const Image& input) {
    double sum[3] = {}, square = 0;
    size_t n = 0;
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x) {
            const Rgba c = input.get_rgba(x, y);
            if (is_transparent(c)) continue;
            const double v[3] = {double(c.r), double(c.g), double(c.b)};
            for (int k = 0; k < 3; ++k) {
                sum[k] += v[k];
                square += v[k] * v[k];
            }
            ++n;
        }
    }
    // For each channel, the sum of squares minus sum²/n is the squared distance to that channel's
    // mean. Dividing by 3n gives the error of filling every opaque pixel with the mean colour.
    double var = square;
    for (double s : sum) var -= s * s / double(n);
    return var / (3.0 * double(n));
}

void expect_colours_kept(const Image& input, const Image& out) {
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x) {
            const Rgba c = input.get_rgba(x, y);
            if (is_transparent(c)) continue;
            // The whole Rgba must match, alpha included, not just the nearest palette colour.
            ASSERT_EQ(out.get_rgba(x, y), c) << "pixel " << x << "," << y;
        }
    }
}

TEST(Tessellar, SimpleConvertKeepsEveryColour) {
    // Small colour sets from many hidden palettes are the hard case: a greedy packer easily puts
    // sets of different hidden palettes together early and runs out of palettes later.
    struct Case {
        int w, h, hidden_palettes, num_pals, min_colors, max_colors;
    };
    const Case cases[] = {
        {8, 8, 1, 1, 3, 15},   {61, 43, 3, 3, 3, 15},    {61, 43, 3, 16, 3, 15}, {128, 96, 16, 16, 3, 15},
        {3, 130, 2, 4, 3, 15}, {128, 128, 16, 16, 2, 6}, {96, 96, 16, 16, 4, 9}, {160, 160, 12, 12, 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " into " + std::to_string(c.num_pals));
        const Image input =
            fitting_image(c.w, c.h, c.hidden_palettes, uint32_t(c.w * 31 + c.num_pals), c.min_colors, c.max_colors);
        // The second argument is the number of entries per palette, slot 0 included.
        const Image out = Tessellar(input, TRANSPARENT).simple_convert(c.num_pals, 16);
        expect_tiled(input, out, c.num_pals);
        expect_colours_kept(input, out);
    }
}

TEST(Tessellar, SimpleConvertWithShortPalettes) {
    // Two hidden palettes of 3 colours: every tile uses at most 3 of the 4 entries per palette.
    Image input = Image::new_rgba(32, 16);
    const Rgba colors[2][3] = {{{255, 0, 0, 255}, {200, 0, 0, 255}, {150, 0, 0, 255}},
                               {{0, 0, 255, 255}, {0, 0, 200, 255}, {0, 0, 150, 255}}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) input.set_rgba(x, y, colors[(x / 8 + y / 8) % 2][(x + y) % 3]);
    // Four entries per palette leave slot 0 for transparency and three for colours.
    const Image out = Tessellar(input, TRANSPARENT).simple_convert(2, 4);
    expect_tiled(input, out, 2);
    expect_colours_kept(input, out);
    for (uint8_t index : out.data()) EXPECT_LT(index % 16, 4);
    // One palette with three colour slots cannot hold the six colours of both hidden palettes.
    EXPECT_THROW(Tessellar(input, TRANSPARENT).simple_convert(1, 4), tessellar::DoesNotFitError);
}

TEST(Tessellar, SimpleConvertRefusesImagesThatDoNotFit) {
    // Fills a transparent tile and paints its first `count` pixels, row by row, with distinct red
    // values first, first+1, and so on. This makes colour sets disjoint across tiles whose ranges
    // do not overlap.
    auto tile_of = [](std::vector<Image>& tiles, int first, int count) {
        Image tile = Image::new_rgba(8, 8, TRANSPARENT);
        for (int i = 0; i < count; ++i) tile.set_rgba(i % 8, i / 8, {uint8_t(first + i), 7, 7, 255});
        tiles.push_back(tile);
    };
    struct Case {
        const char* name;
        std::vector<Image> tiles;  // laid out left to right
        int num_pals;
    };
    std::vector<Case> cases;
    {
        Case c{"too many colours in total", {}, 2};
        // Four tiles of 8 colours give 32, more than the 2 × 15 usable slots.
        for (int t = 0; t < 4; ++t) tile_of(c.tiles, t * 8, 8);  // 32 colours for 2 x 15
        cases.push_back(std::move(c));
    }
    {
        Case c{"one tile with 16 colours", {}, 16};
        // Sixteen colours exceed the 15 slots a palette has beside the transparent one.
        tile_of(c.tiles, 0, 16);
        cases.push_back(std::move(c));
    }
    {
        // 30 colours for 2 x 15, but no two of the three tiles share a palette.
        Case c{"few enough colours, but no arrangement", {}, 2};
        // Any two of these tiles together need 20 slots, more than one palette's 15, so the three
        // tiles would need three palettes.
        for (int t = 0; t < 3; ++t) tile_of(c.tiles, t * 10, 10);
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image input = Image::new_rgba(int(c.tiles.size()) * 8, 8);
        for (size_t t = 0; t < c.tiles.size(); ++t) input.paste(c.tiles[t], int(t) * 8, 0);
        try {
            Tessellar(input, TRANSPARENT).simple_convert(c.num_pals, 16);
            ADD_FAILURE() << "no error";
        } catch (const tessellar::DoesNotFitError& e) {
            // The message must carry some explanation, not just an empty or token string.
            EXPECT_GT(std::string(e.what()).size(), 10u);
        }
        // Reducing colours always works.
        expect_tiled(input, Tessellar(input, TRANSPARENT).convert(c.num_pals), c.num_pals);
    }
}

TEST(Tessellar, ConvertHonoursTheTileConstraintInEveryMode) {
    const Image input = photo(61, 43, 7);
    struct Case {
        DitheringMode mode;
        double level;
        int num_pals;
    };
    const Case cases[] = {
        {DitheringMode::NONE, 1.0, 1},           {DitheringMode::NONE, 1.0, 5},
        {DitheringMode::ORDERED, 1.0, 5},        {DitheringMode::ORDERED, 0.4, 16},
        {DitheringMode::FLOYDSTEINBERG, 1.0, 5}, {DitheringMode::FLOYDSTEINBERG, 0.4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + " level " + std::to_string(c.level) + " palettes " +
                     std::to_string(c.num_pals));
        // The last two arguments are the colour and tile pass counts.
        const Image out = Tessellar(input, TRANSPARENT).convert(c.num_pals, c.mode, c.level, 0, 0);
        expect_tiled(input, out, c.num_pals);
        // Loose, but a wrong palette or tile choice lands near or above the variance.
        EXPECT_LT(mse(input, out), variance(input) / 6);
    }
}

TEST(Tessellar, MorePalettesAndPassesGiveCloserResults) {
    const Image input = photo(64, 48, 3);
    const Tessellar converter(input, TRANSPARENT);
    // Palette counts of 1, 4 and 16 must give strictly falling error.
    const double one = mse(input, converter.convert(1, DitheringMode::NONE, 0, 0, 0));
    const double four = mse(input, converter.convert(4, DitheringMode::NONE, 0, 0, 0));
    const double sixteen = mse(input, converter.convert(16, DitheringMode::NONE, 0, 0, 0));
    EXPECT_LT(four, one);
    EXPECT_LT(sixteen, four);
    const double rough = mse(input, converter.convert(4, DitheringMode::NONE, 0, 1, 1));
    // A run with 0, 0 passes must be no more than 2% worse than one with a single colour pass and
    // a single tile pass.
    EXPECT_LE(four, rough * 1.02);
}

TEST(Tessellar, ConvertKeepsImagesThatAlreadyFit) {
    const Image input = fitting_image(40, 40, 6, 99);
    for (DitheringMode mode : {DitheringMode::NONE, DitheringMode::ORDERED, DitheringMode::FLOYDSTEINBERG}) {
        // Even with dithering on, an image that already fits must come back with every opaque
        // colour exact.
        const Image out = Tessellar(input, TRANSPARENT).convert(6, mode, 1.0, 0, 0);
        expect_tiled(input, out, 6);
        expect_colours_kept(input, out);
    }
}

TEST(Tessellar, DitheringKeepsAveragesOfSmoothGradients) {
    // 256 shades of grey-blue for one palette of 15: without dithering, bands; with it, the
    // average over each tile stays close to the input's.
    Image input = Image::new_rgba(256, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x)
            input.set_rgba(x, y, {uint8_t(x), uint8_t(x), uint8_t(std::min(255, x + 30)), 255});
    const Tessellar converter(input, TRANSPARENT);
    // Only the red channel is compared. Each of the 64 tiles adds the absolute difference of its
    // red sums divided by its 64 pixels, and the total is averaged over the tiles.
    auto tile_average_error = [&](const Image& out) {
        double total = 0;
        for (int ty = 0; ty < 2; ++ty) {
            for (int tx = 0; tx < 32; ++tx) {
                double a = 0, b = 0;
                for (int y = ty * 8; y < ty * 8 + 8; ++y) {
                    for (int x = tx * 8; x < tx * 8 + 8; ++x) {
                        a += input.get_rgba(x, y).r;
                        b += out.get_rgba(x, y).r;
                    }
                }
                total += std::abs(a - b) / 64;
            }
        }
        return total / 64;
    };
    const Image plain = converter.convert(1, DitheringMode::NONE, 1.0, 0, 0);
    const double banded = tile_average_error(plain);
    struct Case {
        DitheringMode mode;
        double level;
        bool dithers;
    };
    // Levels of zero, negative and NaN must give exactly the undithered output, while a level of
    // 7, above 1, still dithers.
    const Case cases[] = {
        {DitheringMode::ORDERED, 1.0, true},        {DitheringMode::FLOYDSTEINBERG, 1.0, true},
        {DitheringMode::ORDERED, 0.0, false},       {DitheringMode::FLOYDSTEINBERG, 0.0, false},
        {DitheringMode::FLOYDSTEINBERG, -3, false}, {DitheringMode::ORDERED, NAN, false},
        {DitheringMode::ORDERED, 7.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + " level " + std::to_string(c.level));
        const Image out = converter.convert(1, c.mode, c.level, 0, 0);
        expect_tiled(input, out, 1);
        if (c.dithers) {
            // Dithering must bring the per-tile error below 60% of the banded result.
            EXPECT_LT(tile_average_error(out), banded * 0.6);
        } else {
            EXPECT_EQ(out, plain);  // level 0 (or out of range below) is no dithering
        }
    }
}

TEST(Tessellar, ResultsAreDeterministic) {
    const Image input = photo(72, 40, 11);
    for (DitheringMode mode : {DitheringMode::NONE, DitheringMode::ORDERED, DitheringMode::FLOYDSTEINBERG}) {
        const Image first = Tessellar(input, TRANSPARENT).convert(6, mode, 0.8, 0, 0);
        // A fresh converter with the same input and arguments must give an identical image in
        // every mode.
        EXPECT_EQ(Tessellar(input, TRANSPARENT).convert(6, mode, 0.8, 0, 0), first);
    }
}

TEST(Tessellar, EdgeImages) {
    struct Case {
        const char* name;
        Image input;
    };
    const Case cases[] = {
        {"empty", Image::new_rgba(0, 0)},
        {"all transparent colour", Image::new_rgba(20, 9, TRANSPARENT)},
        {"all alpha 0", Image::new_rgba(9, 20, {1, 2, 3, 0})},
        {"one pixel", Image::new_rgba(1, 1, {10, 20, 30, 255})},
        {"indexed input", Image::new_indexed(16, 8, {{1, 1, 1, 255}, TRANSPARENT}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tessellar converter(c.input, TRANSPARENT);
        for (const Image& out :
             {converter.simple_convert(3, 16), converter.convert(3, DitheringMode::FLOYDSTEINBERG)}) {
            // The input is turned into RGBA because the helpers read pixels with get_rgba.
            expect_tiled(c.input.to_rgba(), out, 3);
            expect_colours_kept(c.input.to_rgba(), out);
        }
    }
}

TEST(Tessellar, BadArgumentsAreConversionErrors) {
    const Tessellar converter(photo(16, 16, 1), TRANSPARENT);
    // DoesNotFitError is caught first and counted as a failure, so bad arguments must raise a
    // different ConversionError. Any other exception type escapes and fails the test.
    auto expect_conversion_error = [](auto&& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << ": no error";
        } catch (const tessellar::DoesNotFitError&) {
            ADD_FAILURE() << what << ": reported as not fitting";
        } catch (const tessellar::ConversionError&) {
        }
    };
    // Together with the next lines, this shows the accepted ranges: 1 to 16 palettes, non-negative
    // pass counts, and 2 to 16 entries per palette.
    expect_conversion_error([&] { converter.convert(0); }, "0 palettes");
    expect_conversion_error([&] { converter.convert(17); }, "17 palettes");
    expect_conversion_error([&] { converter.convert(4, DitheringMode::NONE, 1, -1, 0); }, "negative colour passes");
    expect_conversion_error([&] { converter.convert(4, DitheringMode::NONE, 1, 0, -1); }, "negative tile passes");
    expect_conversion_error([&] { converter.simple_convert(-1, 16); }, "negative palettes");
    expect_conversion_error([&] { converter.simple_convert(4, 1); }, "1 colour per palette");
    expect_conversion_error([&] { converter.simple_convert(4, 17); }, "17 colours per palette");
}

}  // namespace
