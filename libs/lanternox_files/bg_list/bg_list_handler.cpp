// Map background list, version 1 (little-endian):
// | offset | size | field                                                              |
// |--------|------|--------------------------------------------------------------------|
// | 0      | 4    | magic "LXML"                                                       |
// | 4      | 2    | version (1)                                                        |
// | 6      | 2    | reserved, 0                                                        |
// | 8      | 4    | entry count n                                                      |
// | 12     |      | n entries: the BMA, BPC and BPL names, each a u8 length (1..255)   |
// |        |      |   and the characters; then 8 animated-tile slots, each a u8 length |
// |        |      |   (0: empty slot) and the characters                               |
// The last entry ends the file. Names are printable ASCII without '/' and '\'.
#include "lanternox_files/bg_list/bg_list_handler.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// read_format_header checks this magic and version on read, and write_format_header emits them on
// write.
constexpr char BG_LIST_MAGIC[4] = {'L', 'X', 'M', 'L'};
constexpr uint16_t BG_LIST_VERSION = 1;
// The smallest entry: three one-character names and eight empty slots.
constexpr size_t MIN_ENTRY_SIZE = 3 * 2 + BG_LIST_BPA_SLOTS;

// `at` keeps the position of the length byte, so a failure points at the start of the name. A
// length of 0 yields an empty name, which fails validation. For that reason the BPA slot loop
// handles 0 itself before calling this.
std::string read_name(lxbase::ByteReader& r, const char* field) {
    const size_t at = r.pos();
    const uint8_t length = r.u8(field);
    auto bytes = r.bytes_span(length, field);
    std::string name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!BgList::is_valid_name(name)) r.fail(field, at, "is not a valid file name");
    return name;
}

// Validation comes first, so after it the length is at most 255 and the u8 cast below cannot
// truncate.
void write_name(lxbase::ByteWriter& w, const std::string& name) {
    if (!BgList::is_valid_name(name)) throw Error("map background list cannot be written: invalid name \"" + name + "\"");
    w.u8(static_cast<uint8_t>(name.size()));
    w.bytes({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

}  // namespace

namespace FileType {
// The shared handler instance through which FileType::BG_LIST_DAT is reached.
const BgListHandler BG_LIST_DAT;
}

std::shared_ptr<Model> BgListHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "BG_LIST");
    read_format_header(r, BG_LIST_MAGIC, BG_LIST_VERSION);
    // The reserved u16 at offset 6 is skipped without checking that it is 0.
    r.skip(2, "reserved");
    auto list = std::make_shared<BgList>();
    // The count is checked against the smallest entry size (3 × 2 + 8 = 14 bytes) before resize,
    // so the vector is only sized after that check.
    list->level.resize(r.checked_count(r.u32("entry count"), MIN_ENTRY_SIZE, "entry count"));
    for (auto& entry : list->level) {
        entry.bma_name = read_name(r, "BMA name");
        entry.bpc_name = read_name(r, "BPC name");
        entry.bpl_name = read_name(r, "BPL name");
        for (auto& slot : entry.bpa_names) {
            // The length byte is peeked without advancing. A 0 means an empty slot: that byte is
            // consumed and the slot stays nullopt. Any other value is read in full by read_name.
            if (r.u8_at(r.pos(), "BPA name") == 0) {
                r.skip(1, "BPA name");
            } else {
                slot = read_name(r, "BPA name");
            }
        }
    }
    // The last entry must end the file, so trailing bytes are rejected.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return list;
}

std::vector<uint8_t> BgListHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // The reference dynamic_cast throws std::bad_cast for a model that is not a BgList.
    const auto& list = dynamic_cast<const BgList&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, BG_LIST_MAGIC, BG_LIST_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(list.level.size()));
    for (const auto& entry : list.level) {
        write_name(w, entry.bma_name);
        write_name(w, entry.bpc_name);
        write_name(w, entry.bpl_name);
        for (const auto& slot : entry.bpa_names) {
            if (slot) {
                write_name(w, *slot);
            } else {
                // An empty slot is written as a length of 0, which the reader's peek turns back
                // into nullopt.
                w.u8(0);
            }
        }
    }
    return w.take();
}

}  // namespace lanternox_files
