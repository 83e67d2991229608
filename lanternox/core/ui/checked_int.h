#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "lanternox_files/core/errors.h"

namespace lanternox {

// The integer widths of the game's fields. Every number the user types goes through `checked`,
// which refuses what the field cannot hold (catch_overflow turns that refusal into the range box);
// `plain` is for values already known to fit, and truncates like a cast when they do not.
template <typename Self, std::integral Value>
struct CheckedInt {
    using value_type = Value;
    static constexpr long long MIN = std::numeric_limits<Value>::min();
    static constexpr long long MAX = std::numeric_limits<Value>::max();

    static Value checked(long long value) {
        if (value < MIN || value > MAX) throw_overflow(std::to_string(value));
        return static_cast<Value>(value);
    }

    static constexpr Value plain(long long value) { return static_cast<Value>(value); }

    // Reads a whole number as a user types it: blanks around it and a sign are allowed. Text that
    // is no whole number gives nothing (entry handlers ignore it); a whole number the field cannot
    // hold throws OverflowError like `checked`, however many digits it has.
    static std::optional<Value> from_text(std::string_view text) {
        constexpr std::string_view BLANKS = " \t\n\r\f\v";
        auto first = text.find_first_not_of(BLANKS);
        if (first == std::string_view::npos) return std::nullopt;
        text = text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
        std::string_view digits = text;
        if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        // from_chars takes a minus but no plus.
        std::string_view number = text.front() == '+' ? digits : text;
        long long value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc::result_out_of_range) throw_overflow(std::string(text));
        if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
        return checked(value);
    }

private:
    [[noreturn]] static void throw_overflow(const std::string& value) {
        throw lanternox_files::OverflowError(value + " does not fit " + std::string(Self::NAME) + " [" +
                                                 std::to_string(MIN) + "," + std::to_string(MAX) + "]",
                                             MIN, MAX);
    }
};

struct u8 : CheckedInt<u8, uint8_t> {
    static constexpr std::string_view NAME = "u8";
};
struct u16 : CheckedInt<u16, uint16_t> {
    static constexpr std::string_view NAME = "u16";
};
struct u32 : CheckedInt<u32, uint32_t> {
    static constexpr std::string_view NAME = "u32";
};
struct i8 : CheckedInt<i8, int8_t> {
    static constexpr std::string_view NAME = "i8";
};
struct i16 : CheckedInt<i16, int16_t> {
    static constexpr std::string_view NAME = "i16";
};
struct i32 : CheckedInt<i32, int32_t> {
    static constexpr std::string_view NAME = "i32";
};

// One of the six types above.
template <typename T>
concept RangeCheckedInt = std::derived_from<T, CheckedInt<T, typename T::value_type>>;

inline uint8_t u8_checked(long long value) {
    return u8::checked(value);
}
inline uint16_t u16_checked(long long value) {
    return u16::checked(value);
}
inline uint32_t u32_checked(long long value) {
    return u32::checked(value);
}
inline int8_t i8_checked(long long value) {
    return i8::checked(value);
}
inline int16_t i16_checked(long long value) {
    return i16::checked(value);
}
inline int32_t i32_checked(long long value) {
    return i32::checked(value);
}

}  // namespace lanternox
