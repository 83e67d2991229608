/*
 * Opens demo ROM images and damaged ones through RomProject, with a TestHost that records the
 * outcome, errors, backup questions and answers. The tests check that a failed open is a user
 * error and leaves no project current. Refused images and edits must name their reason and leave
 * the file unchanged. Patch-dependent settings must follow whichever ROM was opened last. A backup
 * found at open must be offered, and the answer decides which file loads and whether the backup
 * stays.
 */
#include "lanternox/core/project/rom_project.h"

#include <gtest/gtest.h>

#include <glibmm/init.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/crc16.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/patch/unknown_patch_error.h"
#include "nds/layout.h"
#include "lanternox/support/project_test_support.h"

namespace lanternox_test {
namespace {

using lanternox::RomProject;

// --- Opening failures -------------------------------------------------------------------------

class RomProjectOpenTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so Glib and a private config directory are ready
    // for every open that follows.
    static void SetUpTestSuite() {
        Glib::init();
        use_private_config_dir();
    }
    // Fresh for each test. Inside a loop, host.reset() or clearing the questions keeps cases
    // apart.
    TempDir temp;
    TestHost host;
};

TEST_F(RomProjectOpenTest, AFileThatIsNoRomReportsBothSentencesAndLeavesNoProject) {
    const fs::path good = temp.path() / "good.nds";
    write_file(good, demo_rom_bytes());
    // A good ROM is opened first, so the test shows that a failed open also drops a project that
    // is already current.
    ASSERT_TRUE(open_and_wait(good, host));
    ASSERT_NE(RomProject::get_current(), nullptr);

    const fs::path bad = temp.path() / "bad.nds";
    // 1000 bytes of 'x' make a readable file that is not a ROM image, unlike the missing file in
    // the next test.
    write_file(bad, bytes_of(std::string(1000, 'x')));
    ASSERT_TRUE(open_and_wait(bad, host));
    EXPECT_FALSE(host.opened);
    ASSERT_TRUE(host.error);
    EXPECT_TRUE(lanternox_files::is_user_err(host.error));
    EXPECT_EQ(host.error_message(),
              "There was an error trying to read the ROM file. Are you sure you provided a ROM? A ROM usually has "
              "the file extension \".nds\".");
    EXPECT_EQ(RomProject::get_current(), nullptr);
}

TEST_F(RomProjectOpenTest, AnUnreadableFileIsAUserError) {
    // The open fails and still returns true. An error counts as a finished open, unlike the
    // cancelled opens in the backup test, which return false.
    ASSERT_TRUE(open_and_wait(temp.path() / "missing.nds", host));
    ASSERT_TRUE(host.error);
    EXPECT_TRUE(lanternox_files::is_user_err(host.error));
    EXPECT_EQ(RomProject::get_current(), nullptr);
}

// Images and edits the editor knowingly refuses: each is a user error that names the reason, and
// nothing is opened or changed.
TEST_F(RomProjectOpenTest, RefusedImagesAndEditsSayWhy) {
    // Reads a little-endian 32-bit word. Because at() is used, an offset past the end throws.
    auto u32_at = [](const std::vector<uint8_t>& bytes, size_t at) {
        return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 | uint32_t(bytes.at(at + 2)) << 16 |
               uint32_t(bytes.at(at + 3)) << 24;
    };
    // A header field changed as a cartridge tool would change it, with the header's checksum kept.
    auto set_unit_code = [](std::vector<uint8_t>& rom, uint8_t unit) {
        rom.at(nds::layout::UNIT_CODE) = unit;
        // The CRC covers every header byte before the CRC field and is stored low byte first. The
        // header therefore still checks out, and only the unit code is refused.
        const uint16_t crc = lxbase::crc16(std::span(rom).first(nds::layout::HEADER_CRC));
        rom.at(nds::layout::HEADER_CRC) = uint8_t(crc);
        rom.at(nds::layout::HEADER_CRC + 1) = uint8_t(crc >> 8);
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::optional<std::string> edit_overlay;  // edited after a successful open
        std::string message;
    };
    const std::vector<Case> cases = {
        {"dsi enhanced", [&](auto& rom) { set_unit_code(rom, 0x02); }, std::nullopt, "DSi-enhanced image"},
        {"dsi only", [&](auto& rom) { set_unit_code(rom, 0x03); }, std::nullopt, "DSi-only image"},
        {"compressed overlay",
         [&](auto& rom) {
             // Overlay 13's entry in the ARM9 overlay table gets the "stored compressed" bit.
             const uint32_t table = u32_at(rom, 0x50), size = u32_at(rom, 0x54);
             // The header words at 0x50 and 0x54 give the table's offset and size. Each entry is
             // 32 bytes with the overlay id first, and the flag is bit 0 of its last byte.
             for (uint32_t at = table; at + 32 <= table + size; at += 32) {
                 if (u32_at(rom, at) == 13) rom.at(at + 31) |= 0x01;
             }
         },
         "overlay13", "overlay 13 is stored compressed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = demo_rom_bytes();
        c.damage(bytes);
        const fs::path path = temp.path() / (std::string(c.name) + ".nds");
        write_file(path, bytes);
        // Clears the previous case's outcome, so an earlier error or open cannot satisfy this
        // case.
        host.reset();
        ASSERT_TRUE(open_and_wait(path, host));
        std::exception_ptr error = host.error;
        // An image with a compressed overlay still opens. The refusal comes only when that overlay
        // is edited, and the refused edit must leave the project unmodified.
        if (c.edit_overlay) {
            ASSERT_TRUE(host.opened) << host.error_message();
            auto project = RomProject::get_current();
            try {
                project->modify_binary(*c.edit_overlay, [](std::vector<uint8_t>& data) { data.at(0) ^= 1; });
            } catch (...) {
                // A thrown edit goes through the same checks as an error from opening.
                error = std::current_exception();
            }
            EXPECT_FALSE(project->has_modifications());
        } else {
            EXPECT_FALSE(host.opened);
            EXPECT_EQ(RomProject::get_current(), nullptr);
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(lanternox_files::is_user_err(error));
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // No refusal writes the file: the disk still holds the damaged bytes as written.
        EXPECT_EQ(read_file(path), bytes);
    }
}

TEST_F(RomProjectOpenTest, PatchDependentSwitchesFollowTheOpenedRom) {
    struct Case {
        bool expanded;
        size_t entities;
        size_t max_possible;
        const char* names_block;
        const char* categories_block;
    };
    // The expanded ROM appears before and after the plain one, so each setting is shown to switch
    // in both directions.
    const Case cases[] = {
        {true, 2048, 2048, "New Pokemon Names", "New Pokemon Categories"},
        {false, 600, 554, "Pokemon Names", "Pokemon Categories"},
        {true, 2048, 2048, "New Pokemon Names", "New Pokemon Categories"},
    };
    // A reference into MD's shared properties, read again after each init_patch_properties call.
    auto& properties = lanternox_files::FileType::MD.properties();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expanded);
        const fs::path rom = temp.path() / (c.expanded ? "expanded.nds" : "plain.nds");
        lanternox_demo::write_demo_rom(rom, {.small = true, .expanded = c.expanded});
        ASSERT_TRUE(open_and_wait(rom, host));
        ASSERT_TRUE(host.opened) << host.error_message();
        auto project = RomProject::get_current();

        EXPECT_EQ(project->is_patch_applied("ExpandPokeList"), c.expanded);
        EXPECT_EQ(project->is_patch_applied("ProvideATUPXSupport"), c.expanded);
        EXPECT_EQ(project->is_patch_applied("EditGuestPokemon"), c.expanded);
        // An unknown patch name throws instead of answering false.
        EXPECT_THROW(project->is_patch_applied("NoSuchPatch"), lanternox_files::UnknownPatchError);

        project->init_patch_properties();
        EXPECT_EQ(properties.num_entities, c.entities);
        EXPECT_EQ(properties.max_possible, c.max_possible);
        EXPECT_EQ(lanternox::xml_name(lanternox::StringType::POKEMON_NAMES), c.names_block);
        EXPECT_EQ(lanternox::xml_name(lanternox::StringType::POKEMON_CATEGORIES), c.categories_block);
        EXPECT_EQ(lanternox_files::FileType::COMMON_AT.is_allowed(lanternox_files::CommonAtType::ATUPX), c.expanded);
        // create_patcher returns the same patcher object each time it is called on one project.
        EXPECT_EQ(&project->create_patcher(), &project->create_patcher());
    }
}

// --- The backup question at open ---------------------------------------------------------------

TEST_F(RomProjectOpenTest, AFoundBackupIsOfferedAndTheAnswerDecides) {
    struct Case {
        int response;
        bool opens;
        bool rom_is_backup;  // the backup replaced the ROM
        bool backup_stays;
    };
    const Case cases[] = {
        {lanternox::BACKUP_RESPONSE_LOAD_BACKUP, true, true, false},
        {lanternox::BACKUP_RESPONSE_LOAD_AS_IS, true, false, false},
        {-4 /* closed with the window's button or Escape */, false, false, true},
        {-6 /* any other response */, false, false, true},
    };
    // The backup differs from the ROM only in its name. The loaded project's name then tells which
    // file was opened, and the differing bytes make the open ask.
    nds::Rom renamed = nds::Rom::from_bytes(demo_rom_bytes());
    renamed.set_name("BACKUP COPY");
    const std::vector<uint8_t> backup_bytes = renamed.save();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        const fs::path rom = temp.path() / ("rom" + std::to_string(c.response) + ".nds");
        write_file(rom, demo_rom_bytes());
        // create_dir makes the project folder, so the backup can be written where opening looks
        // for it.
        const fs::path backup = lanternox_files::ProjectFileManager(rom).create_dir() / lanternox::BACKUP_NAME;
        write_file(backup, backup_bytes);

        host.questions.clear();
        host.backup_response = c.response;
        // Only the two explicit answers open. Any other answer leaves both files as they were and
        // never calls the completion.
        EXPECT_EQ(open_and_wait(rom, host), c.opens);
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_TRUE(host.questions[0].rom_is_intact);
        // The backup's own size must appear in the question's description.
        EXPECT_NE(host.questions[0].secondary_text.find("Size: " + std::to_string(backup_bytes.size())),
                  std::string::npos);
        EXPECT_EQ(fs::exists(backup), c.backup_stays);
        EXPECT_EQ(read_file(rom), c.rom_is_backup ? backup_bytes : demo_rom_bytes());
        if (c.opens) {
            ASSERT_TRUE(host.opened) << host.error_message();
            EXPECT_EQ(RomProject::get_current()->get_rom_name(), c.rom_is_backup ? "BACKUP COPY" : "LANTERNOXDMO");
        } else {
            EXPECT_EQ(host.completions, 0);
        }
    }
}

}  // namespace
}  // namespace lanternox_test
