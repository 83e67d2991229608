/*
 * Tests the handling of exceptions nobody caught. handle_exception logs one critical record under
 * the system logger, holding the message and the formatted traceback. uncaught_error_message
 * builds the text that asks the user for a report. After setup_logging and
 * install_uncaught_exception_handlers, an exception that escapes a worker thread is logged before
 * the process dies.
 */
#include "lanternox/core/errors/uncaught.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "lanternox/core/reports/error_report.h"
#include "lanternox/app/startup.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {
namespace {

TEST(Uncaught, IsLoggedAsCriticalUnderSystemWithItsTraceback) {
    test::LogCapture log;
    auto error = std::make_exception_ptr(lanternox_files::Error("nobody caught me"));
    handle_exception(error);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_EQ(lines[0].rfind("system - critical - Uncaught exception\nlxbase::Error: nobody caught me\n", 0), 0u)
        << lines[0];
    // The traceback must appear somewhere in the record, after the header checked above.
    EXPECT_NE(lines[0].find(format_traceback(error)), std::string::npos);
}

TEST(Uncaught, MessagePleadsForAReportAboveTheTraceback) {
    auto error = std::make_exception_ptr(std::logic_error("impossible state"));
    EXPECT_EQ(uncaught_error_message(error),
              "An uncaught exception occurred! This shouldn't happen, please report it!\n\n"
              "std::logic_error: impossible state\n");
}

TEST(UncaughtDeathTest, AFailureLeavingAThreadIsLoggedBeforeTheProgramEnds) {
    // The threadsafe style re-runs the test binary to execute the death statement, so the child
    // process starts without the parent's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempConfigDir config;
    // The expected text follows the format that setup_logging installs, not the one LogCapture
    // records.
    EXPECT_DEATH(
        {
            setup_logging();
            install_uncaught_exception_handlers();
            std::thread([] { throw lanternox_files::Error("lost in a worker"); }).join();
        },
        "system - CRITICAL - Uncaught exception\nlxbase::Error: lost in a worker");
}

}  // namespace
}  // namespace lanternox
