#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/hex.h"

namespace lxbase {

// The one bounds-checked little-endian reader every parser goes through. Every read that would
// pass the end throws FormatError naming the format, the field and the offset; nothing ever
// returns a quiet zero.
class ByteReader {
public:
    ByteReader(std::span<const uint8_t> data, std::string kind) : bytes(data), format_kind(std::move(kind)) {}

    size_t size() const { return bytes.size(); }
    size_t pos() const { return offset; }
    size_t remaining() const { return bytes.size() - offset; }
    const std::string& kind() const { return format_kind; }

    void seek(size_t to, const char* field) {
        if (to > bytes.size()) fail(field, to, "points past end of data");
        offset = to;
    }
    void skip(size_t count, const char* field) { seek(checked_end(offset, count, field), field); }

    uint8_t u8(const char* field) { return read_le<uint8_t>(field); }
    uint16_t u16(const char* field) { return read_le<uint16_t>(field); }
    uint32_t u32(const char* field) { return read_le<uint32_t>(field); }
    int8_t i8(const char* field) { return static_cast<int8_t>(u8(field)); }
    int16_t i16(const char* field) { return static_cast<int16_t>(u16(field)); }
    int32_t i32(const char* field) { return static_cast<int32_t>(u32(field)); }

    // Reads at an absolute offset without moving the cursor.
    uint8_t u8_at(size_t at, const char* field) const { return read_le_at<uint8_t>(at, field); }
    uint16_t u16_at(size_t at, const char* field) const { return read_le_at<uint16_t>(at, field); }
    uint32_t u32_at(size_t at, const char* field) const { return read_le_at<uint32_t>(at, field); }

    std::span<const uint8_t> bytes_span(size_t count, const char* field) {
        size_t end = checked_end(offset, count, field);
        auto out = bytes.subspan(offset, count);
        offset = end;
        return out;
    }
    std::span<const uint8_t> span_at(size_t at, size_t count, const char* field) const {
        checked_end(at, count, field);
        return bytes.subspan(at, count);
    }
    std::vector<uint8_t> vec(size_t count, const char* field) {
        auto s = bytes_span(count, field);
        return {s.begin(), s.end()};
    }
    // A fixed-size text field; stops at the first NUL.
    std::string fixed_string(size_t count, const char* field) {
        auto s = bytes_span(count, field);
        size_t len = 0;
        while (len < s.size() && s[len] != 0) ++len;
        return std::string(reinterpret_cast<const char*>(s.data()), len);
    }

    // Guards a count read from the file before anything is allocated from it: `count` items of
    // `item_size` bytes each must fit in what is left of the data.
    size_t checked_count(uint64_t count, size_t item_size, const char* field) const {
        if (item_size != 0 && count > remaining() / item_size) fail(field, offset, "count " + std::to_string(count) + " exceeds data");
        return static_cast<size_t>(count);
    }

    [[noreturn]] void fail(const char* field, size_t at, const std::string& what) const {
        throw FormatError(format_kind, std::string(field) + " " + what + " at " + hex(at));
    }

private:
    size_t checked_end(size_t start, size_t count, const char* field) const {
        if (start > bytes.size() || count > bytes.size() - start) fail(field, start, "runs past end of data");
        return start + count;
    }
    template <typename T>
    T read_le(const char* field) {
        T v = read_le_at<T>(offset, field);
        offset += sizeof(T);
        return v;
    }
    template <typename T>
    T read_le_at(size_t at, const char* field) const {
        checked_end(at, sizeof(T), field);
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(bytes[at + i]) << (8 * i)));
        return v;
    }

    std::span<const uint8_t> bytes;
    std::string format_kind;
    size_t offset = 0;
};

}  // namespace lxbase
