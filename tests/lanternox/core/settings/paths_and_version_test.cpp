#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/list_utils.h"
#include "lanternox/core/settings/version.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

TEST(AppPaths, TheSourceTreesDataFolderAndTheBuiltTranslations) {
    // The test programs run from the build tree.
    EXPECT_FALSE(runs_installed());
    EXPECT_EQ(data_dir(), application_dir() / "data");
    EXPECT_TRUE(fs::exists(data_dir() / "widget" / "status_page.ui"));
    const fs::path translations = translations_dir();
    EXPECT_TRUE(translations.is_absolute());
    EXPECT_TRUE(fs::exists(translations / "fr" / "LC_MESSAGES" / "lanternox.mo")) << translations;
}

TEST(Version, ACheckoutIsDevUnlessThatIsIgnored) {
    const bool checkout = fs::exists(fs::absolute(data_dir() / ".." / ".." / ".git"));
    EXPECT_EQ(version(), checkout ? "dev" : "unknown");
    // Not installed: no recorded version to give.
    EXPECT_EQ(version({.ignore_dev = true}), "unknown");
}

TEST(ListUtils, IterMaybeGivesAnEmptySequenceForNothing) {
    EXPECT_EQ(iter_maybe<std::vector<int>>(std::nullopt), std::vector<int>{});
    EXPECT_EQ(iter_maybe(std::optional<std::vector<int>>({1, 2})), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace lanternox
