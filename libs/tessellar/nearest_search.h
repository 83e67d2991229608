#pragma once

#include <cstdint>
#include <span>

#include "tessellar/color.h"

namespace tessellar {

// Up to 16 points laid out by coordinate, so the distances to all of them are computed in one
// loop the compiler turns into vector code. Nearly all the quantizer's time goes into such
// searches. Unused slots lie far away from every colour.
struct NearestSearch {
    static constexpr size_t CAPACITY = 16;
    static constexpr float FAR = 1e4f;

    alignas(64) float x[CAPACITY], y[CAPACITY], z[CAPACITY];

    NearestSearch() { set({}); }
    void set(std::span<const Vec3> points) {
        for (size_t i = 0; i < CAPACITY; ++i) {
            const Vec3 p = i < points.size() ? points[i] : Vec3{FAR, FAR, FAR};
            x[i] = p.x;
            y[i] = p.y;
            z[i] = p.z;
        }
    }
    void distances(Vec3 v, float* out) const {
        for (size_t i = 0; i < CAPACITY; ++i) {
            const float dx = v.x - x[i], dy = v.y - y[i], dz = v.z - z[i];
            out[i] = dx * dx + dy * dy + dz * dz;
        }
    }
    // Index of the nearest point (the first of equals) and its squared distance.
    uint32_t nearest(Vec3 v, float* distance2_out = nullptr) const {
        alignas(64) float d[CAPACITY];
        distances(v, d);
        uint32_t best = 0;
        for (uint32_t i = 1; i < CAPACITY; ++i)
            if (d[i] < d[best]) best = i;
        if (distance2_out) *distance2_out = d[best];
        return best;
    }
    float min_distance2(Vec3 v) const {
        alignas(64) float d[CAPACITY];
        distances(v, d);
        for (size_t half = CAPACITY / 2; half > 0; half /= 2)
            for (size_t i = 0; i < half; ++i) d[i] = d[i + half] < d[i] ? d[i + half] : d[i];
        return d[0];
    }
};

}  // namespace tessellar
