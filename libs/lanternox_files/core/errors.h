#pragma once

#include <exception>
#include <memory>
#include <string>

#include "base/demangle.h"
#include "base/error.h"

namespace lanternox_files {

// The readable name of a type, for the code above the file library.
using lxbase::type_name;

using Error = lxbase::Error;
using FormatError = lxbase::FormatError;

// A value the user gave (or a file the user chose) is not acceptable. Carries the user-error
// mark: such failures are shown, never offered for crash reports.
class UserValueError : public Error {
public:
    using Error::Error;
};

// An operation that needs an indexed (palette) image was given one in direct colour. Kept apart
// from UserValueError so that callers can tell the two failures apart by type.
class NotIndexedImageError : public Error {
public:
    using Error::Error;
};

// A checked integer conversion outside the target type's range.
class OverflowError : public Error {
public:
    OverflowError(const std::string& message, long long min_value, long long max_value)
        : Error(message), min(min_value), max(max_value) {}
    long long min, max;
};

// The user-error mark for failures of any other type. C++ exceptions cannot gain attributes after
// the fact, so the mark travels as a wrapper: mark_as_user_err returns an exception_ptr whose
// thrown object is a UserMarkedError nested around the original (std::rethrow_if_nested gives it
// back). Its message is the original's, so error boxes read the same as without the mark.
// Only mark_as_user_err and make_user_err build these: the nested failure is never empty, so
// rethrow_nested is always safe.
class UserMarkedError : public Error, public std::nested_exception {
public:
    // Must be constructed while the original failure is being handled (inside a catch block).
    UserMarkedError(const std::string& message, std::string kind);
    // The original failure's type ("std::filesystem::__cxx11::filesystem_error", ...), or the kind
    // given to make_user_err; shown in reports only.
    const std::string& kind() const { return error_kind; }
    std::exception_ptr original() const { return nested_ptr(); }

private:
    std::string error_kind;
};

// Marks `error` as a user error; throw the result with std::rethrow_exception. An error that
// already carries the mark is returned unchanged; a null pointer stays null.
std::exception_ptr mark_as_user_err(std::exception_ptr error);
// Builds a marked error of the given kind with `message` as its text.
std::exception_ptr make_user_err(const std::string& kind, const std::string& message);
// Whether a failure carries the user-error mark (UserValueError, or marked). False for null.
bool is_user_err(std::exception_ptr error);

}  // namespace lanternox_files
