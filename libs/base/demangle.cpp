/*
 * Turns mangled names back into source spelling with the C++ ABI demangler, and falls back to the
 * input when that fails.
 */
#include "base/demangle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace lxbase {

std::string demangle(const char* mangled) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. A nonzero status
    // means no result.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

std::string type_name(const std::type_info& type) {
    return demangle(type.name());
}

}  // namespace lxbase
