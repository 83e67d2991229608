#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lxtest {

struct SweepResult {
    size_t inputs = 0;         // inputs tried
    size_t rejected = 0;       // ended in lxbase::FormatError
    size_t accepted = 0;       // parsed into a valid result
    std::vector<std::string> unexpected;  // anything else that escaped, with the input's description
};

// Feeds `parse` with every truncation of `valid` at a spread of lengths and with `mutations`
// copies in which a few bytes were changed (random bytes, bit flips, 0x00/0xFF runs, and edits
// aimed at the first `hot_bytes` bytes, where headers and counts live). Deterministic for a seed.
// `parse` must either return (valid input) or throw lxbase::FormatError; any other exception is
// collected in `unexpected`.
SweepResult mutation_sweep(std::span<const uint8_t> valid, const std::function<void(std::vector<uint8_t>)>& parse,
                           size_t mutations = 2000, uint32_t seed = 1, size_t hot_bytes = 512);

}  // namespace lxtest
