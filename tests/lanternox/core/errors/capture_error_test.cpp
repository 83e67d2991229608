/*
 * Tests which failures count as faults of the program, and when capture_error hands a failure to
 * the crash report client. should_be_reported is checked against a table of exception kinds:
 * errors of the user, marked errors and failures of the system or file access are left out, while
 * other exceptions, a non-exception value and a null error are reported. capture_error sends only
 * when the reports setting is on, the client is running and its capture succeeds, and it returns
 * the event id only then. Each fixture test gets its own config dir and a recording client.
 */
#include "lanternox/core/reports/capture_error.h"

#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <stdexcept>
#include <system_error>

#include "lanternox/support/error_test_support.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {
namespace {

// Wraps any thrown value, including one that is no exception class, such as 42 below.
template <typename E>
std::exception_ptr failure(E error) {
    return std::make_exception_ptr(std::move(error));
}

std::exception_ptr marked(std::exception_ptr error) {
    // Gives the user-error marking to any failure.
    return lanternox_files::mark_as_user_err(std::move(error));
}

TEST(ShouldBeReported, OnlyFailuresOfTheProgramItself) {
    struct Case {
        const char* what;
        std::exception_ptr error;
        bool reported;
    };
    // A null error stands for a plain message with no exception, and it is still reported.
    const Case cases[] = {
        {"no failure: a plain message", nullptr, true},
        {"std::runtime_error", failure(std::runtime_error("bug")), true},
        {"std::out_of_range", failure(std::out_of_range("index")), true},
        {"our Error", failure(lanternox_files::Error("bug")), true},
        {"a FormatError", failure(lanternox_files::FormatError("BMA", "short")), true},
        {"an OverflowError", failure(lanternox_files::OverflowError("256", 0, 255)), true},
        {"a Glib::ConvertError", failure(Glib::ConvertError(Glib::ConvertError::ILLEGAL_SEQUENCE, "bad")), true},
        {"something that is no exception class", failure(42), true},
        {"UserValueError", failure(lanternox_files::UserValueError("bad name")), false},
        {"a marked runtime_error", marked(failure(std::runtime_error("bad input"))), false},
        {"a made user error", lanternox_files::make_user_err("ValueError", "no"), false},
        {"std::system_error", failure(std::system_error(std::make_error_code(std::errc::permission_denied))), false},
        {"a filesystem_error",
         failure(std::filesystem::filesystem_error("copy", "/a", "/b",
                                                   std::make_error_code(std::errc::no_space_on_device))),
         false},
        {"an iostream failure", failure(std::ios_base::failure("read")), false},
        {"Glib::FileError", failure(Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, "gone")), false},
    };
    // Streams the case name after a failed check, so it shows which row broke.
    for (const auto& c : cases) EXPECT_EQ(should_be_reported(c.error), c.reported) << c.what;
}

class CaptureErrorTest : public ::testing::Test {
protected:
    // config holds the reports setting that capture_error reads, and client records what would be
    // sent.
    test::TempConfigDir config;
    test::InstalledCrashClient client;
};

TEST_F(CaptureErrorTest, SendsOnlyWhenTheUserAllowedReports) {
    auto error = failure(std::runtime_error("bug"));
    // A missing setting counts as "no".
    EXPECT_EQ(capture_error(error), std::nullopt) << "the setting is absent";
    config.allow_reports(false);
    EXPECT_EQ(capture_error(error), std::nullopt);
    EXPECT_TRUE(client->captures.empty());

    config.allow_reports(true);
    // Context values may be strings or 64-bit integers; the returned id is the one the installed
    // client gave this first capture.
    auto event = capture_error(error, {{"event", std::string("View load error.")}, {"count", int64_t{3}}});
    EXPECT_EQ(event, "event-1");
    ASSERT_EQ(client->captures.size(), 1u);
    // The client gets the very exception_ptr that was passed in.
    EXPECT_EQ(client->captures[0].error, error);
    EXPECT_EQ(std::get<std::string>(client->captures[0].context.at("event")), "View load error.");
    EXPECT_EQ(std::get<int64_t>(client->captures[0].context.at("count")), 3);
}

TEST_F(CaptureErrorTest, SendsNothingWithoutARunningClient) {
    config.allow_reports(true);
    // The client is installed but not running, so nothing is sent even with reports on.
    client->running = false;
    EXPECT_EQ(capture_error(failure(std::runtime_error("bug"))), std::nullopt);
    EXPECT_TRUE(client->captures.empty());
    set_crash_report_client(nullptr);  // the client that never runs
    EXPECT_EQ(capture_error(failure(std::runtime_error("bug"))), std::nullopt);
}

TEST_F(CaptureErrorTest, AFailingCaptureIsLoggedAndGivesNoEvent) {
    config.allow_reports(true);
    client->fail = true;
    test::LogCapture log;
    // Even a null error with only a context goes as far as the client; its failure is logged and
    // no event comes back.
    EXPECT_EQ(capture_error(nullptr, {{"message", std::string("plain")}}), std::nullopt);
    EXPECT_NE(log.text().find("Failed capturing error"), std::string::npos) << log.text();
    // The log includes the failure text raised by the failing client.
    EXPECT_NE(log.text().find("the service is down"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace lanternox
