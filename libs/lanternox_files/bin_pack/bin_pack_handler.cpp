// Bin pack, version 1 (all numbers little-endian):
// | offset    | size      | field                                                     |
// |-----------|-----------|-----------------------------------------------------------|
// | 0         | 4         | magic "LXPK"                                              |
// | 4         | 2         | version (1)                                               |
// | 6         | 2         | reserved, written as 0                                    |
// | 8         | 4         | item count n                                              |
// | 12        | 8 * n     | item table: u32 offset from the file start, u32 size      |
// | ...       |           | item bytes, each item starting on a 4-byte boundary       |
// Items lie in table order without overlapping, so a pack never expands beyond its file size.
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/core/format_header.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace lanternox_files {

namespace {

// Checked by read_format_header on read and written by write_format_header.
constexpr char BIN_PACK_MAGIC[4] = {'L', 'X', 'P', 'K'};
constexpr uint16_t BIN_PACK_VERSION = 1;
// Magic (4 bytes), version (2), reserved (2) and item count (4).
constexpr size_t BIN_PACK_HEADER_SIZE = 12;
constexpr size_t TABLE_ENTRY_SIZE = 8;

}  // namespace

namespace FileType {
const BinPackHandler BIN_PACK;
}

std::shared_ptr<Model> BinPackHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader reader(data, "BIN_PACK");
    read_format_header(reader, BIN_PACK_MAGIC, BIN_PACK_VERSION);
    reader.skip(2, "reserved");
    // Each table entry takes 8 bytes, and the count is checked against that size before anything
    // is reserved.
    size_t count = reader.checked_count(reader.u32("item count"), TABLE_ENTRY_SIZE, "item count");
    // Items may start no earlier than the end of the table; for example, 3 items give 12 + 3 × 8 =
    // 36.
    const size_t data_start = BIN_PACK_HEADER_SIZE + count * TABLE_ENTRY_SIZE;

    std::vector<std::vector<uint8_t>> items;
    items.reserve(count);
    // Starting at data_start stops the first item from pointing into the header or the table.
    size_t previous_end = data_start;
    for (size_t i = 0; i < count; ++i) {
        size_t entry_at = reader.pos();
        uint32_t offset = reader.u32("item offset");
        uint32_t size = reader.u32("item size");
        // An item may start exactly where the previous one ends, but never earlier. So the items
        // together copy no more bytes than the file holds.
        if (offset < previous_end) {
            reader.fail("item offset", entry_at,
                        "of item " + std::to_string(i) + " overlaps the table or an earlier item");
        }
        // The read is at an absolute offset: the reader's position must stay in the table for the
        // next entry's u32 reads.
        auto bytes = reader.span_at(offset, size, "item data");
        items.emplace_back(bytes.begin(), bytes.end());
        // Widening to size_t first keeps offset + size from wrapping around in 32 bits.
        previous_end = size_t{offset} + size;
    }
    return std::make_shared<BinPack>(std::move(items));
}

std::vector<uint8_t> BinPackHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& pack = dynamic_cast<const BinPack&>(model);
    const size_t count = pack.size();
    lxbase::ByteWriter writer;
    write_format_header(writer, BIN_PACK_MAGIC, BIN_PACK_VERSION);
    writer.u16(0);
    writer.u32(static_cast<uint32_t>(count));
    const size_t table_at = writer.size();
    // The table is reserved as zeros and patched below, because each offset is only known after
    // that item's padding.
    writer.zeros(count * TABLE_ENTRY_SIZE);
    for (size_t i = 0; i < count; ++i) {
        // For example, one item of 5 bytes starts at 20 and ends at 25, so the next item is padded
        // to start at 28.
        writer.pad_to(4);
        const auto& item = pack.get(i);
        writer.patch_u32(table_at + i * TABLE_ENTRY_SIZE, static_cast<uint32_t>(writer.size()));
        writer.patch_u32(table_at + i * TABLE_ENTRY_SIZE + 4, static_cast<uint32_t>(item.size()));
        writer.bytes(item);
    }
    return writer.take();
}

}  // namespace lanternox_files
