#include "lanternox_files/core/errors.h"

#include <cxxabi.h>

#include <typeinfo>

#include "base/demangle.h"

namespace lanternox_files {

UserMarkedError::UserMarkedError(const std::string& message, std::string kind)
    : Error(message), error_kind(std::move(kind)) {}

std::exception_ptr mark_as_user_err(std::exception_ptr error) {
    if (!error || is_user_err(error)) return error;
    // std::nested_exception captures the exception being handled, so the wrapper has to be built
    // inside the catch block of the original.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& original) {
        return std::make_exception_ptr(UserMarkedError(original.what(), lxbase::type_name(typeid(original))));
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return std::make_exception_ptr(UserMarkedError("Unknown error", type ? lxbase::type_name(*type) : "unknown"));
    }
}

std::exception_ptr make_user_err(const std::string& kind, const std::string& message) {
    // Nest a plain error so that code unwrapping the mark always finds something to rethrow.
    try {
        throw Error(message);
    } catch (...) {
        return std::make_exception_ptr(UserMarkedError(message, kind));
    }
}

bool is_user_err(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const UserValueError&) {
        return true;
    } catch (const UserMarkedError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace lanternox_files
