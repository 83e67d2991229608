#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lanternox_files {

// Spawn lists of a floor (monsters, traps, item categories, the items of one category) store their
// weights cumulatively on a scale of 10000: read in list order, an entry that stores 0 never
// spawns, any other covers the numbers from the previous non-zero value (0 for the first) up to
// its own. The editors show each entry's share as a relative weight instead.

inline constexpr int64_t SPAWN_WEIGHT_SCALE = 10000;

// Stored values to relative weights: each non-zero value minus the nearest earlier non-zero value
// (or itself for the first), all divided by the greatest common divisor of these differences.
// Stored lists that do not ascend give negative relative weights.
std::vector<int64_t> calculate_relative_weights(std::span<const int64_t> stored);

// Relative weights to stored values. With S the sum of the weights of the rows not marked in
// `guaranteed` (which may be empty: no row is), the running total grows by
// trunc(10000 * (w / S)) for each non-zero weight w, and each such row stores the total; a row of
// weight 0 stores 0. The last row that stored a total stores 10000 instead, unless the total is 0
// or already 10000. A guaranteed row stores `guaranteed_marker` and takes no share. When S is 0
// every row that is not guaranteed stores 0.
//
// The quotient is taken first, in double precision, as the game data was always encoded: 57 and
// 43 store 5699 and 10000. Sums are wider than 64 bits, so any 64-bit weights can be encoded; the
// caller checks that the stored values fit its field.
std::vector<int64_t> encode_spawn_weights(std::span<const int64_t> relative, std::span<const bool> guaranteed = {},
                                          int64_t guaranteed_marker = 0);

}  // namespace lanternox_files
