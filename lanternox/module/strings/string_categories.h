#pragma once

#include <vector>

#include "lanternox_files/static_data/pmd2_string_block.h"

namespace lanternox::strings {

// The categories of the string list after "(All)": the blocks sorted by `begin` (blocks with the
// same `begin` in their given order), each preceded by a block of its own for the strings between
// the end of the block before and its `begin` when there are any, named like "(100 - 149)" (first
// and last index, counted from 0). A block that ends before the one before it moves the running
// end back. Strings after the last block get no category.
std::vector<lanternox_files::Pmd2StringBlock> string_categories(
    const std::vector<lanternox_files::Pmd2StringBlock>& blocks);

}  // namespace lanternox::strings
