/*
 * Maps each patch category to the key data files use and to its display name through the single
 * CATEGORIES table. The table's row order is also the order all_patch_categories returns. Every
 * lookup, whether by category or by key, scans that table.
 */
#include "lanternox_files/patch/patch_category.h"

#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

namespace {

struct CategoryInfo {
    PatchCategory category;
    const char* key;
    const char* print_name;
};

constexpr CategoryInfo CATEGORIES[] = {
    {PatchCategory::BUG_FIXES, "bug_fixes", "Bug Fixes"},
    {PatchCategory::UTILITY, "utility", "Utility"},
    {PatchCategory::IMPROVEMENT_TWEAK, "improvement_tweak", "Improvements and Tweaks"},
    {PatchCategory::NEW_MECHANIC, "new_mechanic", "New Mechanics"},
    {PatchCategory::OTHER, "other", "Others"},
};

// A category missing from the table falls back to the last row, so its key and name become those
// of OTHER.
const CategoryInfo& info(PatchCategory category) {
    for (const CategoryInfo& c : CATEGORIES) {
        if (c.category == category) return c;
    }
    return CATEGORIES[std::size(CATEGORIES) - 1];
}

}  // namespace

const std::vector<PatchCategory>& all_patch_categories() {
    static const std::vector<PatchCategory> all = [] {
        std::vector<PatchCategory> list;
        for (const CategoryInfo& c : CATEGORIES) list.push_back(c.category);
        return list;
    }();
    return all;
}

std::string print_name(PatchCategory category) {
    // The English name from the table goes through the translation lookup, so the returned text
    // depends on the active language.
    return _(info(category).print_name);
}

std::string_view patch_category_key(PatchCategory category) {
    return info(category).key;
}

// Matching is exact and case-sensitive: "Utility" finds nothing.
std::optional<PatchCategory> patch_category_from_key(std::string_view key) {
    for (const CategoryInfo& c : CATEGORIES) {
        if (key == c.key) return c.category;
    }
    return std::nullopt;
}

}  // namespace lanternox_files
