#include "lanternox_files/symbols/c_type.h"

#include <charconv>
#include <stdexcept>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

constexpr uint64_t MAX_ELEMENTS = 0xffffffff;

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// "struct  foo *" reads as "struct foo*": single blanks between words, none before a star.
std::string normalise_base(std::string_view text) {
    std::string out;
    bool pending_blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank && c != '*') out.push_back(' ');
        pending_blank = false;
        out.push_back(c);
    }
    return out;
}

}  // namespace

CType CType::from_str(std::string_view text) {
    std::string_view rest = trim_blanks(text);
    std::vector<uint32_t> dims;
    // Dimensions are read from the right, then put outermost first.
    while (!rest.empty() && rest.back() == ']') {
        const size_t open = rest.rfind('[');
        if (open == std::string_view::npos) throw UserValueError("The C type '" + std::string(text) + "' has an unmatched ']'.");
        std::string_view digits = trim_blanks(rest.substr(open + 1, rest.size() - open - 2));
        uint32_t size = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || size == 0) {
            throw UserValueError("The C type '" + std::string(text) + "' has an array size that is not a positive number.");
        }
        dims.insert(dims.begin(), size);
        // No binary holds more elements; the bound keeps element counts far from overflowing.
        if (CType("x", dims).get_total_num_elements() > MAX_ELEMENTS) {
            throw UserValueError("The C type '" + std::string(text) + "' has more elements than a binary can hold.");
        }
        rest = trim_blanks(rest.substr(0, open));
    }
    std::string base = normalise_base(rest);
    if (base.empty() || base.find_first_of("[]") != std::string::npos) {
        throw UserValueError("'" + std::string(text) + "' is not a C type.");
    }
    return CType(std::move(base), std::move(dims));
}

CType CType::dim_down_array_type(const CType& type) {
    if (type.dims.empty()) throw std::invalid_argument("The type " + type.to_string() + " is not an array.");
    return CType(type.base, std::vector<uint32_t>(type.dims.begin() + 1, type.dims.end()));
}

std::string CType::to_string() const {
    std::string out = base;
    for (uint32_t size : dims) out += "[" + std::to_string(size) + "]";
    return out;
}

uint64_t CType::get_total_num_elements() const {
    uint64_t total = 1;
    for (uint32_t size : dims) total *= size;
    return total;
}

}  // namespace lanternox_files
