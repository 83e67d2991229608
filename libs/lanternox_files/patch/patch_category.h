#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

// Groups of patches, in the order editors show them.
enum class PatchCategory { BUG_FIXES, UTILITY, IMPROVEMENT_TWEAK, NEW_MECHANIC, OTHER };

// Every category, in order.
const std::vector<PatchCategory>& all_patch_categories();
// The translated name shown for a category.
std::string print_name(PatchCategory category);
// The key the data files use ("bug_fixes", "utility" ...), and back.
std::string_view patch_category_key(PatchCategory category);
std::optional<PatchCategory> patch_category_from_key(std::string_view key);

}  // namespace lanternox_files
