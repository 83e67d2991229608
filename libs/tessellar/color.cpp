/*
 * Converts between 8-bit sRGB and Oklab. to_oklab decodes each channel through a cached
 * linear-light table, mixes the channels into three cone-like responses, takes cube roots and
 * mixes again. from_oklab runs the same steps backwards and re-encodes with encode_srgb;
 * clamp_oklab only bounds coordinates.
 */
#include "tessellar/color.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessellar {

namespace {

const std::array<float, 256>& linear_table() {
    // Built once on first use as a function-local static. Entries follow the sRGB decoding curve,
    // which is linear below the 0.04045 knee, so entry 0 is 0, entry 255 is 1 and entry 10 is
    // about 0.0392 / 12.92 ≈ 0.00304.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[static_cast<size_t>(i)] =
                static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

uint8_t encode_srgb(double linear) {
    // Clamping first keeps out-of-gamut results of the inverse matrix, such as a negative channel,
    // away from pow. An input of 1.0 encodes to 1.055 - 0.055 = 1, which is 255.
    linear = std::clamp(linear, 0.0, 1.0);
    const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

Vec3 to_oklab(lximage::Rgba c) {
    const auto& lin = linear_table();
    const double r = lin[c.r], g = lin[c.g], b = lin[c.b];
    // Linear RGB becomes the l, m, s responses here, and their cube roots feed the final mix into
    // L, a and b.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
            static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
            static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)};
}

lximage::Rgba from_oklab(Vec3 lab) {
    const double l_ = lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z;
    const double m_ = lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z;
    const double s_ = lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z;
    // Cubing undoes the cube root; the next matrix gives linear RGB that may fall outside 0..1
    // until encode_srgb clamps it.
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {encode_srgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            encode_srgb(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            encode_srgb(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s), 255};
}

Vec3 clamp_oklab(Vec3 lab) {
    // Each axis is clamped on its own, so a point outside the box moves to its nearest face: (1.2,
    // 0.5, 0) becomes (1, 0.4, 0).
    return {std::clamp(lab.x, 0.0f, 1.0f), std::clamp(lab.y, -0.4f, 0.4f), std::clamp(lab.z, -0.4f, 0.4f)};
}

}  // namespace tessellar
