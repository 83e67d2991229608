// Value list, version 1 (all numbers little-endian):
// | offset | size | field               |
// |--------|------|---------------------|
// | 0      | 4    | magic "LXVL"        |
// | 4      | 2    | version (1)         |
// | 6      | 2    | reserved, 0         |
// | 8      | 4    | value count n       |
// | 12     | 2 n  | u16 values          |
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

std::string ValList::to_string() const {
    return "ValList(" + std::to_string(list.size()) + " values)";
}

std::shared_ptr<Model> ValListHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "VAL_LIST");
    read_format_header(r, VAL_LIST_MAGIC, VAL_LIST_VERSION);
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    const size_t count = r.checked_count(r.u32("value count"), 2, "value count");
    std::vector<uint16_t> values;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) values.push_back(r.u16("value"));
    if (r.remaining() != 0) r.fail("values", r.pos(), "are followed by stray bytes");
    return std::make_shared<ValList>(std::move(values));
}

std::vector<uint8_t> ValListHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& values = dynamic_cast<const ValList&>(model).get_list();
    if (values.size() > 0xffffffffu) throw Error("the value list is too long for its file");
    lxbase::ByteWriter w(12 + 2 * values.size());
    write_format_header(w, VAL_LIST_MAGIC, VAL_LIST_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(values.size()));
    for (uint16_t v : values) w.u16(v);
    return w.take();
}

}  // namespace lanternox_files
