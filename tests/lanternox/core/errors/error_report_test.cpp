/*
 * Tests format_traceback, exception_type_name and the error report built from them. Two helpers
 * throw from named, non-inlined functions outside the anonymous namespace, so their frames show up
 * in the stack; one wraps its cause with std::throw_with_nested. The checks fix the traceback's
 * layout: a line with type and message, then "  at " frames, then a "Caused by:" section for each
 * nested cause. They also fix its brief form, and the report file written with a version header
 * and private permissions.
 */
#include "lanternox/core/reports/error_report.h"

#include <glibmm/fileutils.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lanternox/core/settings/version.h"
#include "lanternox_files/core/errors.h"

namespace lanternox::error_report_test {

// Outside an anonymous namespace, so that the stack names them.
[[gnu::noinline]] void throw_format_error_from_deep_inside() {
    // Thrown here, so the frame of this function shows in the traceback.
    throw lanternox_files::FormatError("BMA", "short");
}

[[gnu::noinline]] void wrap_the_failure() {
    try {
        throw_format_error_from_deep_inside();
    } catch (...) {
        // The runtime_error carries the FormatError as its nested cause, which the traceback
        // follows.
        std::throw_with_nested(std::runtime_error("Could not open the map"));
    }
}

}  // namespace lanternox::error_report_test

namespace lanternox {
namespace {

// Gives null when fn returns without throwing.
std::exception_ptr caught(void (*fn)()) {
    try {
        fn();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    // Searches again one place after each match, so overlapping matches are counted too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(FormatTraceback, NamesTypeMessageAndWhereOurErrorsWereThrown) {
    auto error = caught(&error_report_test::throw_format_error_from_deep_inside);
    std::string text = format_traceback(error);
    // The text starts with the type name, a colon, the message and a newline.
    EXPECT_EQ(text.rfind("lxbase::FormatError: BMA: short\n", 0), 0u) << text;
    EXPECT_NE(text.find("  at "), std::string::npos) << text;
    EXPECT_NE(text.find("throw_format_error_from_deep_inside"), std::string::npos) << text;
    EXPECT_EQ(exception_type_name(error), "lxbase::FormatError");
}

TEST(FormatTraceback, FollowsTheChainOfCauses) {
    std::string text = format_traceback(caught(&error_report_test::wrap_the_failure));
    EXPECT_EQ(text.rfind("std::runtime_error: Could not open the map\n", 0), 0u) << text;
    auto outer = text.find(": Could not open the map\n");
    auto cause = text.find("\nCaused by:\nlxbase::FormatError: BMA: short\n");
    ASSERT_NE(outer, std::string::npos) << text;
    ASSERT_NE(cause, std::string::npos) << text;
    // The outer failure comes first, its cause after it.
    EXPECT_LT(outer, cause);
    // The cause section keeps the frames of where the cause was thrown.
    EXPECT_NE(text.find("throw_format_error_from_deep_inside", cause), std::string::npos) << text;
}

TEST(FormatTraceback, ReadsFailuresOfEveryKind) {
    struct Case {
        std::exception_ptr error;
        std::string expected;
    };
    // A null error gives empty text, and a value that is no exception gives only its type name.
    const Case cases[] = {
        {nullptr, ""},
        {std::make_exception_ptr(std::out_of_range("index 7")), "std::out_of_range: index 7\n"},
        {std::make_exception_ptr(Glib::FileError(Glib::FileError::NO_SUCH_ENTITY, "gone")), "Glib::FileError: gone\n"},
        {std::make_exception_ptr(42), "int\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_traceback(c.error), c.expected);

    auto marked = lanternox_files::mark_as_user_err(std::make_exception_ptr(std::invalid_argument("bad name")));
    std::string text = format_traceback(marked);
    // A marked error names the marking type with the inner type in brackets, then lists the inner
    // error as its cause.
    EXPECT_EQ(text.rfind("lanternox_files::UserMarkedError [std::invalid_argument]: bad name\n", 0), 0u) << text;
    EXPECT_NE(text.find("Caused by:\nstd::invalid_argument: bad name\n"), std::string::npos) << text;
}

TEST(FormatTraceback, BriefFormKeepsAFewFramesByFunction) {
    auto error = caught(&error_report_test::wrap_the_failure);
    std::string full = format_traceback(error);
    // True selects the brief form.
    std::string brief = format_traceback(error, true);
    EXPECT_LT(brief.size(), full.size());
    EXPECT_NE(brief.find("Caused by:\nlxbase::FormatError: BMA: short\n"), std::string::npos) << brief;
    EXPECT_NE(brief.find("  at lanternox::error_report_test::throw_format_error_from_deep_inside()"), std::string::npos)
        << brief;
    // No binary paths or load addresses, and at most 8 frames (plus a count of the rest) per failure.
    EXPECT_EQ(brief.find(" [0x"), std::string::npos) << brief;
    // The count runs over the whole brief text.
    EXPECT_LE(count(brief, "  at "), 8u) << brief;
    // The " more" line is checked only when the full form has more frames than the brief one can
    // keep.
    if (count(full, "  at ") > 8) {
        EXPECT_NE(brief.find(" more\n"), std::string::npos) << brief;
    }
}

TEST(ErrorReport, IsWrittenToAPrivateTextFileThatStays) {
    auto error = caught(&error_report_test::throw_format_error_from_deep_inside);
    std::string text = error_report_text(error);
    // The report is the header line with the version, an empty line, then the full traceback.
    EXPECT_EQ(text, "Lanternox " + version() + " Error Report\n\n" + format_traceback(error));

    auto first = write_error_report(error);
    auto second = write_error_report(error);
    // Each write makes a new file and does not overwrite the first one.
    EXPECT_NE(first, second);
    for (const auto& path : {first, second}) {
        EXPECT_EQ(path.extension(), ".txt");
        // Read in binary mode so the content is compared byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        EXPECT_EQ(content.str(), text);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "a report may hold paths and names of the user's files";
        // Each report stays after writing, so the test removes it itself.
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace lanternox
