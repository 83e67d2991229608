/*
 * Exercises setup_logging through the log file it writes in a temporary configuration directory.
 * Each test sets LANTERNOX_LOGLEVEL or leaves it unset, calls setup_logging, and logs through
 * get_logger. It then flushes every registered spdlog logger and reads the file back whole. The
 * cases cover the line layout, continuing an existing file, which level names are accepted, the
 * fallback level, size-based rollover into numbered backups, and the console-only path when no
 * file can be created.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/settings/version.h"
#include "lanternox/support/error_test_support.h"

namespace lanternox {
namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened copies nothing and gives an
// empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// getline drops each newline, so a trailing newline adds no empty last element, while "a\n\nb"
// gives an empty middle line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SetupLoggingTest : public ::testing::Test {
protected:
    // The variable is cleared before and after each test, so neither the shell's value nor a
    // case's value reaches another test.
    void SetUp() override { unsetenv("LANTERNOX_LOGLEVEL"); }
    void TearDown() override { unsetenv("LANTERNOX_LOGLEVEL"); }

    std::filesystem::path log_file(const std::string& suffix = "") const {
        return config.path() / ("lanternox.log" + suffix);
    }
    // The file sink may still hold lines in memory; flushing every logger first makes the file
    // complete before it is read.
    std::string logged() {
        spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
        return read_file(log_file());
    }

    test::TempConfigDir config;
};

TEST_F(SetupLoggingTest, LinesGoToTheLogFileAsTimeLoggerLevelMessage) {
    // The test expects setup_logging to also reconfigure loggers that already exist, so this
    // logger's line must land in the file with the new layout.
    auto early = get_logger("lanternox.test.early");  // made before logging is set up, like the settings store's
    setup_logging();
    early->warn("before set-up");
    // The embedded newline is written as is, so the second line has no prefix. That is why three
    // lines are expected and lines[2] is compared whole.
    get_logger("lanternox.test.late")->error("after set-up\nsecond line");
    auto lines = split_lines(logged());
    ASSERT_EQ(lines.size(), 3u) << logged();
    // Date, then time with comma-separated milliseconds, then " - logger - LEVEL - message";
    // groups 1 to 3 capture the logger name, the level name and the message.
    const std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - ([a-z.]+) - ([A-Z]+) - (.*))");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, line)) << lines[0];
    EXPECT_EQ(parts[1], "lanternox.test.early");
    // spdlog's warn level is expected to be written as WARNING.
    EXPECT_EQ(parts[2], "WARNING");
    EXPECT_EQ(parts[3], "before set-up");
    ASSERT_TRUE(std::regex_match(lines[1], parts, line)) << lines[1];
    EXPECT_EQ(parts[1], "lanternox.test.late");
    EXPECT_EQ(parts[2], "ERROR");
    EXPECT_EQ(lines[2], "second line");
}

TEST_F(SetupLoggingTest, AnExistingLogFileIsContinued) {
    std::ofstream(log_file()) << "from the last run\n";
    setup_logging();
    get_logger("lanternox.test")->warn("this run");
    std::string text = logged();
    // rfind with position 0 only matches at the start, so this checks the old content was kept and
    // the file was appended to rather than truncated.
    EXPECT_EQ(text.rfind("from the last run\n", 0), 0u) << text;
    EXPECT_NE(text.find(" - lanternox.test - WARNING - this run\n"), std::string::npos) << text;
}

TEST_F(SetupLoggingTest, TheLevelComesFromTheEnvironment) {
    struct Case {
        const char* level;
        std::vector<std::string> shown;
    };
    // Each row gives the variable's value and the level names expected in the file, in order.
    // FATAL is expected to behave like CRITICAL, and WARN like WARNING.
    const Case cases[] = {
        {"CRITICAL", {"CRITICAL"}},
        {"FATAL", {"CRITICAL"}},
        {"ERROR", {"ERROR", "CRITICAL"}},
        {"WARN", {"WARNING", "ERROR", "CRITICAL"}},
        {"WARNING", {"WARNING", "ERROR", "CRITICAL"}},
        {"INFO", {"INFO", "WARNING", "ERROR", "CRITICAL"}},
        {"DEBUG", {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"}},
    };
    for (const auto& c : cases) {
        // A fresh file per case means only this case's lines are read back.
        std::filesystem::remove(log_file());
        setenv("LANTERNOX_LOGLEVEL", c.level, 1);
        setup_logging();
        auto logger = get_logger("lanternox.test.levels");
        logger->debug("m");
        logger->info("m");
        logger->warn("m");
        logger->error("m");
        logger->critical("m");
        std::vector<std::string> shown;
        for (const auto& line : split_lines(logged())) {
            // The level sits between the last two separators. For "... - lanternox.test.levels -
            // INFO - m", end points at " - m", start at the " - " before INFO, and the substring
            // from start+3 of length end-start-3 is "INFO".
            auto end = line.rfind(" - m");
            auto start = line.rfind(" - ", end - 1);
            shown.push_back(line.substr(start + 3, end - start - 3));
        }
        EXPECT_EQ(shown, c.shown) << c.level;
    }
}

TEST_F(SetupLoggingTest, WithoutAValidLevelDevelopmentBuildsLogDebugLines) {
    // A version of "dev" marks a development build, whose default level is expected to include
    // DEBUG.
    const bool development = version() == "dev";
    // nullptr leaves the variable unset, as SetUp left it. "LOUD" is no level name and must
    // produce a warning that names it.
    for (const char* level : {static_cast<const char*>(nullptr), "LOUD"}) {
        std::filesystem::remove(log_file());
        if (level) setenv("LANTERNOX_LOGLEVEL", level, 1);
        setup_logging();
        get_logger("lanternox.test")->debug("detail");
        std::string text = logged();
        EXPECT_EQ(text.find(" - DEBUG - detail") != std::string::npos, development) << text;
        EXPECT_EQ(text.find("Unknown log level LOUD") != std::string::npos, level != nullptr) << text;
    }
}

TEST_F(SetupLoggingTest, TheFileRollsOverAt100000BytesKeepingFiveBackups) {
    setenv("LANTERNOX_LOGLEVEL", "INFO", 1);
    setup_logging();
    auto logger = get_logger("lanternox.test.rotation");
    // About 100 bytes a line: a thousand lines fill a file, seven thousand make six rollovers.
    const std::string padding(60, 'x');
    // The number is zero-padded to five digits so the loop below can read it back at a fixed
    // width.
    for (int number = 0; number < 7000; ++number) logger->info("line {:05} {}", number, padding);
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& each) { each->flush(); });

    // Five backups at most. Backups are numbered after the whole name, as lanternox.log.1, not as
    // lanternox.1.log.
    EXPECT_FALSE(std::filesystem::exists(log_file(".6")));
    EXPECT_FALSE(std::filesystem::exists(config.path() / "lanternox.1.log"));
    int expected_next = -1;
    // Oldest first: .5, .4 ... .1, then the file itself; together the lines run on without a gap.
    for (const std::string suffix : {".5", ".4", ".3", ".2", ".1", ""}) {
        ASSERT_TRUE(std::filesystem::exists(log_file(suffix))) << suffix;
        auto size = std::filesystem::file_size(log_file(suffix));
        EXPECT_LE(size, 100000u) << suffix;
        auto lines = split_lines(read_file(log_file(suffix)));
        ASSERT_FALSE(lines.empty()) << suffix;
        if (!suffix.empty()) {
            // Rolled only when the next line would not have fitted.
            EXPECT_GT(size + lines.back().size() + 1, 100000u) << suffix;
        }
        for (const auto& line : lines) {
            auto at = line.find("line ");
            ASSERT_NE(at, std::string::npos) << line;
            // expected_next runs across all six files from oldest to newest, so any gap or
            // reordering between a backup and the next newer file fails.
            int number = std::stoi(line.substr(at + 5, 5));
            if (expected_next >= 0) {
                EXPECT_EQ(number, expected_next) << suffix;
            }
            expected_next = number + 1;
        }
        if (suffix == ".5") {
            EXPECT_GT(std::stoi(lines.front().substr(lines.front().find("line ") + 5, 5)), 0)
                << "the oldest lines were dropped";
        }
    }
    EXPECT_EQ(expected_next, 7000);
}

TEST_F(SetupLoggingTest, WithoutALogFileTheConsoleStillGetsEveryLine) {
    // A configuration "folder" that is a file: nothing can be created in it.
    auto blocked = config.path() / "not-a-folder";
    std::ofstream(blocked) << "x";
    // A regular file in place of the configuration directory makes creating the log file fail.
    setenv("LANTERNOX_CONFIG_DIR", blocked.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(setup_logging());
    get_logger("lanternox.test")->error("still here");
    std::string console = testing::internal::GetCapturedStderr();
    // Points the variable back at the fixture's directory, so nothing later in the test run tries
    // to log into the blocking file.
    setenv("LANTERNOX_CONFIG_DIR", config.path().c_str(), 1);
    // Both the startup logger's warning and the later error are expected on stderr with the usual
    // line layout.
    EXPECT_NE(console.find(" - lanternox.core.startup - WARNING - Logging to the console only"), std::string::npos)
        << console;
    EXPECT_NE(console.find(" - lanternox.test - ERROR - still here\n"), std::string::npos) << console;
}

}  // namespace
}  // namespace lanternox
