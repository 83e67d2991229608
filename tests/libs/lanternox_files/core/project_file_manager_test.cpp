/*
 * Tests ProjectFileManager. A ROM's project folder lies beside the ROM and is named after the
 * ROM's full file name plus ".lanternox". Subfolder names are checked before any path is returned,
 * and folders are made only by create_dir. The fixture gives each test a fresh temporary root and
 * saves the override, XDG_CONFIG_HOME and HOME variables, which shared_config_dir reads from the
 * process environment; TearDown restores or unsets each one.
 */
#include "lanternox_files/core/project_file_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {
namespace {

namespace fs = std::filesystem;

class ProjectFileManagerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lx-pfm-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {CONFIG_DIR_ENV_VAR, "XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // nullopt records that the variable was unset, so TearDown unsets it instead of
            // setting it to empty.
            saved_env[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root);
    }

    fs::path root;
    std::map<std::string, std::optional<std::string>> saved_env;
};

TEST_F(ProjectFileManagerTest, ProjectFolderLiesBesideTheRomAndIsMadeOnlyForWriting) {
    fs::create_directories(root / "roms");
    ProjectFileManager manager(root / "roms" / "game.nds");
    const fs::path dir = root / "roms" / "game.nds.lanternox";
    // The extension stays in the folder name: game.nds gets game.nds.lanternox.
    EXPECT_EQ(manager.dir(), dir);
    EXPECT_EQ(manager.dir("Patches"), dir / "Patches");
    // Asking for the paths writes nothing beside the ROM.
    EXPECT_TRUE(fs::is_empty(root / "roms"));

    // create_dir returns the same path that dir gives for the name.
    EXPECT_EQ(manager.create_dir("Patches"), dir / "Patches");
    EXPECT_TRUE(fs::is_directory(dir / "Patches"));
    // Asking again finds the existing folders.
    EXPECT_EQ(manager.create_dir(), dir);
    EXPECT_EQ(manager.create_dir("Patches"), dir / "Patches");

    // Translated folder names are ordinary names.
    EXPECT_TRUE(fs::is_directory(manager.create_dir("Correctifs \xC3\xA9t\xC3\xA9")));
}

TEST_F(ProjectFileManagerTest, RomsWithTheSameStemGetTheirOwnFolders) {
    EXPECT_NE(ProjectFileManager(root / "game.nds").dir(), ProjectFileManager(root / "game.bin").dir());
    // root/sub/../game.nds names the same project folder as root/game.nds.
    EXPECT_EQ(ProjectFileManager(root / "sub" / ".." / "game.nds").dir(), ProjectFileManager(root / "game.nds").dir());
}

TEST_F(ProjectFileManagerTest, SubFolderMustBeOnePlainName) {
    ProjectFileManager manager(root / "game.nds");
    // Each name is refused by both the path query and the creation: empty and dot names,
    // separators of either kind, absolute paths and control characters.
    for (const char* name : {"", ".", "..", "a/b", "/etc", "../escape", "a\\b", "tab\there", "nl\n", "del\x7f"}) {
        EXPECT_THROW(manager.dir(name), UserValueError) << '"' << name << '"';
        EXPECT_THROW(manager.create_dir(name), UserValueError) << '"' << name << '"';
    }
    // The refusal comes before anything is made, so neither the escape target nor a partial
    // subfolder exists.
    EXPECT_FALSE(fs::exists(root / "escape"));
    EXPECT_FALSE(fs::exists(root / "game.nds.lanternox" / "a"));
}

TEST_F(ProjectFileManagerTest, NotARomPath) {
    // None of these paths ends in a file name (empty, trailing slash, ".."), so there is nothing
    // to name the project after.
    EXPECT_THROW(ProjectFileManager(""), UserValueError);
    EXPECT_THROW(ProjectFileManager(root / "roms/"), UserValueError);
    EXPECT_THROW(ProjectFileManager(root / ".."), UserValueError);
}

TEST_F(ProjectFileManagerTest, FileInTheWayIsAnOperatingSystemError) {
    std::ofstream(root / "game.nds.lanternox") << "not a folder";
    // A plain file where the folder should be makes creation fail in the filesystem. This is
    // reported as fs::filesystem_error, not as a user value error.
    EXPECT_THROW(ProjectFileManager(root / "game.nds").create_dir(), fs::filesystem_error);
}

TEST_F(ProjectFileManagerTest, SharedConfigFolderFollowsTheEnvironment) {
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv(CONFIG_DIR_ENV_VAR);
    unsetenv("XDG_CONFIG_HOME");
    // With no override and no XDG_CONFIG_HOME, the folder is HOME/.config/lanternox.
    EXPECT_EQ(ProjectFileManager::shared_config_dir(), root / "home" / ".config" / "lanternox");

    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // invalid by definition: ignored
    EXPECT_EQ(ProjectFileManager::shared_config_dir(), root / "home" / ".config" / "lanternox");

    setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
    // An absolute XDG_CONFIG_HOME takes precedence over HOME.
    EXPECT_EQ(ProjectFileManager::shared_config_dir(), root / "xdg" / "lanternox");

    setenv(CONFIG_DIR_ENV_VAR, (root / "override").c_str(), 1);
    fs::path dir = ProjectFileManager::shared_config_dir();
    EXPECT_EQ(dir, root / "override");
    // The override is used as given, without "lanternox" appended, and the call creates it.
    EXPECT_TRUE(fs::is_directory(dir));

    setenv(CONFIG_DIR_ENV_VAR, "", 1);  // empty means unset
    EXPECT_EQ(ProjectFileManager::shared_config_dir(), root / "xdg" / "lanternox");
}

}  // namespace
}  // namespace lanternox_files
