#pragma once

namespace lanternox {

// How far a modified mark spreads from the entry it is put on.
enum class RecursionType {
    NONE,  // the entry alone
    UP,    // the entry and each ancestor up to the root
    DOWN,  // the entry and its whole subtree
};

}  // namespace lanternox
