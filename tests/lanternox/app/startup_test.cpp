/*
 * Tests three start-up steps against a temporary directory named by LANTERNOX_CONFIG_DIR.
 * select_implementation_type follows use_native_file_handlers unless the file library's override
 * variable is set. init_locale applies the configured locale unless LC_ALL is already set.
 * setup_logging formats stderr lines and falls back on an unknown level. Each check writes
 * config.ini and builds a new LanternoxSettingsStore, so the file is read again.
 */
#include "lanternox/app/startup.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <libintl.h>
#include <spdlog/spdlog.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "support/scoped_env.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/settings/version.h"
#include "lanternox_files/core/implementation.h"

namespace lanternox {
namespace {

using lanternox_files::ImplementationType;

using lxtest::ScopedEnv;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // g_dir_make_tmp replaces XXXXXX with a unique suffix and returns a newly allocated path,
        // which is freed once copied into dir.
        gchar* made = g_dir_make_tmp("lx-startup-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        dir = made;
        g_free(made);
        // The ScopedEnv is held in an optional so it can be made once the directory exists and
        // reset in TearDown before the directory is removed.
        config_env.emplace("LANTERNOX_CONFIG_DIR", dir.c_str());
    }
    void TearDown() override {
        config_env.reset();
        std::filesystem::remove_all(dir);
    }
    void write_config(const std::string& text) { std::ofstream(dir / "config.ini") << text; }

    std::filesystem::path dir;
    std::optional<ScopedEnv> config_env;
};

struct ImplementationCase {
    const char* override_value;  // nullptr: the library's override variable is not set
    const char* setting;         // nullptr: use_native_file_handlers absent
    ImplementationType expected;
};

TEST_F(StartupTest, ImplementationComesFromSettingsUnlessOverridden) {
    // An absent setting gives NATIVE, "0" gives PORTABLE, and "2" counts as native like any
    // non-zero value. With the override variable set, the type stays at the NATIVE set just before
    // the call, whatever the setting says.
    const ImplementationCase cases[] = {
        {nullptr, nullptr, ImplementationType::NATIVE}, {nullptr, "0", ImplementationType::PORTABLE},
        {nullptr, "2", ImplementationType::NATIVE},     {"native", "0", ImplementationType::NATIVE},
        {"portable", "1", ImplementationType::NATIVE},  // left as it was, whatever either says
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("override ") + (c.override_value ? c.override_value : "-") + ", setting " +
                     (c.setting ? c.setting : "-"));
        ScopedEnv override_env(lanternox_files::IMPLEMENTATION_ENV_VAR, c.override_value);
        std::filesystem::remove(dir / "config.ini");
        if (c.setting != nullptr) write_config(std::string("[General]\nuse_native_file_handlers = ") + c.setting);
        // The type is reset before each case, so a case's result cannot come from the previous
        // one.
        lanternox_files::change_implementation_type(ImplementationType::NATIVE);
        select_implementation_type(LanternoxSettingsStore());
        EXPECT_EQ(lanternox_files::get_implementation_type(), c.expected);
    }
    // The implementation type is process-wide, so it is left at NATIVE for the tests that follow.
    lanternox_files::change_implementation_type(ImplementationType::NATIVE);
}

TEST_F(StartupTest, LocaleFromSettingsUnlessFixedByLcAll) {
    // init_locale changes the process locale, so the old one is saved here and restored at the
    // end.
    std::string old_locale = std::setlocale(LC_ALL, nullptr);
    {
        // With LC_ALL unset, the configured locale is expected to be exported into LC_ALL, applied
        // to LC_CTYPE, and the text domain set to lanternox.
        ScopedEnv lc_all("LC_ALL", nullptr);
        write_config("[General]\nlocale = C.UTF-8\n");
        init_locale(LanternoxSettingsStore());
        EXPECT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
        EXPECT_STREQ(textdomain(nullptr), "lanternox");
    }
    {
        // An LC_ALL already set wins over the setting; both the variable and LC_CTYPE stay "C".
        ScopedEnv lc_all("LC_ALL", "C");
        write_config("[General]\nlocale = C.UTF-8\n");
        init_locale(LanternoxSettingsStore());
        EXPECT_STREQ(std::getenv("LC_ALL"), "C");
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    }
    std::setlocale(LC_ALL, old_locale.c_str());
}

TEST_F(StartupTest, LogLinesCarryTimeLoggerLevelAndMessage) {
    // Made before setup_logging, so set-up must change this logger's level and layout too.
    auto made_before = get_logger("lanternox.test.before_setup");
    {
        ScopedEnv level("LANTERNOX_LOGLEVEL", "WARNING");
        // The lines are expected on stderr, so stderr is captured around set-up and logging.
        testing::internal::CaptureStderr();
        setup_logging();
        made_before->info("below the level");
        made_before->warn("first");
        get_logger("lanternox.test.after_setup")->error("second");
    }
    std::string output = testing::internal::GetCapturedStderr();
    // Resets spdlog's global level from WARNING, so tests that follow still get INFO lines.
    spdlog::set_level(spdlog::level::info);
    // regex_match covers the whole capture, so exactly these two lines may appear; the info line
    // below WARNING must be absent.
    EXPECT_TRUE(std::regex_match(
        output,
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - lanternox\.test\.before_setup - WARNING - first\n)"
                   R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - lanternox\.test\.after_setup - ERROR - second\n)")))
        << output;
}

TEST_F(StartupTest, UnknownLogLevelFallsBackToTheDefaultWithAWarning) {
    // The default level is DEBUG in development builds and INFO in installed ones.
    const bool development = version() == "dev";
    {
        ScopedEnv level("LANTERNOX_LOGLEVEL", "LOUD");
        testing::internal::CaptureStderr();
        setup_logging();
        get_logger("lanternox.test.level")->debug("hidden");
        get_logger("lanternox.test.level")->info("shown");
    }
    std::string output = testing::internal::GetCapturedStderr();
    // The warning names the bad value and the level used instead, which depends on the build.
    std::string warning = std::string(" - WARNING - Unknown log level LOUD in LANTERNOX_LOGLEVEL, using ") +
                          (development ? "DEBUG" : "INFO");
    EXPECT_NE(output.find(warning), std::string::npos) << output;
    // DEBUG lines appear only when the fallback is DEBUG, that is, in development builds.
    EXPECT_EQ(output.find("hidden") != std::string::npos, development) << output;
    EXPECT_NE(output.find(" - lanternox.test.level - INFO - shown"), std::string::npos) << output;
}

}  // namespace
}  // namespace lanternox
