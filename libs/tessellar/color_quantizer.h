#pragma once

#include <span>
#include <vector>

#include "tessellar/color.h"

namespace tessellar {

struct WeightedColor {
    Vec3 lab;
    float weight = 0;  // pixel count
};

// Up to k starting centres: boxes are split, the one holding the most squared error first, at the
// weighted median of their widest axis. Fewer than k distinct points give fewer centres.
std::vector<Vec3> median_cut(std::span<const WeightedColor> points, size_t k);

// Weighted k-means (Lloyd) from the given centres, at most `passes` rounds, stopping early once no
// point changes cluster. A centre left without points moves to the worst-served point, so the
// centres keep covering the colours. Returns the weighted squared error of the final centres.
double refine_kmeans(std::span<const WeightedColor> points, std::vector<Vec3>& centres, int passes);

}  // namespace tessellar
