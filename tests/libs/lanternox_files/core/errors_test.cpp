/*
 * Tests the user-error helpers on exception_ptr values. mark_as_user_err wraps an exception in a
 * UserMarkedError that keeps its message, names its type in kind(), holds the original pointer and
 * nests it. make_user_err builds a marked error from a kind and message. is_user_err is true only
 * for marked errors and UserValueError. The helpers thrown and message_of turn a value into an
 * exception_ptr and read a std::exception's message back.
 */
#include "lanternox_files/core/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lanternox_files {
namespace {

template <typename E>
std::exception_ptr thrown(E error) {
    try {
        throw error;
    } catch (...) {
        return std::current_exception();
    }
}

std::string message_of(std::exception_ptr error) {
    try {
        // Only std::exception is caught, so a non-standard exception would escape the helper.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(UserErrorTest, MarkKeepsMessageAndOriginal) {
    auto original = thrown(std::filesystem::filesystem_error("cannot open", std::filesystem::path("/x/game.nds"),
                                                             std::make_error_code(std::errc::permission_denied)));
    auto marked = mark_as_user_err(original);

    // Marking returns a new exception_ptr and leaves the original unmarked.
    ASSERT_NE(marked, original);
    EXPECT_TRUE(is_user_err(marked));
    EXPECT_FALSE(is_user_err(original));
    EXPECT_EQ(message_of(marked), message_of(original));
    try {
        std::rethrow_exception(marked);
    } catch (const UserMarkedError& error) {
        // kind() names the wrapped type, here one containing "filesystem_error".
        EXPECT_NE(error.kind().find("filesystem_error"), std::string::npos) << error.kind();
        EXPECT_EQ(error.original(), original);
        try {
            // rethrow_nested must throw the original; FAIL is only reached if it does not.
            error.rethrow_nested();
            FAIL() << "nothing nested";
        } catch (const std::filesystem::filesystem_error& inner) {
            EXPECT_EQ(inner.code(), std::make_error_code(std::errc::permission_denied));
        }
    }
}

TEST(UserErrorTest, MarkOfNonStandardException) {
    auto marked = mark_as_user_err(thrown(42));
    EXPECT_TRUE(is_user_err(marked));
    try {
        std::rethrow_exception(marked);
    } catch (const UserMarkedError& error) {
        // For a thrown int, kind() is "int" and the nested value is 42.
        EXPECT_EQ(error.kind(), "int");
        try {
            error.rethrow_nested();
        } catch (int value) {
            EXPECT_EQ(value, 42);
        }
    }
}

TEST(UserErrorTest, MarkingTwiceOrNothing) {
    auto marked = mark_as_user_err(thrown(std::runtime_error("boom")));
    // An already marked error and a UserValueError are returned unchanged, and null stays null.
    EXPECT_EQ(mark_as_user_err(marked), marked);
    auto value_error = thrown(UserValueError("bad value"));
    EXPECT_EQ(mark_as_user_err(value_error), value_error);
    EXPECT_EQ(mark_as_user_err(nullptr), nullptr);
}

TEST(UserErrorTest, MadeUserErrorIsMarkedAndSafeToUnwrap) {
    auto error = make_user_err("RuntimeError", "The gfxcrunch process failed.");
    EXPECT_TRUE(is_user_err(error));
    try {
        std::rethrow_exception(error);
    } catch (const UserMarkedError& marked) {
        EXPECT_STREQ(marked.what(), "The gfxcrunch process failed.");
        EXPECT_EQ(marked.kind(), "RuntimeError");
        // The nested exception is an Error, so unwrapping throws something catchable rather than
        // nothing.
        EXPECT_THROW(std::rethrow_if_nested(marked), Error);
    }
}

TEST(UserErrorTest, OnlyMarkedFailuresAreUserErrors) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool user;
    };
    const Case cases[] = {
        {"UserValueError", thrown(UserValueError("x")), true},
        {"marked", mark_as_user_err(thrown(std::logic_error("x"))), true},
        {"FormatError", thrown(FormatError("BMA", "x")), false},
        {"OverflowError", thrown(OverflowError("x", 0, 255)), false},
        {"system_error", thrown(std::system_error(std::make_error_code(std::errc::io_error))), false},
        {"plain Error", thrown(Error("x")), false},
        {"null", nullptr, false},
    };
    // Only UserValueError and marked errors count; format, overflow, system, plain Error and null
    // do not.
    for (const auto& c : cases) EXPECT_EQ(is_user_err(c.error), c.user) << c.name;
}

}  // namespace
}  // namespace lanternox_files
