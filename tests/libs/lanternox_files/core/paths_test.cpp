/*
 * Checks add_extension_if_missing against a table of paths. The extension is compared
 * case-insensitively with only the last suffix of the file name, dots in folder names do not
 * count, and a leading dot on the requested extension is optional.
 */
#include "lanternox_files/core/paths.h"

#include <gtest/gtest.h>

namespace lanternox_files {
namespace {

TEST(AddExtensionIfMissingTest, AppendsOnlyWhenTheFileNameLacksIt) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"out", "png", "out.png"},
        {"out.png", "png", "out.png"},
        {"out.PNG", "png", "out.PNG"},
        {"out.Png", "PNG", "out.Png"},
        {"dir.v2/out", "png", "dir.v2/out.png"},
        {"dir/out.png/x", "png", "dir/out.png/x.png"},
        {"/home/u/game", "nds", "/home/u/game.nds"},
        {"scene.xml.bak", "xml", "scene.xml.bak.xml"},
        {"outpng", "png", "outpng.png"},
        {"out", ".gif", "out.gif"},
        {"out.gif", ".gif", "out.gif"},
        {"png", "png", "png.png"},
    };
    for (const auto& c : cases) {
        // A file named just "png" has no suffix, so it still gets ".png" appended.
        EXPECT_EQ(add_extension_if_missing(c.path, c.extension), c.expected) << c.path << " + " << c.extension;
    }
}

}  // namespace
}  // namespace lanternox_files
