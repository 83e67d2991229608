/*
 * Tests how plugin archives in the configuration's plugins folder are found, approved, checked and
 * unpacked. Archives are built with the PluginTest fixture's zip helpers around the fixture
 * library, and the registry is loaded through its load() helper, which counts approval questions
 * and keeps the last problems reported. Approval is kept in the settings store as name:digest
 * entries, and the finder only extracts archives whose current digest matches an approved one. The
 * tests call Modules::reset() before each reload so every load behaves like a fresh start, and
 * some tests drive LanternoxPluginFinder, extract_plugin_archive or confirm_plugin_load directly
 * instead of the whole registry.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lanternox/core/modules/plugin_archive.h"
#include "lanternox/core/modules/plugin_error.h"
#include "lanternox/core/modules/plugin_finder.h"
#include "plugin_test_support.h"

namespace lanternox::test {
namespace {

namespace fs = std::filesystem;

// Hashes the archive's bytes as they are on disk at the moment of the call; passing the result to
// set_approved_digests approves that exact content without going through the settings store.
std::string digest_of(const fs::path& archive) {
    const std::string bytes = read_bytes(archive);
    return plugin_archive_digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// With no archives the question callback is never reached and the stored list stays empty, yet the
// builtin music module is still registered.
TEST_F(PluginTest, EmptyPluginsFolderAsksNothingAndKeepsTheApprovedList) {
    load();
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(settings->get_approved_plugins().empty());
    ASSERT_NE(registered("music"), nullptr);
    EXPECT_EQ(registered("music")->class_name, "MusicModule");
}

TEST_F(PluginTest, ApprovalIsAskedOnceAndBoundToTheArchivesContent) {
    // The two archives differ in their data file, so their digests differ; writing b before a
    // shows that the question lists the names sorted, not in creation order.
    write_zip(plugin_dir / "b.lxplugin", fixture_plugin_entries());
    write_zip(plugin_dir / "a.lxplugin", fixture_plugin_entries(1, "other data"));

    load();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.lxplugin", "b.lxplugin"}));
    const auto approved = settings->get_approved_plugins();
    ASSERT_EQ(approved.size(), 2u);
    // Each stored entry is the archive name, a colon and the digest of the whole file, kept in the
    // same sorted order as the question.
    EXPECT_EQ(approved[0],
              "a.lxplugin:" + plugin_archive_digest(std::span<const uint8_t>(
                                  reinterpret_cast<const uint8_t*>(read_bytes(plugin_dir / "a.lxplugin").data()),
                                  fs::file_size(plugin_dir / "a.lxplugin"))));
    // Comparing with rfind at position 0 checks only the prefix, since b's digest is not
    // recomputed here.
    EXPECT_EQ(approved[1].rfind("b.lxplugin:", 0), 0u);

    // A new start with the same archives: no question.
    Modules::reset();
    load();
    // The counter stays at 1 because the stored name:digest pairs still match both unchanged
    // archives.
    EXPECT_EQ(questions, 1);

    // The comparison sorts the names, so another listing order asks nothing either.
    int direct_questions = 0;
    // The comma operator counts the call and still returns true, so a count of zero afterwards
    // proves the callback was never reached.
    auto count = [&](const std::vector<std::string>&, const fs::path&) { return ++direct_questions, true; };
    EXPECT_TRUE(Modules::confirm_plugin_load({"b.lxplugin", "a.lxplugin"}, *settings, plugin_dir, count));
    EXPECT_EQ(direct_questions, 0);

    // One archive more: the whole new list is asked about.
    write_zip(plugin_dir / "c.lxplugin", fixture_plugin_entries());
    Modules::reset();
    load();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.lxplugin", "b.lxplugin", "c.lxplugin"}));

    // Other bytes under an approved name: new native code, so the question comes again.
    write_zip(plugin_dir / "b.lxplugin", fixture_plugin_entries(1, "replaced"));
    // Only b's bytes changed, yet the question again lists all three names, so a changed digest
    // brings back the question for the whole list.
    Modules::reset();
    load();
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.lxplugin", "b.lxplugin", "c.lxplugin"}));
}

// Declining stores nothing, so the next start asks again; meanwhile only the builtin classes are
// registered and fixture_extra is absent.
TEST_F(PluginTest, DecliningLoadsTheBuiltinModulesOnlyAndAsksAgainNextTime) {
    write_zip(plugin_dir / "fixture.lxplugin", fixture_plugin_entries());
    load(false);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(settings->get_approved_plugins().empty());
    EXPECT_EQ(registered("music")->class_name, "MusicModule");
    EXPECT_EQ(registered("fixture_extra"), nullptr);

    Modules::reset();
    load(false);
    EXPECT_EQ(questions, 2);
}

// The fixture's music factory yields FixtureMusicModule with sort order 901, and the registry
// keeps a single class named music instead of adding a second one.
TEST_F(PluginTest, PluginModuleReplacesTheBuiltinOneOfItsName) {
    write_zip(plugin_dir / "fixture.lxplugin", fixture_plugin_entries());
    load();

    const ModuleClass* music = registered("music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->class_name, "FixtureMusicModule");
    EXPECT_EQ(music->sort_order, 901);
    EXPECT_EQ(std::count_if(Modules::all().begin(), Modules::all().end(),
                            [](const ModuleClass& c) { return c.name == "music"; }),
              1);

    // The plugin's other module depends on music and so comes after it.
    const auto& all = Modules::all();
    // Gives the index of the named class, or all.size() when it is absent, which is why
    // fixture_extra is first checked to lie below the size.
    auto position = [&](const std::string& name) {
        return std::find_if(all.begin(), all.end(), [&](const ModuleClass& c) { return c.name == name; }) - all.begin();
    };
    ASSERT_LT(position("fixture_extra"), static_cast<long>(all.size()));
    EXPECT_LT(position("music"), position("fixture_extra"));
    EXPECT_EQ(all.front().name, "bgp");
}

// Only regular files whose extension matches in any letter case are taken: the folder named like
// an archive, the .zip file and the file named just ".lxplugin" are all left out.
TEST_F(PluginTest, FinderTakesArchivesByExtensionInAnyCaseButNoFolders) {
    write_zip(plugin_dir / "upper.LXPLUGIN", fixture_plugin_entries());
    write_zip(plugin_dir / "mixed.LxPlugin", fixture_plugin_entries());
    fs::create_directories(plugin_dir / "folder.lxplugin");
    write_zip(plugin_dir / "notes.zip", fixture_plugin_entries());
    std::ofstream(plugin_dir / ".lxplugin") << "x";

    LanternoxPluginFinder finder(plugin_dir);
    auto names = finder.archive_names();
    // Sorting makes the comparison independent of directory iteration order, which std::filesystem
    // leaves unspecified.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mixed.LxPlugin", "upper.LXPLUGIN"}));
    // A plugins folder that does not exist yields an empty list rather than an exception.
    EXPECT_TRUE(LanternoxPluginFinder(config_dir / "missing").archive_names().empty());
}

TEST_F(PluginTest, UnsafeArchiveEntriesAreRefusedBeforeAnythingIsWritten) {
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
        // Each case puts the bad entry after a harmless metadata entry; since target must stay
        // empty, every name has to be checked before the first entry is written.
        std::vector<ZipEntry> entries = {{"META/plugin.json", "{}"}, entry};
        write_zip(archive, entries);
        const std::string bytes = read_bytes(archive);
        const fs::path target = config_dir / "target";
        // Removing and recreating the folder gives each case an empty target, so is_empty really
        // reflects this case only.
        fs::remove_all(target);
        fs::create_directories(target);
        EXPECT_THROW(extract_plugin_archive(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                            target, "unsafe.zip"),
                     PluginError);
        EXPECT_TRUE(fs::is_empty(target));
        // config_dir/x is where names such as ../x would land relative to target, which sits
        // directly inside config_dir.
        EXPECT_FALSE(fs::exists(config_dir / "x"));
    }

    // Through the registry: the approved archive is refused and reported, and start-up goes on.
    auto entries = fixture_plugin_entries();
    // The good plugin plus one escaping entry is approved by load(), so the refusal comes from the
    // extraction step and is reported as one problem, while the builtins still load.
    entries.push_back({"../x", "escape"});
    write_zip(plugin_dir / "evil.lxplugin", entries);
    load();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("evil.lxplugin"), std::string::npos) << reported[0];
    EXPECT_EQ(registered("music")->class_name, "MusicModule");
    EXPECT_EQ(registered("fixture_extra"), nullptr);
    EXPECT_FALSE(fs::exists(config_dir / "x"));
}

TEST_F(PluginTest, SafeEntryNamesAreAccepted) {
    // A trailing slash for a folder entry, two dots inside a component and a single-component name
    // are all accepted.
    for (const char* name : {"META/plugin.json", "fixture/", "fixture/data/readme.txt", "a..b/c.d", "x"}) {
        EXPECT_TRUE(is_safe_plugin_entry_name(name)) << name;
    }
}

TEST_F(PluginTest, OtherAbiVersionIsReportedAndSkipped) {
    // ABI version 99 is checked against the supported version 1; the report must name the archive
    // and both versions, and nothing of the plugin is registered.
    write_zip(plugin_dir / "old.lxplugin", fixture_plugin_entries(99));
    load();
    ASSERT_EQ(reports, 1);
    ASSERT_EQ(reported.size(), 1u);
    const std::string& message = reported[0];
    EXPECT_NE(message.find("old.lxplugin"), std::string::npos) << message;
    EXPECT_NE(message.find("version 99"), std::string::npos) << message;
    EXPECT_NE(message.find("version 1 only"), std::string::npos) << message;
    // The program starts with its own modules.
    EXPECT_EQ(registered("music")->class_name, "MusicModule");
    EXPECT_EQ(registered("fixture_extra"), nullptr);
    EXPECT_NE(registered("rom"), nullptr);
}

TEST_F(PluginTest, OneBrokenArchiveCostsOnlyItself) {
    // The broken archive comes first in name order and registers a module before failing.
    const std::string library = read_bytes(LX_TEST_PLUGIN_PATH);
    // The broken archive maps music to a symbol that exists and lists to one named "none" that
    // does not, so it fails only after a first factory has loaded.
    write_zip(plugin_dir / "a-broken.lxplugin",
              {{"META/plugin.json", R"({"abi_version":1,"files":["p/l.so"],"lanternox.module":{)"
                                    R"("music":"p/l.so:lanternox_fixture_music","lists":"p/l.so:none"}})"},
               {"p/l.so", library}});
    write_zip(plugin_dir / "b-good.lxplugin", fixture_plugin_entries());
    load();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("a-broken.lxplugin"), std::string::npos) << reported[0];
    EXPECT_EQ(registered("fixture_extra")->class_name, "FixtureExtraModule");
    // lists keeps its builtin class, and fixture_extra comes from b-good, so the failure of the
    // first archive does not stop the second.
    EXPECT_EQ(registered("lists")->class_name, "ListsModule");
    // Nothing of the broken archive is taken, not even the module whose factory loaded.
    LanternoxPluginFinder finder(plugin_dir);
    // With only a-broken approved, the finder yields no classes and no packages, so a half-loaded
    // archive is dropped as a whole.
    finder.set_approved_digests({{"a-broken.lxplugin", digest_of(plugin_dir / "a-broken.lxplugin")}});
    EXPECT_TRUE(finder.module_classes().empty());
    EXPECT_TRUE(finder.packages().empty());
}

TEST_F(PluginTest, ArchiveChangedAfterApprovalIsNotRun) {
    // A name with "," cannot be held by the stored list, so it must be bound to its content
    // another way.
    for (const std::string name : {"fixture.lxplugin", "with,comma.lxplugin"}) {
        SCOPED_TRACE(name);
        fs::remove_all(plugin_dir);
        fs::create_directories(plugin_dir);
        write_zip(plugin_dir / name, fixture_plugin_entries());
        // load_plugins takes the approval step as a callback, which lets the test approve through
        // confirm_plugin_load and then overwrite the archive before extraction reads it.
        auto finder = load_plugins(
            [&](const std::vector<std::string>& names, LanternoxSettingsStore& store, const fs::path& folder) {
                const bool approved = Modules::confirm_plugin_load(
                    names, store, folder, [](const std::vector<std::string>&, const fs::path&) { return true; });
                // Swapped between the question and the extraction.
                write_zip(plugin_dir / name, fixture_plugin_entries(1, "swapped"));
                return approved;
            },
            *settings, plugin_dir);
        // The finder is still returned, but with no classes and exactly one problem, showing the
        // digest is recomputed from the bytes read for extraction.
        ASSERT_TRUE(finder);
        EXPECT_TRUE(finder->module_classes().empty());
        ASSERT_EQ(finder->problems().size(), 1u);
        EXPECT_NE(finder->problems()[0].find("changed since it was approved"), std::string::npos)
            << finder->problems()[0];
    }
}

TEST_F(PluginTest, ArchivesNotApprovedAreNeverExtracted) {
    write_zip(plugin_dir / "approved.lxplugin", fixture_plugin_entries());
    write_zip(plugin_dir / "other.lxplugin", fixture_plugin_entries(1, "other"));
    // Without set_approved_digests neither archive is trusted: each gives one problem and nothing
    // is unpacked.
    LanternoxPluginFinder unapproved(plugin_dir);
    EXPECT_TRUE(unapproved.module_classes().empty());
    EXPECT_EQ(unapproved.problems().size(), 2u);
    EXPECT_TRUE(unapproved.packages().empty());

    LanternoxPluginFinder finder(plugin_dir);
    finder.set_approved_digests({{"approved.lxplugin", digest_of(plugin_dir / "approved.lxplugin")}});
    // The approved archive supplies its two classes, music and fixture_extra, and only the other
    // archive is reported.
    EXPECT_EQ(finder.module_classes().size(), 2u);
    ASSERT_EQ(finder.problems().size(), 1u);
    EXPECT_NE(finder.problems()[0].find("other.lxplugin was not approved"), std::string::npos) << finder.problems()[0];
}

// The comma name cannot be stored, so it is asked about at each start; it still loads without any
// report once accepted.
TEST_F(PluginTest, NameWithCommaIsAskedAtEveryStartAndLoadedWhenAccepted) {
    write_zip(plugin_dir / "with,comma.lxplugin", fixture_plugin_entries());
    load();
    Modules::reset();
    load();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(registered("fixture_extra")->class_name, "FixtureExtraModule");
}

TEST_F(PluginTest, BrokenArchivesAreReportedAndSkipped) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    const std::string library = read_bytes(LX_TEST_PLUGIN_PATH);
    // Each case breaks one rule: no metadata, invalid JSON, a module entry without a ":symbol"
    // part, a symbol absent from the library, a library listed in no package's files, and the key
    // lists pointing at the music factory.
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
        // Folder, registry and reported list are reset per case so exactly one problem is expected
        // from this case's archive.
        fs::remove_all(plugin_dir);
        fs::create_directories(plugin_dir);
        write_zip(plugin_dir / "broken.lxplugin", c.entries);
        Modules::reset();
        reported.clear();
        load();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_NE(reported[0].find("broken.lxplugin"), std::string::npos) << reported[0];
        EXPECT_EQ(registered("music")->class_name, "MusicModule");
    }
    // Not a zip at all.
    fs::remove_all(plugin_dir);
    fs::create_directories(plugin_dir);
    // A file with the right extension but no zip content is reported by name while the builtins
    // still register.
    std::ofstream(plugin_dir / "text.lxplugin") << "plain text";
    Modules::reset();
    reported.clear();
    load();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("text.lxplugin"), std::string::npos) << reported[0];
    EXPECT_NE(registered("music"), nullptr);
}

TEST_F(PluginTest, UnpackedSizeLimitCountsTheBytesWritten) {
    // 1 MiB of one letter packs into a few KiB; the size an entry claims can be false.
    const std::string big(1024 * 1024, 'a');
    struct Case {
        const char* what;
        // A zero claim leaves the headers as libzip wrote them; any other value is patched into
        // both headers by claim_unpacked_size.
        uint32_t claimed;  // 0: the true size
        uint64_t limit;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"true size within the limit", 0, 2 * 1024 * 1024, true},
        {"true size over the limit", 0, 64 * 1024, false},
        {"claims 10 bytes, expands past the limit", 10, 64 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path archive = config_dir / "big.zip";
        write_zip(archive, {{"META/plugin.json", "{}"}, {"data/big.bin", big}});
        if (c.claimed) claim_unpacked_size(archive, "data/big.bin", c.claimed);
        const std::string bytes = read_bytes(archive);
        const fs::path target = config_dir / "target";
        fs::remove_all(target);
        fs::create_directories(target);
        const std::span data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (c.accepted) {
            // Two results, one per entry: the metadata and the data file, with the data file
            // written at its full size.
            EXPECT_EQ(extract_plugin_archive(data, target, "big.zip", c.limit).size(), 2u);
            EXPECT_EQ(fs::file_size(target / "data/big.bin"), big.size());
        } else {
            EXPECT_THROW(extract_plugin_archive(data, target, "big.zip", c.limit), PluginError);
            // What was written before the refusal is gone again.
            EXPECT_TRUE(fs::is_empty(target));
        }
    }
}

}  // namespace
}  // namespace lanternox::test
