// The project's building blocks that need no ROM: binary names, movable string blocks, the backup
// decision and texts, model contexts, and the crash-safe file writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <regex>

#include "lanternox/core/backup_restore.h"
#include "lanternox/core/binary_name.h"
#include "lanternox/core/model_context.h"
#include "lanternox/core/rom_project_file_io.h"
#include "lanternox/core/string_block_names.h"
#include "lanternox/core/string_type.h"
#include "project_test_support.h"

namespace lanternox_test {
namespace {

using namespace lanternox;
namespace file_io = lanternox::rom_project_file_io;

// Each binary name has an XML form, which `to_string` repeats, plus a debug form, and the XML form
// must convert back to the same value.
TEST(BinaryNameTest, NamesAndForms) {
    struct Case {
        BinaryName binary;
        const char* xml_name;
        const char* debug;
    };
    const Case cases[] = {
        {BinaryName::ARM9, "arm9", "BinaryName.ARM9"},
        {BinaryName::OVERLAY_00, "overlay0", "BinaryName.OVERLAY_00"},
        {BinaryName::OVERLAY_09, "overlay9", "BinaryName.OVERLAY_09"},
        {BinaryName::OVERLAY_10, "overlay10", "BinaryName.OVERLAY_10"},
        {BinaryName::OVERLAY_11, "overlay11", "BinaryName.OVERLAY_11"},
        {BinaryName::OVERLAY_13, "overlay13", "BinaryName.OVERLAY_13"},
        {BinaryName::OVERLAY_29, "overlay29", "BinaryName.OVERLAY_29"},
    };
    // The table must cover every member of `BinaryName::ALL`, so a binary added there fails here
    // until it gets a row.
    ASSERT_EQ(std::size(cases), BinaryName::ALL.size());
    for (const auto& c : cases) {
        EXPECT_STREQ(c.binary.xml_name(), c.xml_name);
        EXPECT_EQ(c.binary.to_string(), c.xml_name);
        EXPECT_EQ(c.binary.debug_string(), c.debug);
        auto back = BinaryName::from_xml_name(c.xml_name);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->value, c.binary.value);
    }
    // Parsing is exact: an overlay number absent from the set and the upper-case spelling are both
    // rejected.
    EXPECT_FALSE(BinaryName::from_xml_name("overlay1").has_value());
    EXPECT_FALSE(BinaryName::from_xml_name("ARM9").has_value());
}

// `set_pokemon_string_blocks` switches process-wide state that changes the XML names of the
// monster blocks only; item names keep theirs either way, and the test ends with the switch off.
TEST(StringBlockNamesTest, MonsterBlocksFollowTheListExpansion) {
    set_pokemon_string_blocks(true);
    EXPECT_EQ(xml_name(StringType::POKEMON_NAMES), "New Pokemon Names");
    EXPECT_EQ(xml_name(StringType::POKEMON_CATEGORIES), "New Pokemon Categories");
    EXPECT_EQ(xml_name(StringType::ITEM_NAMES), "Item Names");
    set_pokemon_string_blocks(false);
    EXPECT_EQ(xml_name(StringType::POKEMON_NAMES), "Pokemon Names");
    EXPECT_EQ(xml_name(StringType::POKEMON_CATEGORIES), "Pokemon Categories");
}

// Only the two explicit responses act on the files; every other value, including unknown ones such
// as 2, cancels the open.
TEST(BackupRestoreTest, OnlyAnExplicitChoiceTouchesTheFiles) {
    struct Case {
        int response;
        BackupAction action;
    };
    const Case cases[] = {
        {BACKUP_RESPONSE_LOAD_BACKUP, BackupAction::RESTORE_BACKUP},
        {BACKUP_RESPONSE_LOAD_AS_IS, BackupAction::DELETE_BACKUP},
        {-4, BackupAction::CANCEL_OPEN},  // GTK_RESPONSE_DELETE_EVENT: Escape or the close button
        {-1, BackupAction::CANCEL_OPEN},  // GTK_RESPONSE_NONE: the dialog was destroyed
        {2, BackupAction::CANCEL_OPEN},
    };
    for (const auto& c : cases) EXPECT_EQ(backup_action_for_response(c.response), c.action) << c.response;
}

TEST(BackupRestoreTest, QuestionDescribesBothFiles) {
    TempDir temp;
    const fs::path rom = temp.path() / "game.nds";
    const fs::path backup = temp.path() / "backup.bin";
    write_file(rom, bytes_of("12345"));
    write_file(backup, bytes_of("1234567"));
    // A whole second: no fraction shown. A fraction: exactly six digits.
    struct timespec whole[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, rom.c_str(), whole, 0), 0);
    struct timespec fraction[2] = {{0, UTIME_OMIT}, {1700000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, backup.c_str(), fraction, 0), 0);

    const std::regex whole_form(R"(Last modified: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d - Size: 5)");
    // 250000000 ns is shown as ".250000": microseconds, always six digits, while a whole second
    // shows no fraction at all.
    const std::regex fraction_form(R"(Last modified: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.250000 - Size: 7)");
    EXPECT_TRUE(std::regex_match(describe_backup_candidate(rom), whole_form)) << describe_backup_candidate(rom);
    EXPECT_TRUE(std::regex_match(describe_backup_candidate(backup), fraction_form))
        << describe_backup_candidate(backup);

    BackupQuestion question = make_backup_question(rom, backup);
    EXPECT_EQ(question.text,
              "There was a backup file for this ROM found. This indicates that the ROM was corrupted when Lanternox "
              "tried to save it last.");
    const std::string tail =
        "\n\nOriginal ROM: " + describe_backup_candidate(rom) + "\nBackup ROM: " + describe_backup_candidate(backup);
    ASSERT_GE(question.secondary_text.size(), tail.size());
    EXPECT_EQ(question.secondary_text.substr(question.secondary_text.size() - tail.size()), tail);
    EXPECT_EQ(question.secondary_text.rfind("Do you want to restore the backup?\n", 0), 0u);
}

TEST(BackupRestoreTest, BackupLiesInTheProjectFolderOfTheRom) {
    const fs::path rom = "/some/where/game.nds";
    // The backup name sits in the ROM's project folder, so two ROMs with the same file name in
    // different folders get different backup paths.
    EXPECT_EQ(backup_path_for(rom), lanternox_files::ProjectFileManager::project_dir_of(rom) / BACKUP_NAME);
    EXPECT_NE(backup_path_for(rom), backup_path_for("/other/place/game.nds"));
}

TEST(BackupRestoreTest, ActionsOnTheFiles) {
    TempDir temp;
    const fs::path rom = temp.path() / "game.nds";
    const fs::path backup = temp.path() / "backup.bin";
    // Both files are rewritten before each action, so every case starts from the same two
    // contents.
    auto reset = [&] {
        write_file(rom, bytes_of("rom"));
        write_file(backup, bytes_of("backup"));
    };

    reset();
    // Restoring moves the backup over the ROM: the ROM gets the backup's bytes and the backup name
    // disappears.
    apply_backup_action(BackupAction::RESTORE_BACKUP, rom, backup);
    EXPECT_EQ(read_file(rom), bytes_of("backup"));
    EXPECT_FALSE(fs::exists(backup));

    reset();
    apply_backup_action(BackupAction::DELETE_BACKUP, rom, backup);
    EXPECT_EQ(read_file(rom), bytes_of("rom"));
    EXPECT_FALSE(fs::exists(backup));

    reset();
    apply_backup_action(BackupAction::CANCEL_OPEN, rom, backup);
    EXPECT_EQ(read_file(rom), bytes_of("rom"));
    EXPECT_EQ(read_file(backup), bytes_of("backup"));
}

TEST(ModelContextTest, ReentrantForItsHolderAndExclusiveAgainstOthers) {
    auto model = std::make_shared<TextModel>();
    ModelContext<TextModel> context(model);
    auto outer = context.enter();
    {
        auto inner = context.enter();  // the same thread enters again without deadlock
        inner->text = "inner";
        EXPECT_EQ(&*inner, model.get());
    }
    // `enter_model` yields the same object seen through the base `Model` type.
    EXPECT_EQ(&context.enter_model().get(), static_cast<lanternox_files::Model*>(model.get()));

    std::atomic<bool> entered_elsewhere{false};
    // The other thread must block on `enter()` while `outer` is held; the 100 ms wait expecting a
    // timeout checks that it has not got in.
    auto other = std::async(std::launch::async, [&] {
        auto entered = context.enter();
        entered_elsewhere = true;
        return entered->text;
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(entered_elsewhere);
    // The text is set before release, so the value the other thread returns proves it entered only
    // after `outer` was dropped.
    outer->text = "released";
    { auto drop = std::move(outer); }
    EXPECT_EQ(other.get(), "released");
}

TEST(RomProjectFileIoTest, AtomicWriteReplacesAndCleansUp) {
    TempDir temp;
    const fs::path target = temp.path() / "file.bin";
    // The write goes through `temporary_path_for(target)` and replaces the target, leaving no
    // temporary behind.
    file_io::write_file_atomically(target, bytes_of("first"));
    EXPECT_EQ(read_file(target), bytes_of("first"));

    // A stale temporary file from a cut-off write is replaced, not appended to.
    write_file(file_io::temporary_path_for(target), bytes_of("stale and longer than the new content"));
    file_io::write_file_atomically(target, bytes_of("second"));
    EXPECT_EQ(read_file(target), bytes_of("second"));
    EXPECT_FALSE(fs::exists(file_io::temporary_path_for(target)));

    // Something else under the temporary name is left alone and the target keeps its content.
    fs::create_directory(file_io::temporary_path_for(target));
    // A directory under the temporary name makes the write fail with `filesystem_error`; the
    // target and the directory both stay.
    EXPECT_THROW(file_io::write_file_atomically(target, bytes_of("third")), fs::filesystem_error);
    EXPECT_EQ(read_file(target), bytes_of("second"));
    EXPECT_TRUE(fs::is_directory(file_io::temporary_path_for(target)));
    fs::remove(file_io::temporary_path_for(target));

    // A planted link under the temporary name is never written through.
    const fs::path victim = temp.path() / "victim";
    write_file(victim, bytes_of("victim"));
    // The link at the temporary name points at victim; after the write the target has the new
    // bytes and victim is unchanged.
    fs::create_symlink(victim, file_io::temporary_path_for(target));
    file_io::write_file_atomically(target, bytes_of("fourth"));
    EXPECT_EQ(read_file(target), bytes_of("fourth"));
    EXPECT_EQ(read_file(victim), bytes_of("victim"));
}

TEST(RomProjectFileIoTest, PreservedFileKeepsTheOldContentWhenTheSourceIsReplaced) {
    TempDir temp;
    const fs::path source = temp.path() / "game.nds";
    const fs::path kept = temp.path() / "kept.bin";
    write_file(source, bytes_of("old content"));
    write_file(kept, bytes_of("an older backup"));
    // `preserve_file_as` overwrites the older content of kept with the source's and leaves no
    // temporary file.
    file_io::preserve_file_as(source, kept);
    EXPECT_EQ(read_file(kept), bytes_of("old content"));
    EXPECT_FALSE(fs::exists(file_io::temporary_path_for(kept)));

    // Replacing the source atomically must leave the preserved copy with the old bytes.
    file_io::write_file_atomically(source, bytes_of("new content"));
    EXPECT_EQ(read_file(kept), bytes_of("old content"));
    EXPECT_EQ(read_file(source), bytes_of("new content"));

    // Kept but never replaced (a save that failed after this step): both names are one file, and
    // moving one over the other must still leave one name only.
    file_io::preserve_file_as(source, kept);
    // Under POSIX, `rename` between two names of one file leaves both names, so this checks that
    // kept is really gone and source keeps its content.
    file_io::move_file_over(kept, source);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(read_file(source), bytes_of("new content"));
}

TEST(RomProjectFileIoTest, PreservingAcrossFileSystemsCopies) {
    TempDir temp;
    const fs::path other_device = "/dev/shm";
    struct stat here {
    }, there{};
    // The test runs only when `/dev/shm` is on a different device than the temporary folder;
    // otherwise it is skipped.
    if (::stat(temp.path().c_str(), &here) != 0 || ::stat(other_device.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system to copy across";
    }
    // The process id in the name keeps concurrent runs from sharing one file in the shared folder.
    const fs::path source = other_device / ("lanternox-preserve-" + std::to_string(::getpid()));
    write_file(source, bytes_of("across"));
    const fs::path kept = temp.path() / "kept.bin";
    file_io::preserve_file_as(source, kept);
    // The source is removed before kept is read, so kept must hold its own copy of the bytes.
    fs::remove(source);
    EXPECT_EQ(read_file(kept), bytes_of("across"));
}

TEST(RomProjectFileIoTest, CopyAndMove) {
    TempDir temp;
    const fs::path source = temp.path() / "source.bin";
    // 3 << 20 is 3145728 bytes; the `i >> 12` term changes the pattern every 4096 bytes, so a
    // block written twice or shifted would not compare equal.
    std::vector<uint8_t> big(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    write_file(source, big);

    const fs::path copy = temp.path() / "copy.bin";
    write_file(copy, bytes_of("old"));
    // The copy replaces the existing "old" content entirely.
    file_io::copy_file_atomically(source, copy);
    EXPECT_EQ(read_file(copy), big);
    EXPECT_EQ(read_file(source), big);

    const fs::path moved = temp.path() / "moved.bin";
    file_io::move_file_over(copy, moved);
    EXPECT_EQ(read_file(moved), big);
    EXPECT_FALSE(fs::exists(copy));

    // The earlier move left no file at copy, so this checks that a failed copy from a missing
    // source creates nothing there.
    EXPECT_THROW(file_io::copy_file_atomically(temp.path() / "missing", copy), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(copy));
    file_io::remove_file_durably(temp.path() / "missing");  // nothing to remove is no failure
}

}  // namespace
}  // namespace lanternox_test
