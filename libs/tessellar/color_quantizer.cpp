/*
 * Picks colour centres for weighted Oklab points in two stages. median_cut splits the point list
 * into boxes to get starting centres, and refine_kmeans then moves centres by repeated
 * nearest-centre assignment. Both weight every point by its weight field, so one colour standing
 * for many pixels pulls harder. The two share no state, and refine_kmeans accepts any starting
 * centres, including those median_cut returns.
 */
#include "tessellar/color_quantizer.h"

#include <algorithm>
#include <cstdint>

#include "tessellar/nearest_search.h"

namespace tessellar {

namespace {

// A half-open range [begin, end) of the working point array, together with the statistics that
// measure computed for it.
struct Box {
    size_t begin = 0, end = 0;
    double error = 0;  // weighted squared distance of the points to their mean
    int axis = 0;      // axis of the largest spread
    Vec3 mean;
};

float axis_value(Vec3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Box measure(std::span<const WeightedColor> points, size_t begin, size_t end) {
    Box box{begin, end, 0, 0, {}};
    double w = 0, sx = 0, sy = 0, sz = 0, qx = 0, qy = 0, qz = 0;
    for (size_t i = begin; i < end; ++i) {
        const WeightedColor& p = points[i];
        w += p.weight;
        sx += double(p.weight) * p.lab.x;
        sy += double(p.weight) * p.lab.y;
        sz += double(p.weight) * p.lab.z;
        qx += double(p.weight) * p.lab.x * p.lab.x;
        qy += double(p.weight) * p.lab.y * p.lab.y;
        qz += double(p.weight) * p.lab.z * p.lab.z;
    }
    // With no weight the box keeps error 0 and a zero mean, so it is never split and its centre is
    // the origin.
    if (w <= 0) return box;
    // Weighted variance per axis from one pass of sums: the sum of w·v² minus (sum of w·v)² / w.
    // Two points of weight 1 at x = 0 and x = 1 give 1 - 1/2 = 0.5, which equals their squared
    // distances 0.25 + 0.25 to the mean. The max with 0 below absorbs rounding that could make the
    // result slightly negative.
    const double vx = qx - sx * sx / w, vy = qy - sy * sy / w, vz = qz - sz * sz / w;
    box.error = std::max(0.0, vx + vy + vz);
    // Ties go to the earlier axis: x before y, and y before z.
    box.axis = vx >= vy && vx >= vz ? 0 : vy >= vz ? 1 : 2;
    box.mean = {float(sx / w), float(sy / w), float(sz / w)};
    return box;
}

}  // namespace

std::vector<Vec3> median_cut(std::span<const WeightedColor> input, size_t k) {
    // The input is copied because splitting sorts ranges of it in place.
    std::vector<WeightedColor> points(input.begin(), input.end());
    std::vector<Box> boxes;
    if (points.empty() || k == 0) return {};
    boxes.push_back(measure(points, 0, points.size()));
    while (boxes.size() < k) {
        size_t pick = SIZE_MAX;
        for (size_t b = 0; b < boxes.size(); ++b) {
            // Boxes with one point or no spread are skipped; if none is left, the loop stops early
            // with fewer than k centres.
            if (boxes[b].end - boxes[b].begin < 2 || boxes[b].error <= 0) continue;
            if (pick == SIZE_MAX || boxes[b].error > boxes[pick].error) pick = b;
        }
        if (pick == SIZE_MAX) break;
        const Box box = boxes[pick];
        const auto first = points.begin() + std::ptrdiff_t(box.begin);
        const auto last = points.begin() + std::ptrdiff_t(box.end);
        std::sort(first, last, [axis = box.axis](const WeightedColor& a, const WeightedColor& b) {
            return axis_value(a.lab, axis) < axis_value(b.lab, axis);
        });
        double total = 0;
        for (auto it = first; it != last; ++it) total += it->weight;
        double running = 0;
        // The cut is the first position where the running weight reaches half the total, but never
        // past end - 1, so both halves get at least one point. Weights 1, 1, 1, 1 cut after two
        // points; weights 10, 1, 1 cut after the first.
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            running += points[i].weight;
            cut = i + 1;
            if (running >= total / 2) break;
        }
        // The lower half replaces the split box and the upper half is appended, so the order of
        // centres follows the order of splits.
        boxes[pick] = measure(points, box.begin, cut);
        boxes.push_back(measure(points, cut, box.end));
    }
    std::vector<Vec3> centres;
    centres.reserve(boxes.size());
    for (const Box& b : boxes) centres.push_back(b.mean);
    return centres;
}

double refine_kmeans(std::span<const WeightedColor> points, std::vector<Vec3>& centres, int passes) {
    const size_t k = centres.size();
    if (k == 0 || points.empty()) return 0;
    // UINT32_MAX matches no centre, so every point counts as changed on the first pass.
    std::vector<uint32_t> owner(points.size(), UINT32_MAX);
    // Four sums per centre: weighted x, weighted y, weighted z and total weight.
    std::vector<double> sums(k * 4);
    double error = 0;
    // The vector search holds only 16 points. With more centres a plain loop is used, which
    // likewise keeps the first of equal distances.
    const bool fast = k <= NearestSearch::CAPACITY;
    NearestSearch search;
    for (int pass = 0;; ++pass) {
        bool changed = false;
        if (fast) search.set(centres);
        error = 0;
        size_t worst = 0;
        double worst_error = -1;
        std::fill(sums.begin(), sums.end(), 0.0);
        for (size_t i = 0; i < points.size(); ++i) {
            const WeightedColor& p = points[i];
            uint32_t best = 0;
            float best_d = 0;
            if (fast) {
                best = search.nearest(p.lab, &best_d);
            } else {
                best_d = distance2(p.lab, centres[0]);
                for (uint32_t c = 1; c < k; ++c) {
                    const float d = distance2(p.lab, centres[c]);
                    if (d < best_d) {
                        best_d = d;
                        best = c;
                    }
                }
            }
            if (owner[i] != best) {
                owner[i] = best;
                changed = true;
            }
            const double e = double(best_d) * p.weight;
            error += e;
            if (e > worst_error) {
                worst_error = e;
                worst = i;
            }
            double* s = &sums[best * 4];
            s[0] += double(p.weight) * p.lab.x;
            s[1] += double(p.weight) * p.lab.y;
            s[2] += double(p.weight) * p.lab.z;
            s[3] += p.weight;
        }
        // This test comes after assignment and before the update, so the returned error belongs to
        // the current centres. A passes value of 0 or less measures the given centres without
        // moving them.
        if (pass >= passes || (!changed && pass > 0)) break;
        for (size_t c = 0; c < k; ++c) {
            const double* s = &sums[c * 4];
            // A centre whose points all have zero weight also counts as empty.
            if (s[3] > 0) {
                centres[c] = {float(s[0] / s[3]), float(s[1] / s[3]), float(s[2] / s[3])};
            } else if (worst_error > 0) {
                // One reseed per pass: the next pass finds the next worst point.
                centres[c] = points[worst].lab;
                // Later empty centres in this pass then see a worst error of 0 and stay where they
                // are.
                worst_error = 0;
            }
        }
    }
    return error;
}

}  // namespace tessellar
