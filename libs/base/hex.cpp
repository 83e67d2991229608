#include "base/hex.h"

#include <charconv>

namespace lxbase {

std::string hex(uint64_t value) {
    // 18 bytes hold the prefix plus the 16 digits of the largest uint64_t. to_chars does not pad,
    // so 0 gives "0x0".
    char text[2 + 16] = {'0', 'x'};
    const auto result = std::to_chars(text + 2, text + sizeof text, value, 16);
    return std::string(text, result.ptr);
}

}  // namespace lxbase
