// Fixed item list (TABLEDAT/list_NN.bin), version 1 (little-endian):
// | offset | size | field                                              |
// |--------|------|----------------------------------------------------|
// | 0      | 4    | magic "LXIL"                                       |
// | 4      | 2    | version (1)                                        |
// | 6      | 2    | reserved, 0                                        |
// | 8      | 2    | C, the number of categories                        |
// | 10     | 4 C  | C x (u16 category id, u16 weight)                  |
// |        | 2    | I, the number of items                             |
// |        | 4 I  | I x (u16 item id, u16 weight)                      |
// The last item ends the file.
#include "lanternox_files/item/item_list.h"

#include <fmt/format.h>

#include <stdexcept>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
// The one handler instance for fixed item lists, declared extern in the header.
const ItemListHandler ITEM_LIST;
}

namespace {

constexpr char ITEM_LIST_MAGIC[4] = {'L', 'X', 'I', 'L'};
constexpr uint16_t ITEM_LIST_VERSION = 1;
// The bytes one (id, weight) pair takes, handed to checked_count together with the count read.
constexpr size_t PAIR_SIZE = 4;

// Reads a u16 count, then that many (id, weight) pairs in file order.
std::vector<std::pair<uint16_t, uint16_t>> read_pairs(lxbase::ByteReader& r, const char* field) {
    const size_t count = r.checked_count(r.u16(field), PAIR_SIZE, field);
    std::vector<std::pair<uint16_t, uint16_t>> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The id is read in its own statement first, because the order in which two r.u16 calls
        // inside one emplace_back argument list run is unspecified and could swap id and weight.
        const uint16_t id = r.u16(field);
        out.emplace_back(id, r.u16(field));
    }
    return out;
}

void write_pairs(lxbase::ByteWriter& w, const std::vector<std::pair<uint16_t, uint16_t>>& pairs, const char* what) {
    // The count is stored as a u16, so 65536 pairs or more cannot be written. The throw happens
    // before this list's count is written.
    if (pairs.size() > 0xFFFF) throw Error(std::string("The item list cannot be written: too many ") + what + ".");
    w.u16(static_cast<uint16_t>(pairs.size()));
    for (const auto& [id, weight] : pairs) {
        w.u16(id);
        w.u16(weight);
    }
}

}  // namespace

std::string item_list_path(int list_id) {
    // Only negative ids are refused; there is no upper bound here, so 3 gives
    // "TABLEDAT/list_03.bin" and 123 gives "TABLEDAT/list_123.bin".
    if (list_id < 0) throw std::out_of_range(fmt::format("There is no item list {}.", list_id));
    return fmt::format("TABLEDAT/list_{:02}.bin", list_id);
}

std::string ItemList::to_string() const {
    return fmt::format("ItemList({} categories, {} items)", categories.size(), items.size());
}

std::shared_ptr<Model> ItemListHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "ITEM_LIST");
    read_format_header(r, ITEM_LIST_MAGIC, ITEM_LIST_VERSION);
    // The reserved u16 sits at offset 6, right after the header's magic and version, and must be
    // 0.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto list = std::make_shared<ItemList>();
    // Categories come before items, the same order serialize_model writes them in.
    list->categories = read_pairs(r, "category count");
    list->items = read_pairs(r, "item count");
    // The items end the file, so any trailing byte is an error rather than being ignored.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return list;
}

std::vector<uint8_t> ItemListHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // dynamic_cast on a reference throws std::bad_cast when the model is not an ItemList.
    const auto& list = dynamic_cast<const ItemList&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, ITEM_LIST_MAGIC, ITEM_LIST_VERSION);
    // The reserved field, written as the 0 that deserialize_model demands.
    w.u16(0);
    write_pairs(w, list.categories, "categories");
    write_pairs(w, list.items, "items");
    return w.take();
}

}  // namespace lanternox_files
