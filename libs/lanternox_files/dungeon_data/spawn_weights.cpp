/*
 * Translates spawn weights in both directions, between the cumulative values stored on a 10000
 * scale and the relative weights the editors show. Decoding takes differences between non-zero
 * entries and reduces them by their gcd. Encoding sums the non-guaranteed weights in 128-bit
 * integers and adds truncated shares one row at a time. It then forces the last share-taking row
 * to 10000.
 */
#include "lanternox_files/dungeon_data/spawn_weights.h"

#include <cmath>
#include <numeric>
#include <optional>

namespace lanternox_files {

namespace {

// __int128 is a GCC/Clang extension; __extension__ keeps pedantic builds from warning about it.
__extension__ using WideSum = __int128;

// A guaranteed span shorter than the weights leaves the rows past its end unguaranteed.
bool is_guaranteed(std::span<const bool> guaranteed, size_t i) {
    return i < guaranteed.size() && guaranteed[i];
}

// trunc(10000 * (w / S)), kept within a range where the conversion back to an integer is defined
// (only weights of mixed signs get near its ends).
int64_t share_of(int64_t weight, WideSum sum) {
    const double share = std::trunc(static_cast<double>(SPAWN_WEIGHT_SCALE) *
                                    (static_cast<double>(weight) / static_cast<double>(sum)));
    // 4e18 lies inside the int64_t range, so the clamped double always converts to a defined
    // value.
    constexpr double LIMIT = 4e18;
    if (share > LIMIT) return static_cast<int64_t>(LIMIT);
    if (share < -LIMIT) return static_cast<int64_t>(-LIMIT);
    return static_cast<int64_t>(share);
}

}  // namespace

std::vector<int64_t> calculate_relative_weights(std::span<const int64_t> stored) {
    std::vector<int64_t> differences(stored.size(), 0);
    int64_t previous = 0;
    int64_t divisor = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        // A stored 0 keeps difference 0 and does not move `previous`. For example, 0, 2500, 0,
        // 10000 gives differences 0, 2500, 0, 7500, gcd 2500, and weights 0, 1, 0, 3.
        if (stored[i] == 0) continue;
        differences[i] = stored[i] - previous;
        previous = stored[i];
        if (differences[i] != 0) divisor = std::gcd(divisor, differences[i]);
    }
    // If every entry is 0 the gcd stays 0, and this avoids dividing by zero.
    if (divisor == 0) divisor = 1;
    for (auto& difference : differences) difference /= divisor;
    return differences;
}

std::vector<int64_t> encode_spawn_weights(std::span<const int64_t> relative, std::span<const bool> guaranteed,
                                          int64_t guaranteed_marker) {
    std::vector<int64_t> stored(relative.size(), 0);
    WideSum sum = 0;
    for (size_t i = 0; i < relative.size(); ++i) {
        if (!is_guaranteed(guaranteed, i)) sum += relative[i];
    }
    WideSum total = 0;
    std::optional<size_t> last_set;
    for (size_t i = 0; i < relative.size(); ++i) {
        if (is_guaranteed(guaranteed, i)) {
            stored[i] = guaranteed_marker;
            continue;
        }
        if (relative[i] == 0 || sum == 0) continue;
        total += share_of(relative[i], sum);
        stored[i] = static_cast<int64_t>(total);
        last_set = i;
    }
    // Truncation loses remainders. Weights 1, 1, 1 take 3333 each, for totals 3333, 6666, 9999, so
    // the last row is set to 10000. If every share truncates to 0, the rows are left at 0.
    if (last_set && total != 0 && total != SPAWN_WEIGHT_SCALE) stored[*last_set] = SPAWN_WEIGHT_SCALE;
    return stored;
}

}  // namespace lanternox_files
