/*
 * Turns a SIR0 file into a Sir0 and back again. Reading checks the header, decodes and checks the
 * pointer list, copies the content and subtracts the 16-byte header from every listed pointer.
 * Writing sorts the pointer offsets, runs check_parts, adds the header size back to each pointer,
 * then appends the encoded list. wrap_obj runs the same sort and checks, so a container it builds
 * can be written without further checks.
 */
#include "lanternox_files/sir0/sir0_handler.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/hex.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace FileType {
// The one shared handler instance that the header declares extern.
const Sir0Handler SIR0;
}  // namespace FileType

// SIR0 wrapper, little-endian:
//
// | offset          | size | field                                                         |
// |-----------------|------|---------------------------------------------------------------|
// | 0x00            | 4    | magic "SIR0"                                                  |
// | 0x04            | 4    | file offset of the content's header (data pointer)            |
// | 0x08            | 4    | file offset of the pointer list                               |
// | 0x0C            | 4    | 0                                                             |
// | 0x10            | n    | content; every listed pointer holds a file offset             |
// |                 |      | 0xAA padding to a multiple of 16                              |
// | pointer list    | m    | file offsets of all pointers, ascending, as deltas from the   |
// |                 |      | previous one (the first from 0); each delta big-endian in     |
// |                 |      | 7-bit groups, high bit set on every byte but the last; the    |
// |                 |      | header's own pointers at 0x04 and 0x08 come first; a 0 ends   |
// |                 |      | 0xAA padding to a multiple of 16                              |
//
// Reading checks every listed pointer: it must lie inside the content, not overlap the one
// before, and point into the content (one past its end allowed); the content then holds offsets
// relative to itself.

namespace {

using lxbase::hex;

constexpr uint32_t HEADER_SIZE = 0x10;
constexpr uint8_t PADDING = 0xAA;
// Five groups of 7 bits give 35 bits, which fits any 32-bit delta; a longer entry is refused
// before its bits could overflow.
constexpr size_t MAX_DELTA_BYTES = 5;  // 35 bits cover every 32-bit delta

// Little-endian. Callers make sure that at + 4 does not exceed the span's size.
uint32_t read_u32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Returns content offsets, not file offsets. The running offset is 64-bit, so a run of large
// deltas cannot wrap back into range. Example: the bytes 04 04 08 00 list 4 and 8, which are
// skipped, then 16, which becomes content offset 0, and the 00 ends the list.
std::vector<uint32_t> read_pointer_list(lxbase::ByteReader& reader, uint32_t list_start) {
    std::vector<uint32_t> content_offsets;
    reader.seek(list_start, "pointer list");
    uint64_t offset = 0;
    for (;;) {
        size_t entry_at = reader.pos();
        uint64_t delta = 0;
        for (size_t count = 1;; ++count) {
            if (count > MAX_DELTA_BYTES) reader.fail("pointer list entry", entry_at, "is longer than 5 bytes");
            uint8_t byte = reader.u8("pointer list");
            // Groups come most significant first. For example, 0x81 0x00 gives (1 << 7) | 0 = 128.
            delta = (delta << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0) break;
        }
        // A zero delta ends the list, so a list whose first byte is 0 yields no pointers.
        if (delta == 0) return content_offsets;
        offset += delta;
        // Only the header's own pointer fields may be listed below the content. They are dropped
        // because the model rebuilds them on writing.
        if (offset < HEADER_SIZE) {
            if (offset != 4 && offset != 8)
                reader.fail("pointer list entry", entry_at, "lists header offset " + hex(offset));
            continue;
        }
        // The pointer must end before the list starts. The content here includes the 0xAA padding.
        if (offset + 4 > list_start) {
            reader.fail("pointer list entry", entry_at, "lists pointer " + hex(offset) + " outside the content");
        }
        uint32_t content_offset = static_cast<uint32_t>(offset - HEADER_SIZE);
        // Every delta is positive, so the offsets already ascend; this rejects pointers less than
        // 4 bytes apart.
        if (!content_offsets.empty() && content_offset < content_offsets.back() + 4) {
            reader.fail("pointer list entry", entry_at, "lists pointer " + hex(offset) + " overlapping the one before");
        }
        content_offsets.push_back(content_offset);
    }
}

// Needs offsets sorted ascending. The size limit leaves room for the header and padding, so every
// file offset written later still fits in 32 bits. A pointer value equal to the size is allowed as
// one past the end.
void check_parts(const Sir0Parts& parts, const std::vector<uint32_t>& sorted_offsets) {
    size_t size = parts.content.size();
    if (size > std::numeric_limits<uint32_t>::max() - 2 * HEADER_SIZE) throw Error("SIR0: content too large to wrap");
    if (parts.data_pointer > size)
        throw Error("SIR0: data pointer " + hex(parts.data_pointer) + " lies outside the content");
    for (size_t i = 0; i < sorted_offsets.size(); ++i) {
        uint64_t at = sorted_offsets[i];
        if (at + 4 > size) throw Error("SIR0: pointer at " + hex(at) + " lies outside the content");
        if (i > 0 && at < uint64_t{sorted_offsets[i - 1]} + 4) throw Error("SIR0: pointers at " + hex(at) + " overlap");
        uint32_t value = read_u32(parts.content, at);
        if (value > size)
            throw Error("SIR0: pointer at " + hex(at) + " points outside the content (" + hex(value) + ")");
    }
}

// Collects 7-bit groups low first, then emits them high first, with the high bit set on all but
// the last. For example, 300 gives the groups 0x2C and 0x02 and is written as 0x82 0x2C.
void write_delta(lxbase::ByteWriter& writer, uint32_t delta) {
    uint8_t groups[MAX_DELTA_BYTES];
    size_t count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(delta & 0x7f);
        delta >>= 7;
    } while (delta != 0);
    while (count > 0) {
        --count;
        writer.u8(static_cast<uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
    }
}

std::vector<uint8_t> write_sir0(const Sir0Parts& parts) {
    std::vector<uint32_t> offsets = parts.pointer_offsets;
    std::sort(offsets.begin(), offsets.end());
    check_parts(parts, offsets);

    // Only a capacity guess. Each list entry usually takes one or two bytes, and 32 covers the
    // padding and terminator.
    lxbase::ByteWriter writer(HEADER_SIZE + parts.content.size() + offsets.size() * 2 + 32);
    writer.fixed_string("SIR0", 4);
    writer.u32(parts.data_pointer + HEADER_SIZE);
    writer.u32(0);  // pointer list, patched below
    writer.u32(0);
    writer.bytes(parts.content);
    // Overwrites the copied pointer values with file offsets: content value + 16.
    for (uint32_t at : offsets) {
        size_t file_at = HEADER_SIZE + at;
        writer.patch_u32(file_at, read_u32(parts.content, at) + HEADER_SIZE);
    }
    // The list must start on a 16-byte boundary, and its offset is known only after this padding,
    // so the header field is patched afterwards.
    writer.pad_to(16, PADDING);

    auto list_start = static_cast<uint32_t>(writer.size());
    writer.patch_u32(8, list_start);
    uint32_t previous = 0;
    auto list = [&](uint32_t file_offset) {
        // check_parts rejected duplicates and overlaps, and 4 and 8 precede every content offset
        // (16 and up), so no delta here is 0, which would end the list early.
        write_delta(writer, file_offset - previous);
        previous = file_offset;
    };
    // The header fields at 4 and 8 are listed first, which is the form the reader skips.
    list(4);
    list(8);
    for (uint32_t at : offsets) list(at + HEADER_SIZE);
    writer.u8(0);
    writer.pad_to(16, PADDING);
    return writer.take();
}

}  // namespace

std::string Sir0::to_string() const {
    return fmt::format("Sir0(content: {} bytes, pointers: {}, data pointer: {:#x})", content.size(),
                       content_pointer_offsets.size(), data_pointer);
}

std::shared_ptr<Model> Sir0Handler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader reader(data, "SIR0");
    auto magic = reader.bytes_span(4, "magic");
    if (std::memcmp(magic.data(), "SIR0", 4) != 0) reader.fail("magic", 0, "is not \"SIR0\"");
    uint32_t data_pointer = reader.u32("data pointer");
    uint32_t list_start = reader.u32("pointer list offset");
    reader.u32("reserved");
    // Checked before the list is read, so seeking to list_start and slicing the content both stay
    // inside the data.
    if (list_start < HEADER_SIZE || list_start > data.size()) {
        reader.fail("pointer list offset", 8, hex(list_start) + " lies outside the file");
    }
    if (data_pointer < HEADER_SIZE || data_pointer > list_start) {
        reader.fail("data pointer", 4, hex(data_pointer) + " lies outside the content");
    }

    auto container = std::make_shared<Sir0>();
    // The list must be read before the content is copied. Its checks keep every offset at least 4
    // bytes before the content's end, which keeps read_u32 below in range.
    container->content_pointer_offsets = read_pointer_list(reader, list_start);
    auto content = reader.span_at(HEADER_SIZE, list_start - HEADER_SIZE, "content");
    container->content.assign(content.begin(), content.end());
    container->data_pointer = data_pointer - HEADER_SIZE;
    for (uint32_t at : container->content_pointer_offsets) {
        uint32_t value = read_u32(container->content, at);
        // A value equal to list_start is allowed and becomes one past the content's end.
        if (value < HEADER_SIZE || value > list_start) {
            reader.fail("pointer", HEADER_SIZE + at, "points outside the content (" + hex(value) + ")");
        }
        lxbase::put_u32(container->content, at, value - HEADER_SIZE);
    }
    return container;
}

std::vector<uint8_t> Sir0Handler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A Sir0 already holds content-relative pointers, so its fields go straight to write_sir0.
    if (const auto* container = dynamic_cast<const Sir0*>(&model)) {
        return write_sir0({container->content, container->content_pointer_offsets, container->data_pointer});
    }
    if (const auto* wrapped = dynamic_cast<const Sir0Serializable*>(&model)) {
        return write_sir0(wrapped->sir0_serialize_parts());
    }
    throw Error("SIR0: cannot wrap a model that is not SIR0-serializable: " + model.to_string());
}

// Stores the offsets sorted so that the container keeps them ascending. check_parts throws Error
// before any container is built.
std::shared_ptr<Sir0> Sir0Handler::wrap_obj(const Sir0Serializable& model) const {
    Sir0Parts parts = model.sir0_serialize_parts();
    std::sort(parts.pointer_offsets.begin(), parts.pointer_offsets.end());
    check_parts(parts, parts.pointer_offsets);
    return std::make_shared<Sir0>(std::move(parts.content), std::move(parts.pointer_offsets), parts.data_pointer);
}

}  // namespace lanternox_files
