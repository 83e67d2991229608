/*
 * Drives a parser over damaged copies of a valid input and tallies how each attempt ends.
 * mutation_sweep first feeds every truncation across the hot region plus 64 spread lengths, then
 * feeds `mutations` copies edited with a generator seeded from `seed`. Each input passes through
 * run_one, which classifies the outcome into the shared SweepResult.
 */
#include "support/mutation_sweep.h"

#include <algorithm>
#include <exception>
#include <random>

#include "base/error.h"

namespace lxtest {

namespace {

// A normal return counts as accepted and a FormatError as rejected; any other exception adds a
// line naming the input, and `inputs` grows in every case.
void run_one(SweepResult& result, const std::function<void(std::vector<uint8_t>)>& parse, std::vector<uint8_t> input,
             const std::string& description) {
    ++result.inputs;
    try {
        parse(std::move(input));
        ++result.accepted;
    } catch (const lxbase::FormatError&) {
        ++result.rejected;
    } catch (const std::exception& e) {
        result.unexpected.push_back(description + ": " + e.what());
    } catch (...) {
        result.unexpected.push_back(description + ": non-standard exception");
    }
}

}  // namespace

SweepResult mutation_sweep(std::span<const uint8_t> valid, const std::function<void(std::vector<uint8_t>)>& parse,
                           size_t mutations, uint32_t seed, size_t hot_bytes) {
    SweepResult result;
    const size_t n = valid.size();
    // Truncations: every length in the first hot region, then a spread over the rest.
    std::vector<size_t> lengths;
    for (size_t len = 0; len < std::min(n, hot_bytes); ++len) lengths.push_back(len);
    // Spreads 64 lengths over the whole input: with n = 130, step 1 gives 2 and step 64 gives 128;
    // lengths already tried in the hot region are fed again.
    for (size_t step = 1; step <= 64 && n > 0; ++step) lengths.push_back(n * step / 65);
    for (size_t len : lengths) {
        if (len >= n) continue;
        run_one(result, parse, std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(len)),
                "truncated to " + std::to_string(len));
    }
    // An empty input has no byte to edit, and rng() % limit would divide by zero.
    if (n == 0) return result;
    std::mt19937 rng(seed);
    for (size_t i = 0; i < mutations; ++i) {
        std::vector<uint8_t> copy(valid.begin(), valid.end());
        size_t edits = 1 + rng() % 4;
        for (size_t e = 0; e < edits; ++e) {
            // About one edit in three may land anywhere; the others stay in the first hot_bytes
            // bytes.
            size_t limit = (rng() % 3 == 0) ? n : std::min(n, hot_bytes);
            size_t at = rng() % limit;
            switch (rng() % 4) {
                case 0: copy[at] = static_cast<uint8_t>(rng()); break;
                case 1: copy[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
                // Runs of up to four bytes, clamped so that they stop at the end of the copy.
                case 2: std::fill(copy.begin() + static_cast<std::ptrdiff_t>(at), copy.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 4)), 0xFF); break;
                default: std::fill(copy.begin() + static_cast<std::ptrdiff_t>(at), copy.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 4)), 0x00); break;
            }
        }
        // Index and seed in the description let a failing mutation be reproduced.
        run_one(result, parse, std::move(copy), "mutation " + std::to_string(i) + " (seed " + std::to_string(seed) + ")");
    }
    return result;
}

}  // namespace lxtest
