/*
 * Tests for plugin start-up: `.lxplugin` archives are found in the plugin folder and the user's
 * approval is asked for the whole sorted list. Each approval is stored in the settings bound to
 * that archive's bytes, then the archives are extracted with their entry names checked and their
 * ABI version compared. Their modules register in place of built-in ones of the same name. Each
 * refusal surfaces as a PluginError naming the archive and leaves `Modules::all()` empty.
 * `Modules::reset()` between two `load()` calls stands for a new start of the program.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lanternox/core/plugin_archive.h"
#include "lanternox/core/plugin_error.h"
#include "lanternox/core/plugin_finder.h"
#include "plugin_test_support.h"

namespace lanternox::test {
namespace {

namespace fs = std::filesystem;

// With no archives, the approval step is skipped entirely and the stored list stays empty, yet the
// built-in modules such as music still register.
TEST_F(PluginTest, EmptyPluginsFolderAsksNothingAndKeepsTheApprovedList) {
    load();
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(settings->get_approved_plugins().empty());
    ASSERT_NE(registered("music"), nullptr);
    EXPECT_EQ(registered("music")->class_name, "MusicModule");
}

TEST_F(PluginTest, ApprovalIsAskedOnceAndBoundToTheArchivesContent) {
    // The archives are written out of name order and with different contents, so the asked list
    // proves sorting and the two stored digests differ.
    write_zip(plugin_dir / "b.lxplugin", fixture_plugin_entries());
    write_zip(plugin_dir / "a.lxplugin", fixture_plugin_entries(1, "other data"));

    load();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.lxplugin", "b.lxplugin"}));
    const auto approved = settings->get_approved_plugins();
    ASSERT_EQ(approved.size(), 2u);
    // An approved entry is the archive name, a colon, then the digest of the archive's complete
    // bytes, e.g. "a.lxplugin:" followed by `plugin_archive_digest` of the file read back here.
    EXPECT_EQ(approved[0],
              "a.lxplugin:" + plugin_archive_digest(std::span<const uint8_t>(
                                  reinterpret_cast<const uint8_t*>(read_bytes(plugin_dir / "a.lxplugin").data()),
                                  fs::file_size(plugin_dir / "a.lxplugin"))));
    // `rfind` from position 0 returns 0 only when the entry starts with that name prefix.
    EXPECT_EQ(approved[1].rfind("b.lxplugin:", 0), 0u);

    // A new start with the same archives: no question.
    Modules::reset();
    load();
    EXPECT_EQ(questions, 1);

    // The comparison sorts the names, so another listing order asks nothing either.
    int direct_questions = 0;
    // The comma expression counts the call and still answers yes, so any question asked here would
    // show as a nonzero count.
    auto count = [&](const std::vector<std::string>&, const fs::path&) { return ++direct_questions, true; };
    EXPECT_TRUE(Modules::confirm_plugin_load({"b.lxplugin", "a.lxplugin"}, *settings, plugin_dir, count));
    EXPECT_EQ(direct_questions, 0);

    // One archive more: the whole new list is asked about.
    write_zip(plugin_dir / "c.lxplugin", fixture_plugin_entries());
    Modules::reset();
    load();
    // Adding c makes the stored list stale as a whole, so all three names are asked about, not
    // only the new one.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.lxplugin", "b.lxplugin", "c.lxplugin"}));

    // Other bytes under an approved name: new native code, so the question comes again.
    write_zip(plugin_dir / "b.lxplugin", fixture_plugin_entries(1, "replaced"));
    Modules::reset();
    load();
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.lxplugin", "b.lxplugin", "c.lxplugin"}));
}

TEST_F(PluginTest, DecliningLoadsTheBuiltinModulesOnlyAndAsksAgainNextTime) {
    write_zip(plugin_dir / "fixture.lxplugin", fixture_plugin_entries());
    // Passing false answers no; nothing is stored, so the refusal is not remembered and the second
    // start asks again.
    load(false);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(settings->get_approved_plugins().empty());
    EXPECT_EQ(registered("music")->class_name, "MusicModule");
    EXPECT_EQ(registered("fixture_extra"), nullptr);

    Modules::reset();
    load(false);
    EXPECT_EQ(questions, 2);
}

TEST_F(PluginTest, PluginModuleReplacesTheBuiltinOneOfItsName) {
    write_zip(plugin_dir / "fixture.lxplugin", fixture_plugin_entries());
    load();

    const ModuleClass* music = registered("music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->class_name, "FixtureMusicModule");
    EXPECT_EQ(music->sort_order, 901);
    // The count is exactly one: the plugin's music replaces the built-in entry instead of sitting
    // beside it.
    EXPECT_EQ(std::count_if(Modules::all().begin(), Modules::all().end(),
                            [](const ModuleClass& c) { return c.name == "music"; }),
              1);

    // The plugin's other module depends on music and so comes after it.
    const auto& all = Modules::all();
    // Returns the index of the named module, or `all.size()` when it is absent, which is why
    // presence is asserted before the order is compared.
    auto position = [&](const std::string& name) {
        return std::find_if(all.begin(), all.end(), [&](const ModuleClass& c) { return c.name == name; }) - all.begin();
    };
    ASSERT_LT(position("fixture_extra"), static_cast<long>(all.size()));
    EXPECT_LT(position("music"), position("fixture_extra"));
    EXPECT_EQ(all.front().name, "bgp");
}

TEST_F(PluginTest, FinderTakesArchivesByExtensionInAnyCaseButNoFolders) {
    write_zip(plugin_dir / "upper.LXPLUGIN", fixture_plugin_entries());
    write_zip(plugin_dir / "mixed.LxPlugin", fixture_plugin_entries());
    fs::create_directories(plugin_dir / "folder.lxplugin");
    write_zip(plugin_dir / "notes.zip", fixture_plugin_entries());
    // A file named only ".lxplugin" has no stem and is not taken, unlike the two real archives
    // with differently cased extensions.
    std::ofstream(plugin_dir / ".lxplugin") << "x";

    LanternoxPluginFinder finder(plugin_dir);
    auto names = finder.archive_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mixed.LxPlugin", "upper.LXPLUGIN"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(LanternoxPluginFinder(config_dir / "missing").archive_names().empty());
}

TEST_F(PluginTest, UnsafeArchiveEntriesAreRefusedBeforeAnythingIsWritten) {
    // The third field marks the last entry as a symbolic link whose target is the given text.
    const std::vector<ZipEntry> unsafe = {
        {"../x", "escape"},
        {"fixture/../../x", "escape"},
        {"/etc/x", "absolute"},
        {"C:/x", "drive"},
        {"fixture\\..\\x", "backslash"},
        {"fixture//x", "empty component"},
        {"fixture/link", "/etc/passwd", true},
    };
    for (const auto& entry : unsafe) {
        SCOPED_TRACE(entry.name);
        const fs::path archive = config_dir / "unsafe.zip";
        // A valid metadata entry precedes the unsafe one, so an empty target shows that the whole
        // archive is checked before the first entry is written.
        std::vector<ZipEntry> entries = {{"META/plugin.json", "{}"}, entry};
        write_zip(archive, entries);
        const std::string bytes = read_bytes(archive);
        const fs::path target = config_dir / "target";
        fs::remove_all(target);
        fs::create_directories(target);
        EXPECT_THROW(extract_plugin_archive(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                            target, "unsafe.zip"),
                     PluginError);
        EXPECT_TRUE(fs::is_empty(target));
        // "../x" relative to the target would land at `config_dir/x`, so its absence shows no
        // escape happened.
        EXPECT_FALSE(fs::exists(config_dir / "x"));
    }

    // Through the registry: the approved archive is refused and start-up ends with the reason.
    auto entries = fixture_plugin_entries();
    // The escape entry is appended to an otherwise working plugin, so only the name check can make
    // start-up fail.
    entries.push_back({"../x", "escape"});
    write_zip(plugin_dir / "evil.lxplugin", entries);
    try {
        load();
        ADD_FAILURE() << "an archive with ../x was loaded";
    } catch (const PluginError& error) {
        EXPECT_NE(std::string(error.what()).find("evil.lxplugin"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(Modules::all().empty());
    EXPECT_FALSE(fs::exists(config_dir / "x"));
}

TEST_F(PluginTest, SafeEntryNamesAreAccepted) {
    // "a..b" holds two dots inside a component, not a ".." component, and a trailing slash marks a
    // folder entry; both pass.
    for (const char* name : {"META/plugin.json", "fixture/", "fixture/data/readme.txt", "a..b/c.d", "x"}) {
        EXPECT_TRUE(is_safe_plugin_entry_name(name)) << name;
    }
}

TEST_F(PluginTest, OtherAbiVersionIsRefusedWithAClearMessage) {
    // The first argument sets the archive's `abi_version`; the message must name the archive, the
    // found version and the one supported version.
    write_zip(plugin_dir / "old.lxplugin", fixture_plugin_entries(99));
    try {
        load();
        ADD_FAILURE() << "a plugin of another ABI version was loaded";
    } catch (const PluginError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("old.lxplugin"), std::string::npos) << message;
        EXPECT_NE(message.find("version 99"), std::string::npos) << message;
        EXPECT_NE(message.find("version 1 only"), std::string::npos) << message;
    }
    EXPECT_TRUE(Modules::all().empty());
}

TEST_F(PluginTest, ArchiveChangedAfterApprovalIsNotRun) {
    write_zip(plugin_dir / "fixture.lxplugin", fixture_plugin_entries());
    // The callback approves, which stores the digest of the current bytes, then rewrites the
    // archive before `load_plugins` returns the finder.
    auto finder = load_plugins(
        [this](const std::vector<std::string>& names, LanternoxSettingsStore& store, const fs::path& folder) {
            const bool approved = Modules::confirm_plugin_load(
                names, store, folder, [](const std::vector<std::string>&, const fs::path&) { return true; });
            // Swapped between the question and the extraction.
            write_zip(plugin_dir / "fixture.lxplugin", fixture_plugin_entries(1, "swapped"));
            return approved;
        },
        *settings, plugin_dir);
    ASSERT_TRUE(finder);
    // Extraction must throw because the bytes on disk no longer match what was approved.
    EXPECT_THROW(finder->module_classes(), PluginError);
}

TEST_F(PluginTest, BrokenArchivesAreRefused) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // The real test library is used in every case, so each failure comes from the metadata or
    // archive layout, not from an unloadable library.
    const std::string library = read_bytes(LX_TEST_PLUGIN_PATH);
    // Module values take the form "path:symbol"; "files" lists the archive's library paths and
    // "abi_version" must be 1.
    const std::vector<Case> cases = {
        {"no metadata", {{"fixture/libfixture.so", library}}},
        {"metadata that is no JSON", {{"META/plugin.json", "{"}}},
        {"a module without factory",
         {{"META/plugin.json", R"({"abi_version":1,"files":["p/l.so"],"lanternox.module":{"m":"p/l.so"}})"},
          {"p/l.so", library}}},
        {"a missing symbol",
         {{"META/plugin.json", R"({"abi_version":1,"files":["p/l.so"],"lanternox.module":{"music":"p/l.so:none"}})"},
          {"p/l.so", library}}},
        {"a library outside every package",
         {{"META/plugin.json", R"({"abi_version":1,"files":[],"lanternox.module":{"music":"p/l.so:x"}})"},
          {"p/l.so", library}}},
        {"a factory of another name",
         {{"META/plugin.json",
           R"({"abi_version":1,"files":["p/l.so"],"lanternox.module":{"lists":"p/l.so:lanternox_fixture_music"}})"},
          {"p/l.so", library}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder and registry per case leave exactly one broken archive to refuse.
        fs::remove_all(plugin_dir);
        fs::create_directories(plugin_dir);
        write_zip(plugin_dir / "broken.lxplugin", c.entries);
        Modules::reset();
        EXPECT_THROW(load(), PluginError);
        EXPECT_TRUE(Modules::all().empty());
    }
    // Not a zip at all.
    fs::remove_all(plugin_dir);
    fs::create_directories(plugin_dir);
    std::ofstream(plugin_dir / "text.lxplugin") << "plain text";
    Modules::reset();
    EXPECT_THROW(load(), PluginError);
}

}  // namespace
}  // namespace lanternox::test
