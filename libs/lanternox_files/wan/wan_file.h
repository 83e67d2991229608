#pragma once

#include <memory>

#include "lanternox_files/wan/wan.h"

namespace lanternox_files {

// A whole character sprite: every animation group of a monster look in one sprite, as the sheets
// show it, plus its shadow size. The game keeps it in three parts (dungeon, ground and attack
// sprites, see split_wan), none of which stores the shadow size; that lives in the monster data.
//
// Animation groups are addressed by animation index (the index animation names refer to); a group
// without animations is a gap.
class WanFile : public Wan {
public:
    // The shadow size of the monster data (0 small, 1 medium, 2 large).
    int sdwSize = 0;

    std::unique_ptr<Model> clone() const override { return std::make_unique<WanFile>(*this); }

    friend bool operator==(const WanFile& a, const WanFile& b) {
        return a.sdwSize == b.sdwSize && static_cast<const Wan&>(a) == static_cast<const Wan&>(b);
    }
};

}  // namespace lanternox_files
