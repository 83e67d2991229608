// Item data (BALANCE/item_p.bin), version 1:
// | offset | size | field                                                                    |
// |--------|------|--------------------------------------------------------------------------|
// | 0      | 4    | magic "LXIP"                                                             |
// | 4      | 2    | version (1)                                                              |
// | 6      | 2    | reserved, 0                                                              |
// | 8      | 4    | n, the number of items                                                   |
// | 12     | 16 n | items: u16 buy_price, u16 sell_price, u8 category, u8 sprite,            |
// |        |      | u16 item_id, u16 move_id, u8 range_min, u8 range_max, u8 palette,        |
// |        |      | u8 action_name, u8 flags (bits 0-4: is_valid, is_in_td, ai_flag_1 to 3;  |
// |        |      | the others 0), u8 reserved 0                                             |
#include "lanternox_files/item/item_p.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
// The one handler instance for the item data, declared extern in the header.
const ItemPHandler ITEM_P;
}

namespace {

constexpr char ITEM_P_MAGIC[4] = {'L', 'X', 'I', 'P'};
constexpr uint16_t ITEM_P_VERSION = 1;
// Bytes per item, handed to checked_count with the item count read.
constexpr size_t ITEM_P_ENTRY_SIZE = 16;

}  // namespace

std::string ItemPEntry::to_string() const {
    return "ItemPEntry(item " + std::to_string(item_id) + ", sprite " + std::to_string(sprite) + ", palette " +
           std::to_string(palette) + ", category " + std::to_string(category) + ")";
}

std::string ItemP::to_string() const {
    return "ItemP(" + std::to_string(item_list.size()) + " items)";
}

std::shared_ptr<Model> ItemPHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "ITEM_P");
    read_format_header(r, ITEM_P_MAGIC, ITEM_P_VERSION);
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto items = std::make_shared<ItemP>();
    // The item count is a u32, unlike the u16 counts of the fixed item lists.
    const size_t count = r.checked_count(r.u32("item count"), ITEM_P_ENTRY_SIZE, "item count");
    items->item_list.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ItemPEntry e;
        e.buy_price = r.u16("buy_price");
        e.sell_price = r.u16("sell_price");
        e.category = r.u8("category");
        e.sprite = r.u8("sprite");
        e.item_id = r.u16("item_id");
        e.move_id = r.u16("move_id");
        e.range_min = r.u8("range_min");
        e.range_max = r.u8("range_max");
        e.palette = r.u8("palette");
        e.action_name = r.u8("action_name");
        // The offset is taken before the read, so a failure names the flags byte itself rather
        // than the byte after it.
        const size_t flags_at = r.pos();
        const uint8_t flags = r.u8("flags");
        // Only bits 0 to 4 have meaning; a byte like 0x20 fails. Rejecting the others means a load
        // and save cannot silently drop a set bit.
        if ((flags & ~0x1fu) != 0) r.fail("flags", flags_at, "has unknown bits set");
        e.is_valid = (flags & 0x01) != 0;
        e.is_in_td = (flags & 0x02) != 0;
        e.ai_flag_1 = (flags & 0x04) != 0;
        e.ai_flag_2 = (flags & 0x08) != 0;
        e.ai_flag_3 = (flags & 0x10) != 0;
        // Recorded before the read so the error points at the reserved byte of this entry.
        const size_t reserved_at = r.pos();
        if (r.u8("reserved") != 0) r.fail("reserved", reserved_at, "is not 0");
        items->item_list.push_back(e);
    }
    // The last entry must end the file.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return items;
}

std::vector<uint8_t> ItemPHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // Throws std::bad_cast when the model is not an ItemP.
    const auto& items = dynamic_cast<const ItemP&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, ITEM_P_MAGIC, ITEM_P_VERSION);
    w.u16(0);
    // The count is written as a u32; the size is narrowed by the cast with no check.
    w.u32(static_cast<uint32_t>(items.item_list.size()));
    for (const auto& e : items.item_list) {
        w.u16(e.buy_price);
        w.u16(e.sell_price);
        w.u8(e.category);
        w.u8(e.sprite);
        w.u16(e.item_id);
        w.u16(e.move_id);
        w.u8(e.range_min);
        w.u8(e.range_max);
        w.u8(e.palette);
        w.u8(e.action_name);
        // Packs the five flags into bits 0 to 4, the reverse of deserialize_model; for example,
        // is_valid and ai_flag_2 give 0x09.
        w.u8(static_cast<uint8_t>((e.is_valid ? 0x01 : 0) | (e.is_in_td ? 0x02 : 0) | (e.ai_flag_1 ? 0x04 : 0) |
                                  (e.ai_flag_2 ? 0x08 : 0) | (e.ai_flag_3 ? 0x10 : 0)));
        // The reserved byte, written as the 0 the reader demands.
        w.u8(0);
    }
    return w.take();
}

}  // namespace lanternox_files
