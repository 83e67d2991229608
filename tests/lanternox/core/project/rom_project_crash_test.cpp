// A save killed at any moment must never cost the user the ROM: this runs real saves in a child
// process (this test program started again) and kills it with SIGKILL at points spread over the
// save, read from the files it writes, then checks the files and that the next open offers the
// backup.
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

#include "lanternox/core/project/binary_name.h"
#include "lanternox_files/banner/icon_banner.h"
#include "lanternox/support/project_test_support.h"

namespace lanternox_test {
namespace {

using lanternox::RomProject;

constexpr const char* CHILD_ROM_ENV = "LANTERNOX_TEST_SAVE_CHILD_ROM";
constexpr const char* CHILD_MARKER_ENV = "LANTERNOX_TEST_SAVE_CHILD_MARKER";
constexpr const char* CHILD_PIPE_ENV = "LANTERNOX_TEST_SAVE_CHILD_PIPE";
constexpr size_t MARKER_OFFSET = 0x100;
constexpr size_t PADDING_SIZE = 14u << 20;
constexpr int KILLS = 40;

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

// The full-size demo ROM padded to tens of MiB, so that each file of a save grows through many
// sizes at which it can be cut.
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

    // An uncut save first: it must write exactly the expected bytes.
    {
        SaveChild child(rom, MARKER);
        ASSERT_EQ(child.wait_for_signal(), 'r');
        ASSERT_EQ(child.wait_for_signal(), 'd');
        const int status = child.wait_exit();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(read_file(rom), saved);
        ASSERT_FALSE(fs::exists(backup));
    }

    // Files the save writes under their own names, each with its full size, in the order the save
    // comes to them; the ROM itself keeps its size throughout, so it marks no point of the save.
    const std::vector<std::pair<fs::path, uintmax_t>> written = {
        {lxbase::temporary_path_for(backup), original.size()},
        {backup, original.size()},
        {lxbase::temporary_path_for(rom), saved.size()},
    };
    // Each kill lands as soon as one of those files has reached a share of its full size (the
    // complete backup appears at once, by a rename): points spread over the whole save.
    struct KillPoint {
        size_t file;
        double share;
    };
    std::vector<KillPoint> points;
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    // One point in every few is the moment the new ROM has been renamed in, while the backup may
    // still stand: the next open must then load the new ROM by default.
    const size_t after_rename = written.size();
    for (int kill = 0; kill < KILLS; ++kill) points.push_back({kill % (written.size() + 1), share(random)});
    // A temporary file an earlier kill left behind marks no point of this save: the save replaces
    // it by a file of its own, told apart by its inode.
    auto inode_of = [](const fs::path& path) -> ino_t {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    auto reached = [&](const KillPoint& point, ino_t left_behind) {
        if (point.file == after_rename) return inode_of(rom) != left_behind;
        const auto& [path, full] = written[point.file];
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || status.st_ino == left_behind) return false;
        const auto size = static_cast<double>(status.st_size);
        return size > 0 && size >= point.share * static_cast<double>(full);
    };

    int cut_with_backup = 0, cut_before_backup = 0, completed = 0, caught = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        const KillPoint& point = points[kill];
        SCOPED_TRACE("kill " + std::to_string(kill) + " at " +
                     (point.file == after_rename ? std::string("the rename")
                                                 : written[point.file].first.filename().string() + " " +
                                                       std::to_string(point.share)));
        // Every save starts from the same ROM; whatever an earlier kill left in the folders
        // (temporary files) stays, as it would for the user.
        write_file(rom, original);
        {
            const ino_t left_behind = inode_of(point.file == after_rename ? rom : written[point.file].first);
            SaveChild child(rom, MARKER);
            ASSERT_EQ(child.wait_for_signal(), 'r');
            // Watches the folder until the point is reached or the save ended (done or failed).
            while (!child.has_signal() && !reached(point, left_behind)) {
            }
            if (!child.has_signal()) ++caught;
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
    std::printf("of %d kills into a save of %zu MiB, %d reached their point, %d left a backup, %d came before it, %d "
                "after the save\n",
                KILLS, original.size() >> 20, caught, cut_with_backup, cut_before_backup, completed);
    EXPECT_GT(caught, 0) << "no kill reached its point of the save";
    EXPECT_GT(cut_with_backup, 0) << "no kill landed while the backup stood";
}

}  // namespace
}  // namespace lanternox_test
