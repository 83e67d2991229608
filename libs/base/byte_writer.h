/*
 * Builds little-endian binary output in a growing vector, the write side of ByteReader. Callers
 * append fields in file order, reserve room for values not yet known with zeros(), fill them in
 * later with patch_u16/patch_u32, then hand the bytes off with take(). The free put_u16/put_u32
 * helpers write into a buffer that already exists.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lxbase {

// Little-endian byte builder, the counterpart of ByteReader.
class ByteWriter {
public:
    ByteWriter() = default;
    // This only sets the capacity; size() stays 0 until something is written.
    explicit ByteWriter(size_t reserve) { data.reserve(reserve); }

    size_t size() const { return data.size(); }
    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v) { put_le(v); }
    void u32(uint32_t v) { put_le(v); }
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void bytes(std::span<const uint8_t> b) { data.insert(data.end(), b.begin(), b.end()); }
    // Writes `text` into a field of `width` bytes, NUL-padded (and cut if longer).
    void fixed_string(std::string_view text, size_t width) {
        // Example: fixed_string("AB", 4) appends 41 42 00 00, while a 6-byte text in width 4 keeps
        // its first four bytes and gets no NUL at all.
        for (size_t i = 0; i < width; ++i) data.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
    void pad_to(size_t alignment, uint8_t fill = 0) {
        while (alignment > 1 && data.size() % alignment != 0) data.push_back(fill);
    }
    void zeros(size_t count) { data.insert(data.end(), count, 0); }

    void patch_u16(size_t at, uint16_t v) { patch_le(at, v); }
    void patch_u32(size_t at, uint32_t v) { patch_le(at, v); }

    // Gives direct access to the bytes without giving them up, unlike take().
    std::vector<uint8_t>& buffer() { return data; }
    std::vector<uint8_t> take() { return std::move(data); }

private:
    template <typename T>
    void put_le(T v) {
        // Writes the lowest byte first: 0x1234 becomes 34 12.
        for (size_t i = 0; i < sizeof(T); ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    template <typename T>
    void patch_le(size_t at, T v) {
        // at() throws std::out_of_range when the patched bytes were never written, so a patch
        // cannot grow the buffer.
        for (size_t i = 0; i < sizeof(T); ++i) data.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> data;
};

// Little-endian helpers on plain buffers, for code that patches bytes in place.
inline void put_u16(std::span<uint8_t> b, size_t at, uint16_t v) {
    // The span is indexed unchecked, so `at + 1` (`at + 3` for put_u32) must lie inside `b`.
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32(std::span<uint8_t> b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace lxbase
