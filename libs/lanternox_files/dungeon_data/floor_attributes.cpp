// Floor attributes (BALANCE/f_ranks.bin, BALANCE/fforbid.bin), version 1:
// | offset | size | field                                              |
// |--------|------|----------------------------------------------------|
// | 0      | 4    | magic "LXFA"                                       |
// | 4      | 2    | version (1)                                        |
// | 6      | 2    | reserved, 0                                        |
// | 8      | 4    | L, the number of floor lists                       |
// | 12     |      | L lists: u32 entry count n, then n bytes           |
#include "lanternox_files/dungeon_data/floor_attributes.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
const FloorAttributeHandler FLOOR_ATTRIBUTES;
}

namespace {

constexpr char FLOOR_ATTRIBUTES_MAGIC[4] = {'L', 'X', 'F', 'A'};
constexpr uint16_t FLOOR_ATTRIBUTES_VERSION = 1;

// Every setter calls this first, so a value outside 0..255 throws OverflowError before any table
// grows.
uint8_t checked_value(int value) {
    if (value < 0 || value > 255) {
        throw OverflowError("A floor attribute of " + std::to_string(value) + " does not fit in one byte.", 0, 255);
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

std::vector<uint8_t>& FloorAttributes::list_at(size_t list) {
    // Grows the outer vector with empty lists, so asking for list 5 when there are 2 adds lists 2
    // to 5, all empty.
    if (list >= lists.size()) lists.resize(list + 1);
    return lists[list];
}

std::optional<int> FloorAttributes::get_floor_attr(size_t list, size_t number) const {
    // Never grows the tables: a list or entry beyond the stored data reads as nothing rather than
    // 0.
    if (list >= lists.size() || number >= lists[list].size()) return std::nullopt;
    return lists[list][number];
}

void FloorAttributes::set_floor_attr(size_t list, size_t number, int value) {
    const uint8_t stored = checked_value(value);
    auto& entries = list_at(list);
    // Gaps before the number are filled with 0, so setting number 4 of an empty list gives 0, 0,
    // 0, 0, value.
    if (number >= entries.size()) entries.resize(number + 1, 0);
    entries[number] = stored;
}

void FloorAttributes::extend_nb_floors(size_t list, size_t first_number, int count, int value) {
    const uint8_t stored = checked_value(value);
    auto& entries = list_at(list);
    // A first_number past the end is padded with zeros first, so the inserted entries start
    // exactly there.
    if (first_number > entries.size()) entries.resize(first_number, 0);
    const auto at = entries.begin() + static_cast<std::ptrdiff_t>(first_number);
    if (count >= 0) {
        entries.insert(at, static_cast<size_t>(count), stored);
    } else {
        // Removal is capped at first_number, so it never reaches before entry 0: first_number 3
        // with count -5 removes entries 0 to 2. The count goes through long long so that negating
        // it cannot overflow.
        const size_t removed = std::min(first_number, static_cast<size_t>(-static_cast<long long>(count)));
        entries.erase(at - static_cast<std::ptrdiff_t>(removed), at);
    }
}

void FloorAttributes::adjust_nb_floors(size_t list, size_t entry_count) {
    list_at(list).resize(entry_count, 0);
}

void FloorAttributes::reorder_floors(const FloorReorderList& reorder) {
    auto old_at = [this](int list, int number) -> uint8_t {
        if (list < 0 || static_cast<size_t>(list) >= lists.size()) return 0;
        const auto& entries = lists[static_cast<size_t>(list)];
        return number >= 0 && static_cast<size_t>(number) < entries.size() ? entries[static_cast<size_t>(number)] : 0;
    };
    std::vector<std::vector<uint8_t>> rebuilt;
    rebuilt.reserve(reorder.size());
    for (const auto& parts : reorder) {
        // A single part without a start copies its whole old list; an unknown list becomes a table
        // holding only entry 0.
        if (parts.size() == 1 && !parts[0].start) {
            const int list = parts[0].list;
            rebuilt.push_back(list >= 0 && static_cast<size_t>(list) < lists.size() ? lists[static_cast<size_t>(list)]
                                                                                    : std::vector<uint8_t>{0});
            continue;
        }
        // Floor positions count from 0 while entries count from 1, so position p reads old entry p
        // + 1; start 2 and end 5 copy old entries 3, 4 and 5.
        std::vector<uint8_t> entries{parts.empty() ? uint8_t{0} : old_at(parts[0].list, 0)};
        for (const auto& part : parts) {
            // A part with a start but no end adds nothing, because end defaults to 0.
            for (int position = part.start.value_or(0); position < part.end.value_or(0); ++position) {
                entries.push_back(old_at(part.list, position + 1));
            }
        }
        rebuilt.push_back(std::move(entries));
    }
    // The rebuild goes into a separate vector because old_at reads the current tables all through
    // the loop.
    lists = std::move(rebuilt);
}

std::string FloorAttributes::to_string() const {
    return "FloorAttributes(" + std::to_string(lists.size()) + " floor lists)";
}

std::shared_ptr<Model> FloorAttributeHandler::deserialize_model(std::span<const uint8_t> data,
                                                                const HandlerOptions&) const {
    lxbase::ByteReader r(data, "FLOOR_ATTRIBUTES");
    read_format_header(r, FLOOR_ATTRIBUTES_MAGIC, FLOOR_ATTRIBUTES_VERSION);
    // The reserved field at offset 6 must be 0.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto attributes = std::make_shared<FloorAttributes>();
    // Each count goes through checked_count with its per-item size (4 for a list's count, 1 per
    // entry) before anything is reserved or read.
    const size_t lists = r.checked_count(r.u32("floor list count"), 4, "floor list count");
    attributes->lists.reserve(lists);
    for (size_t l = 0; l < lists; ++l) {
        const size_t count = r.checked_count(r.u32("entry count"), 1, "entry count");
        attributes->lists.push_back(r.vec(count, "entries"));
    }
    // Any bytes after the last list make the load fail.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return attributes;
}

std::vector<uint8_t> FloorAttributeHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& attributes = dynamic_cast<const FloorAttributes&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, FLOOR_ATTRIBUTES_MAGIC, FLOOR_ATTRIBUTES_VERSION);
    // The reserved field is written as 0, the only value deserialize_model accepts.
    w.u16(0);
    w.u32(static_cast<uint32_t>(attributes.lists.size()));
    for (const auto& entries : attributes.lists) {
        w.u32(static_cast<uint32_t>(entries.size()));
        w.bytes(entries);
    }
    return w.take();
}

}  // namespace lanternox_files
