// Value list, version 1 (all numbers little-endian):
// | offset | size | field               |
// |--------|------|---------------------|
// | 0      | 4    | magic "LXVL"        |
// | 4      | 2    | version (1)         |
// | 6      | 2    | element size: 0 (2-byte values) or 4 |
// | 8      | 4    | value count n       |
// | 12     | 2 n  | u16 values (4 n, u32 values, for element size 4) |
// The file ends after the last value.
#include "lanternox_files/monster/val_list.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char VAL_LIST_MAGIC[4] = {'L', 'X', 'V', 'L'};
constexpr uint16_t VAL_LIST_VERSION = 1;

}  // namespace

namespace FileType {
const ValListHandler VAL_LIST;
}

// Always returns a u32 copy. The requested size must equal element_size(), so a 2-byte list asked
// for with 4 throws rather than being converted. For example, a narrow list {1, 2} read with
// get_list(2) gives {1, 2} as u32 values.
std::vector<uint32_t> ValList::get_list(int size) const {
    if (size != element_size()) {
        throw Error("The value list holds " + std::to_string(element_size()) + "-byte values, not " +
                    std::to_string(size) + "-byte ones.");
    }
    if (wide) return wide_list;
    return std::vector<uint32_t>(list.begin(), list.end());
}

// With size 2, every value is narrowed before the list is replaced. The first value above 0xffff,
// say 70000, throws OverflowError and leaves the list unchanged. With size 4, values are kept as
// given, so {1, 2} set with size 4 stays a 4-byte list.
void ValList::set_list(std::vector<uint32_t> values, int size) {
    if (size != 2 && size != 4) throw Error("Value lists hold 2-byte or 4-byte values.");
    if (size == 2) {
        std::vector<uint16_t> narrow;
        narrow.reserve(values.size());
        for (uint32_t v : values) {
            if (v > 0xffff) throw OverflowError("The value " + std::to_string(v) + " does not fit in 2 bytes.", 0, 0xffff);
            narrow.push_back(static_cast<uint16_t>(v));
        }
        set_list(std::move(narrow));
        return;
    }
    // Clearing the narrow list keeps operator== meaningful. Two wide lists compare equal
    // regardless of what narrow values either held before.
    list.clear();
    wide_list = std::move(values);
    wide = true;
}

// Counts whichever vector the element size makes active.
std::string ValList::to_string() const {
    return "ValList(" + std::to_string(wide ? wide_list.size() : list.size()) + " values)";
}

// A 2-byte file stores element size 0, not 2. The 4-byte path goes through set_list with size 4,
// so even an empty wide list loads as wide and saves as wide again.
std::shared_ptr<Model> ValListHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "VAL_LIST");
    read_format_header(r, VAL_LIST_MAGIC, VAL_LIST_VERSION);
    const uint16_t element_size = r.u16("element size");
    if (element_size != 0 && element_size != 4) r.fail("element size", 6, "is neither 0 nor 4");
    if (element_size == 4) {
        // Each value needs 4 bytes, so the count is checked against the remaining data before
        // reserving.
        const size_t count = r.checked_count(r.u32("value count"), 4, "value count");
        std::vector<uint32_t> values;
        values.reserve(count);
        for (size_t i = 0; i < count; ++i) values.push_back(r.u32("value"));
        if (r.remaining() != 0) r.fail("values", r.pos(), "are followed by stray bytes");
        auto model = std::make_shared<ValList>();
        model->set_list(std::move(values), 4);
        return model;
    }
    // The 2-byte path checks its count at 2 bytes per value.
    const size_t count = r.checked_count(r.u32("value count"), 2, "value count");
    std::vector<uint16_t> values;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) values.push_back(r.u16("value"));
    if (r.remaining() != 0) r.fail("values", r.pos(), "are followed by stray bytes");
    return std::make_shared<ValList>(std::move(values));
}

std::vector<uint8_t> ValListHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& val_list = dynamic_cast<const ValList&>(model);
    // The model's element size picks the file's element size field (4 or 0), so a round trip keeps
    // the width.
    if (val_list.element_size() == 4) {
        const auto wide_values = val_list.get_list(4);
        if (wide_values.size() > 0x3fffffffu) throw Error("the value list is too long for its file");
        lxbase::ByteWriter w(12 + 4 * wide_values.size());
        write_format_header(w, VAL_LIST_MAGIC, VAL_LIST_VERSION);
        w.u16(4);
        w.u32(static_cast<uint32_t>(wide_values.size()));
        for (uint32_t v : wide_values) w.u32(v);
        return w.take();
    }
    // get_list() without a size returns the narrow vector by reference, avoiding the copy that
    // get_list(2) would make.
    const auto& values = val_list.get_list();
    if (values.size() > 0xffffffffu) throw Error("the value list is too long for its file");
    lxbase::ByteWriter w(12 + 2 * values.size());
    write_format_header(w, VAL_LIST_MAGIC, VAL_LIST_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(values.size()));
    for (uint16_t v : values) w.u16(v);
    return w.take();
}

}  // namespace lanternox_files
