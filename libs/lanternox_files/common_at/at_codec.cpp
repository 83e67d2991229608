// The codecs of the compressed container.
//
// RLE payload: a sequence of tokens.
// | token            | meaning                                                     |
// |------------------|-------------------------------------------------------------|
// | 0x00..0x7f       | the next (token + 1) bytes are copied as they stand (1..128) |
// | 0x80..0xff, byte | `byte` repeated ((token & 0x7f) + 3) times (3..130)          |
//
// LZ and ATUPX payloads: groups of up to eight items, each group led by one flag byte whose bit
// i (lowest first) tells whether item i is a back reference (1) or a literal byte (0).
// | kind  | back reference                                 | distance | length |
// |-------|------------------------------------------------|----------|--------|
// | LZ    | u16: bits 0-11 distance-1, bits 12-15 length-3 | 1..4096  | 3..18  |
// | ATUPX | u16 distance-1, then u8 length-3               | 1..65536 | 3..258 |
// A back reference copies byte by byte from `distance` bytes back, so it may overlap what it
// writes (runs). Decoding stops at the declared size; unused flag bits of the last group are 0.
#include "lanternox_files/common_at/at_codec.h"

#include <algorithm>
#include <string>

#include "base/byte_reader.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files::at_codec {

namespace {

constexpr const char* AT_KIND = "AT";

// window is the largest distance a reference may reach back; max_length is the longest copy. The
// LZ values fit the 12-bit and 4-bit fields of one u16; the ATUPX values fit a u16 and a u8.
struct LzShape {
    size_t window;
    size_t max_length;
    bool long_form;  // ATUPX back references
};
constexpr LzShape LZ_SHAPE{4096, 18, false};
constexpr LzShape ATUPX_SHAPE{65536, 258, true};
// The shortest back reference. Lengths are stored minus this value, so a stored 0 means 3.
constexpr size_t MIN_MATCH = 3;

// Runs of 3 to 130 equal bytes become two-byte run tokens. Everything else is gathered into
// literal blocks, which are flushed before each run, at 128 bytes and at the end.
std::vector<uint8_t> rle_encode(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 64 + 2);
    std::vector<uint8_t> literals;
    auto flush = [&] {
        if (literals.empty()) return;
        out.push_back(static_cast<uint8_t>(literals.size() - 1));
        out.insert(out.end(), literals.begin(), literals.end());
        literals.clear();
    };
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 130 && data[i + run] == data[i]) ++run;
        // A run of 1 or 2 stays literal, because a run token needs at least 3.
        if (run >= 3) {
            flush();
            out.push_back(static_cast<uint8_t>(0x80 | (run - 3)));
            out.push_back(data[i]);
            i += run;
        } else {
            literals.push_back(data[i++]);
            // Token 0x7f stands for 128 literals, so the block is flushed at that size.
            if (literals.size() == 128) flush();
        }
    }
    flush();
    return out;
}

std::vector<uint8_t> rle_decode(std::span<const uint8_t> payload, uint32_t size) {
    lxbase::ByteReader reader(payload, AT_KIND);
    std::vector<uint8_t> out;
    // The reservation is bounded by the payload size, so a large declared size with a tiny payload
    // does not reserve all of it up front.
    out.reserve(std::min<size_t>(size, payload.size() * 4 + 64));
    while (out.size() < size) {
        size_t at = reader.pos();
        uint8_t token = reader.u8("RLE token");
        // For example, token 0x05 means 6 literals, and token 0x85 means one byte repeated 8
        // times.
        size_t count = token < 0x80 ? size_t{token} + 1u : size_t{token & 0x7fu} + 3u;
        // The loop condition keeps out.size() below size, so this subtraction cannot wrap.
        if (count > size - out.size()) reader.fail("RLE run", at, "runs past the declared size");
        if (token < 0x80) {
            auto bytes = reader.bytes_span(count, "RLE literals");
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            out.insert(out.end(), count, reader.u8("RLE run byte"));
        }
    }
    // The payload must be used up exactly when the declared size is reached.
    if (reader.remaining() != 0) reader.fail("RLE payload", reader.pos(), "has bytes after the declared size");
    return out;
}

// Greedy LZ with hash chains over 3-byte prefixes: quick enough to build the demo ROM's hundreds
// of sprites, and good enough for sprite data, which is mostly runs and repeated rows.
std::vector<uint8_t> lz_encode(std::span<const uint8_t> data, const LzShape& shape) {
    // head maps the hash of a 3-byte prefix to its latest position, and prev links each position
    // to the previous one with the same hash. MAX_CHAIN caps how many candidates are compared per
    // position.
    constexpr unsigned HASH_BITS = 15;
    constexpr int MAX_CHAIN = 48;
    const size_t n = data.size();
    std::vector<int32_t> head(size_t{1} << HASH_BITS, -1);
    std::vector<int32_t> prev(n, -1);
    auto hash_at = [&](size_t i) {
        uint32_t v = data[i] | (uint32_t{data[i + 1]} << 8) | (uint32_t{data[i + 2]} << 16);
        return (v * 2654435761u) >> (32 - HASH_BITS);
    };
    auto insert = [&](size_t i) {
        // Positions with fewer than 3 bytes left are not hashed, because hash_at reads i + 2.
        if (i + 2 >= n) return;
        uint32_t h = hash_at(i);
        prev[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    };

    std::vector<uint8_t> out;
    out.reserve(n / 2 + 16);
    size_t flag_at = 0;
    // Starting at 8 forces a flag byte before the first item.
    unsigned bit = 8;
    size_t i = 0;
    while (i < n) {
        if (bit == 8) {
            // The slot of the current flag byte is kept so that reference bits can be set into it
            // after the items are written.
            flag_at = out.size();
            out.push_back(0);
            bit = 0;
        }
        size_t best_length = 0, best_distance = 0;
        if (i + 2 < n) {
            // The limit keeps every comparison inside the data and within what one reference can
            // encode.
            const size_t limit = std::min(shape.max_length, n - i);
            int32_t candidate = head[hash_at(i)];
            for (int steps = 0; candidate >= 0 && steps < MAX_CHAIN; ++steps) {
                size_t distance = i - static_cast<size_t>(candidate);
                // Chains visit ever older positions, so once one lies out of the window all later
                // ones do too.
                if (distance > shape.window) break;
                size_t length = 0;
                while (length < limit && data[static_cast<size_t>(candidate) + length] == data[i + length]) ++length;
                if (length > best_length) {
                    best_length = length;
                    best_distance = distance;
                    // Nothing longer can be found, so the chain walk stops early.
                    if (length == limit) break;
                }
                candidate = prev[static_cast<size_t>(candidate)];
            }
        }
        if (best_length >= MIN_MATCH) {
            out[flag_at] = static_cast<uint8_t>(out[flag_at] | (1u << bit));
            // For example, an LZ reference with distance 5 and length 7 stores d = 4 and l = 4, so
            // the word is 0x4004, written as bytes 0x04, 0x40.
            size_t d = best_distance - 1, l = best_length - MIN_MATCH;
            if (shape.long_form) {
                out.push_back(static_cast<uint8_t>(d));
                out.push_back(static_cast<uint8_t>(d >> 8));
                out.push_back(static_cast<uint8_t>(l));
            } else {
                uint16_t word = static_cast<uint16_t>(d | (l << 12));
                out.push_back(static_cast<uint8_t>(word));
                out.push_back(static_cast<uint8_t>(word >> 8));
            }
            // Every covered position is hashed, so later matches can start inside this one.
            for (size_t k = 0; k < best_length; ++k) insert(i + k);
            i += best_length;
        } else {
            out.push_back(data[i]);
            insert(i);
            ++i;
        }
        ++bit;
    }
    return out;
}

std::vector<uint8_t> lz_decode(std::span<const uint8_t> payload, uint32_t size, const LzShape& shape) {
    lxbase::ByteReader reader(payload, AT_KIND);
    std::vector<uint8_t> out;
    out.reserve(std::min<size_t>(size, payload.size() * 4 + 64));
    while (out.size() < size) {
        uint8_t flags = reader.u8("LZ flags");
        // The inner loop stops at the declared size, so the unused bits of the last flag byte are
        // never read.
        for (unsigned bit = 0; bit < 8 && out.size() < size; ++bit) {
            if ((flags & (1u << bit)) == 0) {
                out.push_back(reader.u8("LZ literal"));
                continue;
            }
            size_t at = reader.pos();
            size_t distance, length;
            if (shape.long_form) {
                distance = size_t{reader.u16("LZ distance")} + 1;
                length = size_t{reader.u8("LZ length")} + MIN_MATCH;
            } else {
                uint16_t word = reader.u16("LZ reference");
                distance = size_t{word & 0x0fffu} + 1;
                length = static_cast<size_t>(word >> 12) + MIN_MATCH;
            }
            // A reference cannot reach back before the first output byte.
            if (distance > out.size()) reader.fail("LZ reference", at, "points before the start of the data");
            if (length > size - out.size()) reader.fail("LZ reference", at, "runs past the declared size");
            size_t from = out.size() - distance;
            // Copying one byte at a time lets a reference overlap its own output. For example,
            // after "a", a distance of 1 with a length of 5 gives five more "a".
            for (size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
        }
    }
    if (reader.remaining() != 0) reader.fail("LZ payload", reader.pos(), "has bytes after the declared size");
    return out;
}

}  // namespace

std::vector<uint8_t> encode(CommonAtType type, std::span<const uint8_t> data) {
    switch (type) {
        case CommonAtType::UNCOMPRESSED:
            return {data.begin(), data.end()};
        case CommonAtType::RLE:
            return rle_encode(data);
        case CommonAtType::LZ:
            return lz_encode(data, LZ_SHAPE);
        case CommonAtType::ATUPX:
            return lz_encode(data, ATUPX_SHAPE);
    }
    // This is reached only for a value outside the enum's four kinds.
    throw Error("unknown compression kind " + std::to_string(static_cast<int>(type)));
}

std::vector<uint8_t> decode(CommonAtType type, std::span<const uint8_t> payload, uint32_t size) {
    switch (type) {
        case CommonAtType::UNCOMPRESSED:
            // Stored data must match the declared size exactly.
            if (payload.size() != size) {
                throw FormatError(AT_KIND, "uncompressed payload of " + std::to_string(payload.size()) +
                                               " bytes does not match the declared size " + std::to_string(size));
            }
            return {payload.begin(), payload.end()};
        case CommonAtType::RLE:
            return rle_decode(payload, size);
        case CommonAtType::LZ:
            return lz_decode(payload, size, LZ_SHAPE);
        case CommonAtType::ATUPX:
            return lz_decode(payload, size, ATUPX_SHAPE);
    }
    // This is reached only for a value outside the enum's four kinds.
    throw FormatError(AT_KIND, "unknown compression kind " + std::to_string(static_cast<int>(type)));
}

}  // namespace lanternox_files::at_codec
