#pragma once

#include <cstdint>

#include "image/image.h"

namespace tessellar {

// A colour in the Oklab space the quantizer measures in: L in 0..1, a and b roughly -0.4..0.4.
// Straight distances there track how different two colours look far better than sRGB distances,
// and the centre of a cluster is a colour that looks like its members' average.
struct Vec3 {
    float x = 0, y = 0, z = 0;

    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float distance2(Vec3 a, Vec3 b) {
    return dot(a - b, a - b);
}

Vec3 to_oklab(lximage::Rgba c);
// The nearest 8-bit sRGB colour (opaque) to an Oklab point, clamped into the sRGB gamut.
lximage::Rgba from_oklab(Vec3 lab);
// Keeps a point that error diffusion pushed around inside the range real colours occupy.
Vec3 clamp_oklab(Vec3 lab);

inline uint32_t pack_rgb(lximage::Rgba c) {
    return uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16;
}
inline lximage::Rgba unpack_rgb(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 255};
}

}  // namespace tessellar
