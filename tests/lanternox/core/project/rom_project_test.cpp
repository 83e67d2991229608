#include "lanternox/core/project/rom_project.h"

#include <gtest/gtest.h>

#include <glibmm/init.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <latch>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/atomic_file.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/sprconf/sprconf_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox/support/project_test_support.h"

namespace lanternox_test {
namespace {

using lanternox::BinaryName;
using lanternox::RomProject;
using lanternox::THREADSAFE;
using lanternox_files::HandlerOptions;
using lanternox_files::FileType::SIR0;

HandlerOptions encoding(const char* name) {
    HandlerOptions options;
    options.string_encoding = name;
    return options;
}

std::string file_text(const nds::Rom& rom, std::string_view path) {
    const auto& bytes = rom.get_file(path);
    return {bytes.begin(), bytes.end()};
}


class RomProjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Glib::init();
        use_private_config_dir();
    }

    void SetUp() override {
        rom_path = temp.path() / "game.nds";
        write_file(rom_path, demo_rom_bytes());
        ASSERT_TRUE(open_and_wait(rom_path, host));
        ASSERT_TRUE(host.opened) << host.error_message();
        project = RomProject::get_current();
        ASSERT_NE(project, nullptr);
    }

    nds::Rom rom_on_disk() const { return nds::Rom::from_file(rom_path); }
    fs::path backup_path() const { return lanternox::backup_path_for(rom_path); }

    TempDir temp;
    fs::path rom_path;
    TestHost host;
    std::shared_ptr<RomProject> project;
};

TEST_F(RomProjectTest, OpenMakesTheProjectCurrentWithHeaderAndStaticData) {
    EXPECT_EQ(project->filename(), rom_path);
    EXPECT_EQ(project->get_rom_name(), "LANTERNOXDMO");
    EXPECT_EQ(project->get_id_code(), lanternox_demo::DEMO_GAME_CODE);
    EXPECT_EQ(project->load_rom_data()->game_code, lanternox_demo::DEMO_GAME_CODE);
    EXPECT_EQ(project->load_rom_data(), project->load_rom_data());
    EXPECT_FALSE(project->has_modifications());
    EXPECT_TRUE(host.questions.empty());
    // Opening writes nothing beside the ROM: the project folder comes with the first save.
    EXPECT_FALSE(fs::exists(lanternox_files::ProjectFileManager(rom_path).dir()));
}

TEST_F(RomProjectTest, FirstHandlerOptionsWinAndAreUsedOnSave) {
    auto first = project->open_file_in_rom(FILE_A, TEXT_HANDLER, encoding("first"));
    auto second = project->open_file_in_rom(FILE_A, TEXT_HANDLER, encoding("second"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->read_with, "first");

    second->text = "edited";
    project->mark_as_modified(FILE_A);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(file_text(rom_on_disk(), FILE_A), "[first]edited");
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(RomProjectTest, PlainAndThreadsafeOpensShareOneModelAndOneContext) {
    auto context = project->open_file_in_rom(FILE_A, TEXT_HANDLER, THREADSAFE);
    auto plain = project->open_file_in_rom(FILE_A, TEXT_HANDLER);
    auto again = project->open_file_in_rom(FILE_A, TEXT_HANDLER, THREADSAFE);
    EXPECT_EQ(context, again);
    {
        auto entered = context->enter();
        EXPECT_EQ(&*entered, plain.get());
    }
    EXPECT_TRUE(project->is_opened(FILE_A));
    EXPECT_FALSE(project->is_opened(FILE_B));

    // A thread-safe edit marked by path is saved from inside the context.
    context->enter()->text = "from a worker";
    project->mark_as_modified(FILE_A);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(file_text(rom_on_disk(), FILE_A), "[none]from a worker");
}

TEST_F(RomProjectTest, Sir0FilesAreUnwrappedOnOpenAndWrappedOnSave) {
    auto wrapped = project->open_sir0_file_in_rom<WrappedText>(FILE_WRAPPED);
    EXPECT_EQ(wrapped->text, "inside");
    auto context = project->open_sir0_file_in_rom<WrappedText>(FILE_WRAPPED, THREADSAFE);
    EXPECT_EQ(&*context->enter(), wrapped.get());

    wrapped->text = "changed inside";
    project->mark_as_modified(*wrapped);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    const nds::Rom saved = rom_on_disk();
    auto container = SIR0.deserialize(saved.get_file(FILE_WRAPPED));
    EXPECT_EQ(SIR0.unwrap_obj<WrappedText>(*container)->text, "changed inside");
}

TEST_F(RomProjectTest, SpriteConfigurationIsAddedByItsFirstSaveAndCached) {
    ASSERT_FALSE(project->file_exists(lanternox_files::SPRCONF_FILENAME));
    auto sprconf = project->open_sprconf();
    EXPECT_TRUE(sprconf->sprites.empty());
    EXPECT_FALSE(project->file_exists(lanternox_files::SPRCONF_FILENAME));
    EXPECT_FALSE(project->has_modifications());
    EXPECT_TRUE(project->is_opened(lanternox_files::SPRCONF_FILENAME));
    EXPECT_EQ(project->open_sprconf(), sprconf);
    EXPECT_EQ(&*project->open_sprconf(THREADSAFE)->enter(), sprconf.get());

    lanternox_files::Pmd2Sprite sprite;
    sprite.id = 7;
    sprite.indices[0] = lanternox_files::Pmd2Index{0, {"Walk"}};
    sprconf->sprites[7] = sprite;
    project->mark_as_modified(lanternox_files::SPRCONF_FILENAME);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    nds::Rom saved = rom_on_disk();
    ASSERT_TRUE(saved.file_exists(lanternox_files::SPRCONF_FILENAME));
    auto reread = lanternox_files::FileType::SPRCONF.load(saved);
    EXPECT_EQ(reread->sprites, sprconf->sprites);
}

TEST_F(RomProjectTest, MarkingByModelMarksThatModelsOwnPath) {
    auto a = project->open_file_in_rom(FILE_A, TEXT_HANDLER);
    auto b = project->open_file_in_rom(FILE_B, TEXT_HANDLER);
    ASSERT_NE(a, b);
    ASSERT_EQ(a->text, b->text);

    project->mark_as_modified(*b);
    EXPECT_TRUE(project->has_modifications());
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    nds::Rom saved = rom_on_disk();
    EXPECT_EQ(file_text(saved, FILE_A), "same");
    EXPECT_EQ(file_text(saved, FILE_B), "[none]same");
}

TEST_F(RomProjectTest, MarkingWhatIsNotCachedIsAProgrammingError) {
    auto a = project->open_file_in_rom(FILE_A, TEXT_HANDLER);
    auto context = project->open_file_in_rom(FILE_A, TEXT_HANDLER, THREADSAFE);
    TextModel stranger;
    stranger.text = a->text;

    EXPECT_THROW(project->mark_as_modified(FILE_B), std::logic_error);
    EXPECT_THROW(project->mark_as_modified(stranger), std::logic_error);
    EXPECT_THROW(project->mark_as_modified(*context), std::logic_error);
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(RomProjectTest, OpeningAMissingPathCachesNothing) {
    EXPECT_THROW(project->open_file_in_rom("TEST/missing.txt", TEXT_HANDLER), nds::FileNotFoundError);
    EXPECT_FALSE(project->is_opened("TEST/missing.txt"));
}

TEST_F(RomProjectTest, CreateNewFileCachesAFreshModelReadFromTheWrittenBytes) {
    TextModel given;
    given.text = "created";
    auto bytes = project->create_new_file("TEST/new.txt", given, TEXT_HANDLER, encoding("utf-8"));
    EXPECT_EQ(bytes, bytes_of("[utf-8]created"));
    EXPECT_FALSE(project->has_modifications());

    auto opened = project->open_file_in_rom("TEST/new.txt", TEXT_HANDLER, encoding("ignored"));
    EXPECT_NE(opened.get(), &given);
    EXPECT_EQ(opened->text, "[utf-8]created");
    EXPECT_EQ(opened->read_with, "utf-8");
    EXPECT_TRUE(project->file_exists("TEST/new.txt"));

    EXPECT_THROW(project->create_new_file(FILE_A, given, TEXT_HANDLER), nds::FileExistsError);
}

TEST_F(RomProjectTest, FilesWithExtension) {
    EXPECT_TRUE(project->get_files_with_ext("txt", "NO_SUCH_FOLDER").empty());
    auto in_folder = project->get_files_with_ext("txt", "TEST");
    std::sort(in_folder.begin(), in_folder.end());
    EXPECT_EQ(in_folder, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    auto everywhere = project->get_files_with_ext("txt");
    EXPECT_NE(std::find(everywhere.begin(), everywhere.end(), FILE_C), everywhere.end());
    EXPECT_EQ(project->get_rom_folder("TEST").files.size(), 4u);  // the three texts and the wrapped file

    project->ensure_dir("NEW/SUB");
    EXPECT_TRUE(project->get_files_with_ext("txt", "NEW/SUB").empty());
    project->create_file_manually("NEW/SUB/raw.txt", bytes_of("raw"));
    EXPECT_TRUE(project->has_modifications());
    EXPECT_EQ(project->open_file_manually("NEW/SUB/raw.txt"), bytes_of("raw"));
}

TEST_F(RomProjectTest, ModifyBinaryWritesBackAndMarks) {
    struct Case {
        std::function<void(RomProject&, const RomProject::BinaryChange&)> modify;
        std::function<std::vector<uint8_t>(const nds::Rom&)> read;
    };
    const std::vector<Case> cases = {
        {[](RomProject& p, const auto& change) { p.modify_binary(BinaryName::ARM9, change); },
         [](const nds::Rom& rom) { return rom.arm9(); }},
        {[](RomProject& p, const auto& change) { p.modify_binary("overlay13", change); },
         [](const nds::Rom& rom) { return rom.overlay(13).data; }},
        {[](RomProject& p, const auto& change) {
             p.modify_binary(p.load_rom_data()->bin_sections.overlay29(), change);
         },
         [](const nds::Rom& rom) { return rom.overlay(29).data; }},
        {[](RomProject& p, const auto& change) { p.modify_binary("arm7", change); },
         [](const nds::Rom& rom) { return rom.arm7(); }},
        {[](RomProject& p, const auto& change) { p.modify_binary("overlay35", change); },
         [](const nds::Rom& rom) { return rom.overlay(35).data; }},
    };
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& c : cases) {
        c.modify(*project, [](std::vector<uint8_t>& bytes) {
            bytes.at(0) ^= 0xff;
            bytes.at(bytes.size() - 1) ^= 0x5a;
        });
        std::vector<uint8_t> before = c.read(nds::Rom::from_bytes(demo_rom_bytes()));
        before.at(0) ^= 0xff;
        before.at(before.size() - 1) ^= 0x5a;
        expected.push_back(before);
    }
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), expected[0]);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_13), expected[1]);
    EXPECT_EQ(project->get_binary("arm7"), expected[3]);
    std::vector<uint8_t> seen;
    project->read_binary(project->load_rom_data()->bin_sections.get("overlay35"),
                         [&](std::span<const uint8_t> bytes) { seen.assign(bytes.begin(), bytes.end()); });
    EXPECT_EQ(seen, expected[4]);
    EXPECT_TRUE(project->has_modifications());

    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    nds::Rom saved = rom_on_disk();
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].read(saved), expected[i]) << "case " << i;
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(RomProjectTest, ModifyBinaryLeavesTheBinaryAloneWhenTheChangeFails) {
    auto before = project->get_binary(BinaryName::OVERLAY_10);
    EXPECT_THROW(project->modify_binary(BinaryName::OVERLAY_10,
                                        [](std::vector<uint8_t>& bytes) {
                                            bytes.assign(bytes.size(), 0);
                                            throw std::runtime_error("half done");
                                        }),
                 std::runtime_error);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_10), before);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_THROW(project->get_binary("overlay99"), lanternox_files::Error);
}

TEST_F(RomProjectTest, SaveWithoutModificationsStillWritesTheFile) {
    write_file(rom_path, bytes_of("clobbered"));
    ASSERT_FALSE(project->has_modifications());
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(rom_on_disk().name(), "LANTERNOXDMO");
    EXPECT_FALSE(fs::exists(backup_path()));
}

TEST_F(RomProjectTest, SaveFileManuallyDropsTheCachedModelButNotAnOlderContext) {
    auto old_model = project->open_file_in_rom(FILE_A, TEXT_HANDLER, encoding("first"));
    auto old_context = project->open_file_in_rom(FILE_A, TEXT_HANDLER, THREADSAFE);
    old_model->text = "stale edit";
    project->mark_as_modified(FILE_A);

    project->save_file_manually(FILE_A, bytes_of("written raw"));
    EXPECT_FALSE(project->is_opened(FILE_A));
    EXPECT_TRUE(project->has_modifications());

    auto new_model = project->open_file_in_rom(FILE_A, TEXT_HANDLER, encoding("second"));
    EXPECT_NE(new_model, old_model);
    EXPECT_EQ(new_model->text, "written raw");
    EXPECT_EQ(new_model->read_with, "second");
    EXPECT_EQ(&*old_context->enter(), old_model.get());
    EXPECT_NE(project->open_file_in_rom(FILE_A, TEXT_HANDLER, THREADSAFE), old_context);

    // The dropped model's mark went with it: the save writes the raw bytes instead of failing.
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(file_text(rom_on_disk(), FILE_A), "written raw");
}

TEST_F(RomProjectTest, PrepareSaveModelChecksTheModelItSaves) {
    auto a = project->open_file_in_rom(FILE_A, TEXT_HANDLER);
    auto b = project->open_file_in_rom(FILE_B, TEXT_HANDLER);
    EXPECT_THROW(project->prepare_save_model(FILE_A, b.get()), lanternox_files::Error);
    project->prepare_save_model(FILE_A, a.get());
    EXPECT_EQ(project->open_file_manually(FILE_A), bytes_of("[none]same"));
    EXPECT_THROW(project->prepare_save_model(FILE_C), std::logic_error);
}

// The script debugger opens and saves scripts from threads of its own while the main thread goes
// on using the project. Every opener of a path, on whichever thread, gets the one model the first
// opener read, and a save made meanwhile writes what was saved.
TEST_F(RomProjectTest, ThreadsOpeningAndSavingShareOneModelPerPath) {
    constexpr int FILES = 64;
    constexpr int OPENERS = 4;  // the main thread among them
    std::vector<std::string> paths;
    for (int i = 0; i < FILES; ++i) {
        paths.push_back("TEST/t" + std::to_string(i) + ".txt");
        project->create_file_manually(paths.back(), bytes_of("text " + std::to_string(i)));
    }
    std::vector<std::vector<const TextModel*>> seen(OPENERS, std::vector<const TextModel*>(FILES));
    std::mutex failures_lock;
    std::vector<std::string> failures;
    auto record_failure = [&](const std::exception& e) {
        std::lock_guard guard(failures_lock);
        failures.emplace_back(e.what());
    };
    std::latch start(OPENERS + 1);
    auto open_all = [&](int who) {
        start.arrive_and_wait();
        try {
            for (int i = 0; i < FILES; ++i) {
                if ((i + who) % 2 == 0) {
                    seen[who][i] = project->open_file_in_rom(paths[i], TEXT_HANDLER).get();
                } else {
                    seen[who][i] = &*project->open_file_in_rom(paths[i], TEXT_HANDLER, THREADSAFE)->enter();
                }
            }
        } catch (const std::exception& e) {
            record_failure(e);
        }
    };
    // A debugger save: one script changed inside its context, put into the ROM, the ROM written.
    auto save_first = [&] {
        start.arrive_and_wait();
        try {
            auto context = project->open_file_in_rom(paths[0], TEXT_HANDLER, THREADSAFE);
            {
                auto entered = context->enter();
                entered->text = "saved by the debugger";
                project->prepare_save_model(paths[0], &*entered);
            }
            project->save_as_is();
        } catch (const std::exception& e) {
            record_failure(e);
        }
    };
    std::vector<std::thread> threads;
    for (int who = 1; who < OPENERS; ++who) threads.emplace_back(open_all, who);
    threads.emplace_back(save_first);
    open_all(0);
    for (auto& thread : threads) thread.join();

    ASSERT_TRUE(failures.empty()) << failures.front();
    for (int i = 0; i < FILES; ++i) {
        SCOPED_TRACE(paths[i]);
        const auto cached = project->open_file_in_rom(paths[i], TEXT_HANDLER);
        for (int who = 0; who < OPENERS; ++who) EXPECT_EQ(seen[who][i], cached.get()) << "opener " << who;
        if (i > 0) {
            EXPECT_EQ(cached->text, "text " + std::to_string(i));
        }
    }
    EXPECT_EQ(file_text(rom_on_disk(), paths[0]), "[none]saved by the debugger");
}

TEST_F(RomProjectTest, HeaderTextsTheContainerCannotStoreAreRefusedUnchanged) {
    enum Field { TITLE, CODE };
    struct Case {
        Field field;
        const char* text;
        bool stored;
    };
    const Case cases[] = {
        {TITLE, "NEW TITLE", true},
        {TITLE, "TWELVE CHARS", true},
        {TITLE, "THIRTEEN CHRS", false},  // longer than the field
        {TITLE, "T\xc3\x8bTLE", false},   // not ASCII
        {CODE, "ABCD", true},
        {CODE, "ABCDE", false},
        {CODE, "\xc3\xa9X", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto get = [&] { return c.field == TITLE ? project->get_rom_name() : project->get_id_code(); };
        auto set = [&] { c.field == TITLE ? project->set_rom_name(c.text) : project->set_id_code(c.text); };
        const std::string before = get();
        if (c.stored) {
            set();
            EXPECT_EQ(get(), c.text);
        } else {
            EXPECT_THROW(set(), lanternox_files::UserValueError);
            EXPECT_EQ(get(), before);
        }
    }
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(RomProjectTest, AFailedWriteKeepsTheBackupAndTheUnsavedChanges) {
    auto a = project->open_file_in_rom(FILE_A, TEXT_HANDLER);
    a->text = "unsaved";
    project->mark_as_modified(FILE_A);
    project->force_mark_as_modified();
    const auto old_bytes = read_file(rom_path);

    // A folder where the new ROM is written first makes the write fail (also as root).
    fs::create_directory(lxbase::temporary_path_for(rom_path));
    save_and_wait(*project, host);
    EXPECT_FALSE(host.saved);
    ASSERT_TRUE(host.error);
    EXPECT_TRUE(project->has_modifications());
    EXPECT_EQ(read_file(rom_path), old_bytes);
    ASSERT_TRUE(fs::exists(backup_path()));
    EXPECT_EQ(read_file(backup_path()), old_bytes);

    // Once writing works again the same save goes through and clears everything.
    fs::remove(lxbase::temporary_path_for(rom_path));
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_FALSE(project->has_modifications());
    EXPECT_FALSE(fs::exists(backup_path()));
    EXPECT_EQ(file_text(rom_on_disk(), FILE_A), "[none]unsaved");
}

TEST_F(RomProjectTest, SaveAsWritesBesideTheNewNameAndLeavesTheOldFile) {
    const auto old_bytes = read_file(rom_path);
    const fs::path other_dir = temp.path() / "elsewhere";
    fs::create_directory(other_dir);
    const fs::path new_path = other_dir / "copy.nds";

    // A failing Save As over an existing file leaves its backup in the new file's project folder.
    write_file(new_path, bytes_of("previous content"));
    fs::create_directory(lxbase::temporary_path_for(new_path));
    project->set_filename(new_path);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.error);
    EXPECT_EQ(read_file(lanternox::backup_path_for(new_path)), bytes_of("previous content"));
    EXPECT_FALSE(fs::exists(backup_path()));

    fs::remove(lxbase::temporary_path_for(new_path));
    fs::remove(new_path);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(nds::Rom::from_file(new_path).name(), "LANTERNOXDMO");
    EXPECT_FALSE(fs::exists(lanternox::backup_path_for(new_path)));
    EXPECT_EQ(read_file(rom_path), old_bytes);
}

TEST_F(RomProjectTest, ABackupThatCannotBeRemovedAfterTheWriteIsLoggedAndTheSaveSucceeds) {
    // A folder where the backup lies cannot be removed as a file. Saving to a new name, so that no
    // backup is made over it and only the removal meets it.
    const fs::path new_path = temp.path() / "fresh.nds";
    fs::create_directories(lanternox::backup_path_for(new_path));
    std::ostringstream log_text;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_text);
    auto log = lanternox::get_logger("lanternox.core.rom_project");
    log->sinks().push_back(sink);
    project->set_filename(new_path);
    save_and_wait(*project, host);
    std::erase(log->sinks(), sink);

    EXPECT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(nds::Rom::from_file(new_path).name(), "LANTERNOXDMO");
    EXPECT_NE(log_text.str().find("The ROM was saved, but its backup " + lanternox::backup_path_for(new_path).string() +
                                  " could not be removed: "),
              std::string::npos)
        << log_text.str();
}

TEST_F(RomProjectTest, SavedFileKeepsItsPermissions) {
    fs::permissions(rom_path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_EQ(fs::status(rom_path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(RomProjectTest, SavingThroughALinkReplacesTheLinkedFile) {
    const fs::path link = temp.path() / "link.nds";
    fs::create_symlink(rom_path, link);
    project->set_filename(link);
    project->set_rom_name("VIA LINK");
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(rom_on_disk().name(), "VIA LINK");
}

}  // namespace
}  // namespace lanternox_test
