#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/mutation_sweep.h"

namespace lxtest {

// Checks a file handler on the valid file `bytes`: it reads back the same bytes and an equal model,
// and every damaged copy (see mutation_sweep) ends in a FormatError or in a model that writes again;
// some of the damaged copies are refused.
template <typename H>
void expect_round_trip_and_sweep(const H& handler, const std::vector<uint8_t>& bytes) {
    auto model = handler.deserialize(bytes);
    EXPECT_EQ(handler.serialize(*model), bytes);
    EXPECT_EQ(*handler.deserialize(handler.serialize(*model)), *model);
    auto result = mutation_sweep(bytes, [&handler](std::vector<uint8_t> data) {
        auto parsed = handler.deserialize(data);
        handler.serialize(*parsed);
    }, 1500);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace lxtest
