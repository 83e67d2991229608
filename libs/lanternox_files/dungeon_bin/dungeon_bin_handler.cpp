// dungeon.bin, version 1 (all numbers little-endian):
// | offset | size | field                                                          |
// |--------|------|----------------------------------------------------------------|
// | 0      | 4    | magic "LXDB"                                                   |
// | 4      | 2    | version (1)                                                    |
// | 6      | 2    | reserved, written as 0                                         |
// | 8      | 4    | member count n                                                 |
// | 12     |      | directory, n entries: u8 name length (1..64), the name (printable |
// |        |      |   ASCII without slashes, unique), u32 offset from the file start, u32 size |
// | ...    |      | member bytes in directory order, each on a 4-byte boundary,    |
// |        |      |   never overlapping the directory or each other                |
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/core/format_header.h"

#include <cstring>
#include <set>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace lanternox_files {

namespace {

// The magic and version are checked by read_format_header when reading and written by
// write_format_header when saving, so both directions use the same pair.
constexpr char DUNGEON_BIN_MAGIC[4] = {'L', 'X', 'D', 'B'};
constexpr uint16_t DUNGEON_BIN_VERSION = 1;
// The fewest bytes one directory entry can take: 1 length byte, a name of at least 1 byte, and the
// two u32 fields (1 + 1 + 4 + 4). It is given to checked_count together with the member count.
constexpr size_t MIN_DIRECTORY_ENTRY = 10;

}  // namespace

namespace FileType {
// The single handler object for dungeon.bin; callers refer to it as FileType::DUNGEON_BIN.
const DungeonBinHandler DUNGEON_BIN;
}

// Reads the whole directory first, checking every name, and only then copies each member's bytes
// in directory order. Members come out as raw bytes with no model; DungeonBinPack::get decodes
// them later.
std::shared_ptr<Model> DungeonBinHandler::deserialize_model(std::span<const uint8_t> data,
                                                            const HandlerOptions& options) const {
    lxbase::ByteReader r(data, "DUNGEON_BIN");
    read_format_header(r, DUNGEON_BIN_MAGIC, DUNGEON_BIN_VERSION);
    r.skip(2, "reserved");
    size_t count = r.checked_count(r.u32("member count"), MIN_DIRECTORY_ENTRY, "member count");

    struct Entry {
        std::string name;
        uint32_t offset, size;
        // Position of the entry's length byte, so that errors found after the directory still
        // point at the entry.
        size_t at;
    };
    std::vector<Entry> entries;
    entries.reserve(count);
    // A name already in `seen` makes insert return false, so the first repeated name fails the
    // read at that entry's position.
    std::set<std::string, std::less<>> seen;
    for (size_t i = 0; i < count; ++i) {
        size_t at = r.pos();
        uint8_t length = r.u8("member name length");
        std::string name = r.fixed_string(length, "member name");
        // A name whose decoded size differs from its length byte, or that breaks
        // is_valid_member_name (a length of 0, or a name containing a space or a slash), fails the
        // read.
        if (name.size() != length || !DungeonBinPack::is_valid_member_name(name)) {
            r.fail("member name", at, "is not a valid name");
        }
        if (!seen.insert(name).second) r.fail("member name", at, "repeats \"" + name + "\"");
        uint32_t offset = r.u32("member offset");
        uint32_t size = r.u32("member size");
        entries.push_back({std::move(name), offset, size, at});
    }

    auto pack = std::make_shared<DungeonBinPack>(options);
    pack->members.reserve(count);
    // Starts at the end of the directory, so the first member cannot start inside it. Each later
    // member must start at or after the end of the one before. Gaps, such as alignment padding,
    // are allowed. Example: a member at 40 with size 10 forces the next offset to be 50 or more.
    size_t previous_end = r.pos();
    for (auto& e : entries) {
        if (e.offset < previous_end)
            r.fail("member offset", e.at, "of " + e.name + " overlaps the directory or a member");
        auto bytes = r.span_at(e.offset, e.size, "member data");
        pack->members.push_back({std::move(e.name), {bytes.begin(), bytes.end()}, nullptr});
        // The offset is widened to size_t before the size is added, so the end is not computed in
        // 32-bit arithmetic.
        previous_end = size_t{e.offset} + e.size;
    }
    return pack;
}

// Writes the header, then the directory with 8 zero bytes standing in for each entry's offset and
// size. It then writes each member on a 4-byte boundary and patches its real offset and size into
// those 8 bytes.
std::vector<uint8_t> DungeonBinHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& pack = dynamic_cast<const DungeonBinPack&>(model);
    std::vector<std::vector<uint8_t>> contents;
    contents.reserve(pack.members.size());
    // Every member is turned into bytes before anything is written, so an Error from a member's
    // model is thrown before any output is built.
    for (const auto& m : pack.members) contents.push_back(pack.member_bytes(m));

    lxbase::ByteWriter w;
    write_format_header(w, DUNGEON_BIN_MAGIC, DUNGEON_BIN_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(pack.members.size()));
    // slots[i] is the writer position of entry i's offset field; its size field follows 4 bytes
    // later.
    std::vector<size_t> slots;
    for (const auto& m : pack.members) {
        w.u8(static_cast<uint8_t>(m.name.size()));
        w.fixed_string(m.name, m.name.size());
        slots.push_back(w.size());
        w.zeros(8);
    }
    for (size_t i = 0; i < contents.size(); ++i) {
        // Example: a single member "a.dpl" ends the directory at 12 + 1 + 5 + 8 = 26, so the
        // member starts at 28.
        w.pad_to(4);
        w.patch_u32(slots[i], static_cast<uint32_t>(w.size()));
        w.patch_u32(slots[i] + 4, static_cast<uint32_t>(contents[i].size()));
        w.bytes(contents[i]);
    }
    return w.take();
}

}  // namespace lanternox_files
