// A save killed at any moment must never cost the user the ROM: this runs real saves in a child
// process (this test program started again) and kills it with SIGKILL at moments spread over the
// save, then checks the files and what the next open makes of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glibmm/init.h>

#include <chrono>
#include <cstring>
#include <random>

#include "base/atomic_file.h"
#include "lanternox/core/binary_name.h"
#include "lanternox_files/banner/icon_banner.h"
#include "project_test_support.h"

namespace lanternox_test {
namespace {

using lanternox::RomProject;
using Clock = std::chrono::steady_clock;

constexpr const char* CHILD_ROM_ENV = "LANTERNOX_TEST_SAVE_CHILD_ROM";
constexpr const char* CHILD_MARKER_ENV = "LANTERNOX_TEST_SAVE_CHILD_MARKER";
constexpr const char* CHILD_PIPE_ENV = "LANTERNOX_TEST_SAVE_CHILD_PIPE";
constexpr size_t MARKER_OFFSET = 0x100;
constexpr size_t PADDING_SIZE = 14u << 20;
constexpr int KILLS = 30;           // at random moments
constexpr int TARGETED_KILLS = 10;  // by turns: a file is seen half written; the new ROM was renamed in

// The edit every child makes before saving, so each save writes different bytes.
void apply_marker(std::vector<uint8_t>& arm9, uint8_t marker) {
    arm9.at(MARKER_OFFSET) = marker;
}

// What a save of `before` with the marker edit writes: the container with the edit and its banner
// written back, as the project's save does.
std::vector<uint8_t> expected_after_save(const std::vector<uint8_t>& before, uint8_t marker) {
    nds::Rom rom = nds::Rom::from_bytes(before);
    std::vector<uint8_t> arm9 = rom.arm9();
    apply_marker(arm9, marker);
    rom.set_arm9(std::move(arm9));
    lanternox_files::IconBanner(rom).save_to_rom();
    return rom.save();
}

// The full-size demo ROM padded to tens of MiB, so that a save lasts long enough to be cut at many
// different points.
std::vector<uint8_t> large_rom_bytes() {
    nds::Rom rom = lanternox_demo::build_demo_rom({});
    std::vector<uint8_t> padding(PADDING_SIZE);
    std::mt19937 random(7);
    for (size_t i = 0; i + 4 <= padding.size(); i += 4) {
        uint32_t word = random();
        std::memcpy(&padding[i], &word, 4);
    }
    rom.create_folder("PADDING");
    rom.create_file("PADDING/padding.bin", std::move(padding));
    return rom.save();
}

ino_t inode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void write_byte(int fd, char byte) {
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// The saving side, run only in the child process the crash test starts.
TEST(RomProjectSaveChild, DISABLED_SaveWhenStarted) {
    const char* rom = std::getenv(CHILD_ROM_ENV);
    if (rom == nullptr) GTEST_SKIP() << "only run as the crash test's child process";
    const int pipe_fd = std::atoi(std::getenv(CHILD_PIPE_ENV));
    const auto marker = static_cast<uint8_t>(std::atoi(std::getenv(CHILD_MARKER_ENV)));
    Glib::init();

    auto project = std::make_shared<RomProject>(rom, nullptr);
    project->load();
    project->modify_binary(lanternox::BinaryName::ARM9,
                           [&](std::vector<uint8_t>& arm9) { apply_marker(arm9, marker); });
    TestHost host;
    write_byte(pipe_fd, 'r');
    save_and_wait(*project, host);
    ASSERT_TRUE(host.saved) << host.error_message();
    write_byte(pipe_fd, 'd');
}

class SaveChild {
public:
    SaveChild(const fs::path& rom, uint8_t marker) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read_fd = fds[0];
        const int write_fd = ::dup(fds[1]);  // without O_CLOEXEC: the child keeps it
        ::close(fds[1]);

        // Everything the child needs is prepared before fork: only exec follows there.
        const std::string pipe_value = std::to_string(write_fd);
        const std::string marker_value = std::to_string(marker);
        ::setenv(CHILD_ROM_ENV, rom.c_str(), 1);
        ::setenv(CHILD_PIPE_ENV, pipe_value.c_str(), 1);
        ::setenv(CHILD_MARKER_ENV, marker_value.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const char* argv[] = {"/proc/self/exe", "--gtest_filter=RomProjectSaveChild.DISABLED_SaveWhenStarted",
                              "--gtest_also_run_disabled_tests", nullptr};
        pid = ::fork();
        if (pid == 0) {
            // The child's own test report would only clutter this test's output.
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::unsetenv(CHILD_ROM_ENV);
        ::unsetenv(CHILD_PIPE_ENV);
        ::unsetenv(CHILD_MARKER_ENV);
        ::close(write_fd);
        ::close(quiet);
        if (pid < 0) throw std::runtime_error("fork failed");
    }
    ~SaveChild() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(read_fd);
    }

    // Whether the child has signalled something that is not read yet.
    bool has_signal() {
        pollfd entry{read_fd, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }
    // The next signal byte, or 0 when the child ended or `limit` passed.
    char wait_for_signal(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        pollfd entry{read_fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0) return 0;
        char byte = 0;
        return ::read(read_fd, &byte, 1) == 1 ? byte : 0;
    }
    void kill_now() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    int wait_exit() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

private:
    pid_t pid = -1;
    int read_fd = -1;
};

TEST(RomProjectCrashTest, ASaveKilledAtAnyMomentLeavesTheRomOrACompleteBackup) {
    Glib::init();
    use_private_config_dir();
    TempDir temp;
    const fs::path rom = temp.path() / "large.nds";
    const fs::path backup = lanternox::backup_path_for(rom);
    const std::vector<uint8_t> original = large_rom_bytes();
    constexpr uint8_t MARKER = 0xa5;
    const std::vector<uint8_t> saved = expected_after_save(original, MARKER);
    ASSERT_NE(saved, original);
    const uint8_t original_marker = nds::Rom::from_bytes(original).arm9().at(MARKER_OFFSET);
    ASSERT_NE(original_marker, MARKER);
    write_file(rom, original);

    // An uncut save first: it must write exactly the expected bytes, and it tells how long a save
    // lasts, so the kills below can be spread over that time.
    std::chrono::microseconds save_duration{};
    {
        SaveChild child(rom, MARKER);
        ASSERT_EQ(child.wait_for_signal(), 'r');
        const auto started = Clock::now();
        ASSERT_EQ(child.wait_for_signal(), 'd');
        save_duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(read_file(rom), saved);
        ASSERT_FALSE(fs::exists(backup));
    }

    // Files the save writes, each with its full size: seen between empty and full, it is being
    // written right now.
    const std::vector<std::pair<fs::path, uintmax_t>> written = {
        {backup, original.size()},
        {lxbase::temporary_path_for(backup), original.size()},
        {rom, saved.size()},
        {lxbase::temporary_path_for(rom), saved.size()},
    };
    auto any_half_written = [&] {
        for (const auto& [path, full] : written) {
            std::error_code error;
            const uintmax_t size = fs::file_size(path, error);
            if (!error && size > 0 && size < full) return true;
        }
        return false;
    };

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int64_t> moment(0, save_duration.count());
    int cut_with_backup = 0, cut_before_backup = 0, completed = 0, caught_half_written = 0;
    for (int kill = 0; kill < KILLS + TARGETED_KILLS; ++kill) {
        const bool targeted = kill >= KILLS;
        SCOPED_TRACE("kill " + std::to_string(kill) + (targeted ? " (targeted)" : ""));
        // Every save starts from the same ROM; whatever an earlier kill left in the folders
        // (temporary files) stays, as it would for the user.
        write_file(rom, original);
        const ino_t old_rom = inode_of(rom);
        {
            SaveChild child(rom, MARKER);
            ASSERT_EQ(child.wait_for_signal(), 'r');
            if (targeted && kill % 2 == 0) {
                while (!child.has_signal() && !any_half_written()) {
                }
                if (!child.has_signal()) ++caught_half_written;
            } else if (targeted) {
                // Right after the rename, while the backup may still be there.
                while (!child.has_signal() && inode_of(rom) == old_rom) {
                }
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            }
            child.kill_now();
        }

        const auto now = read_file(rom);
        const bool rom_old = now == original;
        const bool rom_new = now == saved;
        const bool has_backup = fs::exists(backup);
        // Present means complete: it is the one good copy when the ROM is not.
        const bool backup_complete = has_backup && read_file(backup) == original;
        EXPECT_TRUE(!has_backup || backup_complete) << "a partial backup would be offered as the good copy";
        EXPECT_TRUE(rom_old || rom_new || backup_complete) << "the ROM is damaged and no complete backup exists";
        EXPECT_TRUE(rom_old || rom_new) << "the ROM file was rewritten in place";
        if (has_backup) {
            ++cut_with_backup;
        } else if (rom_old) {
            ++cut_before_backup;
        } else {
            ++completed;
        }

        if (has_backup) {
            // Answered as Enter would, the next open loads the ROM file as it is: the new ROM when
            // the kill came after the rename (asked about, with loading as-is the default), the old
            // one before it (its backup holds the same bytes and goes without a question).
            TestHost host;
            host.answer_with_default = true;
            ASSERT_TRUE(open_and_wait(rom, host));
            EXPECT_EQ(host.questions.size(), rom_new ? 1u : 0u);
            EXPECT_TRUE(host.opened) << host.error_message();
            EXPECT_FALSE(fs::exists(backup));
            EXPECT_EQ(read_file(rom), now);
            if (host.opened) {
                EXPECT_EQ(RomProject::get_current()->get_binary(lanternox::BinaryName::ARM9).at(MARKER_OFFSET),
                          rom_new ? MARKER : original_marker);
            }
        }
    }
    std::printf(
        "a save of %zu MiB takes %lld ms; of %d kills %d left a backup, %d came before it, %d after the save; %d "
        "caught a file half written\n",
        original.size() >> 20, static_cast<long long>(save_duration.count() / 1000), KILLS + TARGETED_KILLS,
        cut_with_backup, cut_before_backup, completed, caught_half_written);
    EXPECT_GT(cut_with_backup, 0) << "no kill landed inside the save";
}

}  // namespace
}  // namespace lanternox_test
