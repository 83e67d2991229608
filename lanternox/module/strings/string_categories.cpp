/*
 * Turns the static string blocks into the strings page's category list, sorting them by start and
 * filling each gap before a block with a generated range category.
 */
#include "lanternox/module/strings/string_categories.h"

#include <algorithm>
#include <string>

namespace lanternox::strings {

using lanternox_files::Pmd2StringBlock;

std::vector<Pmd2StringBlock> string_categories(const std::vector<Pmd2StringBlock>& blocks) {
    std::vector<Pmd2StringBlock> sorted = blocks;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Pmd2StringBlock& a, const Pmd2StringBlock& b) { return a.begin < b.begin; });
    std::vector<Pmd2StringBlock> out;
    // Reserves twice the count because each block adds at most one gap category ahead of itself.
    out.reserve(sorted.size() * 2);
    uint32_t running = 0;
    for (const Pmd2StringBlock& block : sorted) {
        if (block.begin > running) {
            // For example, a running end of 100 and a block starting at 150 give "(100 - 149)",
            // which covers begin 100 up to end 150 (exclusive).
            const std::string label = "(" + std::to_string(running) + " - " + std::to_string(block.begin - 1) + ")";
            out.push_back({.name = label, .name_localized = label, .begin = running, .end = block.begin});
        }
        out.push_back(block);
        running = block.end;
    }
    return out;
}

}  // namespace lanternox::strings
