// The project's building blocks that need no ROM: binary names, movable string blocks, the backup
// decision and texts, and model contexts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <regex>

#include "lanternox/core/project/backup_restore.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox/core/locale/string_block_names.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/support/project_test_support.h"

namespace lanternox_test {
namespace {

using namespace lanternox;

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
    // Ties the table to BinaryName::ALL, so a value added there without a row here fails at once
    // instead of going untested.
    ASSERT_EQ(std::size(cases), BinaryName::ALL.size());
    for (const auto& c : cases) {
        EXPECT_STREQ(c.binary.xml_name(), c.xml_name);
        EXPECT_EQ(c.binary.to_string(), c.xml_name);
        EXPECT_EQ(c.binary.debug_string(), c.debug);
        // Every XML name must parse back to the same value, which keeps xml_name and from_xml_name
        // inverse to each other.
        auto back = BinaryName::from_xml_name(c.xml_name);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->value, c.binary.value);
    }
    // An overlay that is not in the set and a name in the wrong letter case both give no value:
    // the lookup accepts only the exact names above.
    EXPECT_FALSE(BinaryName::from_xml_name("overlay1").has_value());
    EXPECT_FALSE(BinaryName::from_xml_name("ARM9").has_value());
}

TEST(StringBlockNamesTest, MonsterBlocksFollowTheListExpansion) {
    // The switch is state that xml_name reads, and it is changed again below. ITEM_NAMES shows
    // that only the monster blocks follow it. The test ends with the switch off.
    set_pokemon_string_blocks(true);
    EXPECT_EQ(xml_name(StringType::POKEMON_NAMES), "New Pokemon Names");
    EXPECT_EQ(xml_name(StringType::POKEMON_CATEGORIES), "New Pokemon Categories");
    EXPECT_EQ(xml_name(StringType::ITEM_NAMES), "Item Names");
    set_pokemon_string_blocks(false);
    EXPECT_EQ(xml_name(StringType::POKEMON_NAMES), "Pokemon Names");
    EXPECT_EQ(xml_name(StringType::POKEMON_CATEGORIES), "Pokemon Categories");
}

TEST(BackupRestoreTest, OnlyAnExplicitChoiceTouchesTheFiles) {
    struct Case {
        int response;
        BackupAction action;
    };
    // Only the two explicit responses lead to an action on the files. Every other code cancels the
    // open, including GTK's built-in codes and an unused positive code.
    const Case cases[] = {
        {BACKUP_RESPONSE_LOAD_BACKUP, BackupAction::RESTORE_BACKUP},
        {BACKUP_RESPONSE_LOAD_AS_IS, BackupAction::DELETE_BACKUP},
        {-4, BackupAction::CANCEL_OPEN},  // GTK_RESPONSE_DELETE_EVENT: Escape or the close button
        {-1, BackupAction::CANCEL_OPEN},  // GTK_RESPONSE_NONE: the dialog was destroyed
        {2, BackupAction::CANCEL_OPEN},
    };
    // The response is streamed into the message, so a failing case names its code.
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
    // In both arrays the access entry is UTIME_OMIT, so only the modification time changes. Zero
    // nanoseconds gives the whole-second form, and 250000000 ns gives the fraction .250000.
    ASSERT_EQ(::utimensat(AT_FDCWD, rom.c_str(), whole, 0), 0);
    struct timespec fraction[2] = {{0, UTIME_OMIT}, {1700000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, backup.c_str(), fraction, 0), 0);

    // Any date and clock time are accepted, so the check does not depend on how seconds become a
    // date. Only the fraction and the sizes, 5 and 7 from the written lengths, are pinned.
    const std::regex whole_form(R"(Last modified: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d - Size: 5)");
    const std::regex fraction_form(R"(Last modified: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.250000 - Size: 7)");
    EXPECT_TRUE(std::regex_match(describe_backup_candidate(rom), whole_form)) << describe_backup_candidate(rom);
    EXPECT_TRUE(std::regex_match(describe_backup_candidate(backup), fraction_form))
        << describe_backup_candidate(backup);

    struct Case {
        bool rom_is_intact;
        const char* starts_with;
        const char* load_as_is_says;
        int default_response;
    };
    // An intact ROM explains that the backup is the state before the last save and defaults to
    // loading as it is. A damaged ROM defaults to restoring the backup.
    const Case cases[] = {
        {true,
         "The ROM file is complete; the backup holds the ROM as it was before the last save.\nDo you want to "
         "restore the backup?\n",
         "Lanternox will load the ROM file as it is.", BACKUP_RESPONSE_LOAD_AS_IS},
        {false, "Do you want to restore the backup?\n",
         "Lanternox will attempt to load the (potentially) corrupted ROM file.", BACKUP_RESPONSE_LOAD_BACKUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rom_is_intact);
        BackupQuestion question = make_backup_question(rom, backup, c.rom_is_intact);
        EXPECT_EQ(question.text,
                  "There was a backup file for this ROM found. This indicates that the ROM was corrupted when "
                  "Lanternox tried to save it last.");
        // The question ends with each file described exactly as describe_backup_candidate gives it
        // on its own, after a blank line.
        const std::string tail = "\n\nOriginal ROM: " + describe_backup_candidate(rom) +
                                 "\nBackup ROM: " + describe_backup_candidate(backup);
        ASSERT_GE(question.secondary_text.size(), tail.size());
        EXPECT_EQ(question.secondary_text.substr(question.secondary_text.size() - tail.size()), tail);
        // rfind with position 0 returns 0 only when the text starts with the given prefix.
        EXPECT_EQ(question.secondary_text.rfind(c.starts_with, 0), 0u) << question.secondary_text;
        EXPECT_NE(question.secondary_text.find(c.load_as_is_says), std::string::npos) << question.secondary_text;
        EXPECT_EQ(question.rom_is_intact, c.rom_is_intact);
        EXPECT_EQ(backup_default_response(question), c.default_response);
    }
}

TEST(BackupRestoreTest, SameBytesIsDecidedByContentOrIdentity) {
    TempDir temp;
    // 3 << 20 is 3145728 bytes. The (i >> 16) term shifts the repeating i * 13 pattern every 65536
    // bytes, so blocks at different offsets do not hold identical bytes.
    std::vector<uint8_t> big(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13 + (i >> 16));
    std::vector<uint8_t> big_last_differs = big;
    // Differs only in the final byte, so a comparison that stops early or skips the tail would
    // wrongly report the files as equal.
    big_last_differs.back() ^= 1;
    std::vector<uint8_t> big_one_longer = big;
    big_one_longer.push_back(0);

    const fs::path a = temp.path() / "a.bin";
    const fs::path b = temp.path() / "b.bin";
    struct Case {
        const char* name;
        std::vector<uint8_t> a, b;
        bool same;
    };
    const Case cases[] = {
        {"equal", big, big, true},
        {"last byte differs", big, big_last_differs, false},
        {"one longer", big, big_one_longer, false},
        {"both empty", {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(a, c.a);
        write_file(b, c.b);
        EXPECT_EQ(files_have_same_bytes(a, b), c.same);
        // Both argument orders are checked, so the result cannot depend on which file is the
        // longer or is read first.
        EXPECT_EQ(files_have_same_bytes(b, a), c.same);
    }

    // Two names of one file; a missing file is never the same.
    fs::remove(b);
    // b becomes a second name for a's file, so both names always hold the same bytes.
    fs::create_hard_link(a, b);
    EXPECT_TRUE(files_have_same_bytes(a, b));
    EXPECT_FALSE(files_have_same_bytes(a, temp.path() / "missing"));
    // A path that cannot be read never counts as the same, not even as itself.
    EXPECT_FALSE(files_have_same_bytes(temp.path() / "missing", temp.path() / "missing"));
}

TEST(BackupRestoreTest, BackupLiesInTheProjectFolderOfTheRom) {
    const fs::path rom = "/some/where/game.nds";
    // The backup sits in the ROM's project folder, so two ROMs with one file name in different
    // folders get different backups.
    EXPECT_EQ(backup_path_for(rom), lanternox_files::ProjectFileManager::project_dir_of(rom) / BACKUP_NAME);
    EXPECT_NE(backup_path_for(rom), backup_path_for("/other/place/game.nds"));
}

TEST(BackupRestoreTest, ActionsOnTheFiles) {
    TempDir temp;
    const fs::path rom = temp.path() / "game.nds";
    const fs::path backup = temp.path() / "backup.bin";
    // Every action starts from fresh files, because the first two remove the backup.
    auto reset = [&] {
        write_file(rom, bytes_of("rom"));
        write_file(backup, bytes_of("backup"));
    };

    reset();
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
    // outer keeps the context held for most of the test. Its hold is what the other thread must
    // wait for.
    auto outer = context.enter();
    {
        auto inner = context.enter();  // the same thread enters again without deadlock
        inner->text = "inner";
        EXPECT_EQ(&*inner, model.get());
    }
    // enter_model returns the same object seen through its lanternox_files::Model base, while
    // outer still holds the context.
    EXPECT_EQ(&context.enter_model().get(), static_cast<lanternox_files::Model*>(model.get()));

    std::atomic<bool> entered_elsewhere{false};
    // std::launch::async forces a separate thread. Under the default policy the lambda could run
    // deferred on this thread inside get().
    auto other = std::async(std::launch::async, [&] {
        auto entered = context.enter();
        entered_elsewhere = true;
        return entered->text;
    });
    // Not entering within 100 ms shows the other thread is blocked while outer is held.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(entered_elsewhere);
    // This is written before the release, so reading "released" on the other side proves that
    // thread entered only after outer let go.
    outer->text = "released";
    { auto drop = std::move(outer); }
    // get waits for the other thread to finish and returns the text it read.
    EXPECT_EQ(other.get(), "released");
}

}  // namespace
}  // namespace lanternox_test
