// Exclusive item data (BALANCE/item_s_p.bin), version 1:
// | offset | size | field                                                 |
// |--------|------|-------------------------------------------------------|
// | 0      | 4    | magic "LXIS"                                          |
// | 4      | 2    | version (1)                                           |
// | 6      | 2    | reserved, 0                                           |
// | 8      | 4    | n, the number of entries                              |
// | 12     | 4 n  | entries: u16 type (ItemSPType), u16 parameter         |
#include "lanternox_files/item/item_s_p.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
// The one handler instance for the exclusive item data, declared extern in the header.
const ItemSPHandler ITEM_SP;
}

namespace {

constexpr char ITEM_S_P_MAGIC[4] = {'L', 'X', 'I', 'S'};
constexpr uint16_t ITEM_S_P_VERSION = 1;
// Bytes per entry: two u16 values, given to checked_count with the entry count.
constexpr size_t ITEM_S_P_ENTRY_SIZE = 4;

}  // namespace

std::string ItemSP::to_string() const {
    return "ItemSP(" + std::to_string(item_list.size()) + " exclusive items)";
}

std::shared_ptr<Model> ItemSPHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "ITEM_SP");
    read_format_header(r, ITEM_S_P_MAGIC, ITEM_S_P_VERSION);
    // The reserved u16 at offset 6 must be 0.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto items = std::make_shared<ItemSP>();
    const size_t count = r.checked_count(r.u32("entry count"), ITEM_S_P_ENTRY_SIZE, "entry count");
    items->item_list.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ItemSPEntry e;
        // The cast keeps every u16 value, including numbers no ItemSPType member has.
        e.type = static_cast<ItemSPType>(r.u16("type"));
        e.parameter = r.u16("parameter");
        items->item_list.push_back(e);
    }
    // The last entry must end the file.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return items;
}

std::vector<uint8_t> ItemSPHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // Throws std::bad_cast when the model is not an ItemSP.
    const auto& items = dynamic_cast<const ItemSP&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, ITEM_S_P_MAGIC, ITEM_S_P_VERSION);
    w.u16(0);
    // The entry count is a u32, narrowed from the list's size by the cast.
    w.u32(static_cast<uint32_t>(items.item_list.size()));
    for (const auto& e : items.item_list) {
        // The enum's underlying type is uint16_t, so the type number written back equals the one
        // read.
        w.u16(static_cast<uint16_t>(e.type));
        w.u16(e.parameter);
    }
    return w.take();
}

}  // namespace lanternox_files
