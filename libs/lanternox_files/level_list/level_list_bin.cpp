// Level list content inside SIR0 (little-endian, offsets relative to the content):
// | part    | field                                                                          |
// |---------|--------------------------------------------------------------------------------|
// | names   | each level's name: u8 length (1..255) and its characters, padded to 4 with 0  |
// | table   | n entries of 12 bytes: u16 mapty, u16 nameid, u16 mapid, i16 weather,         |
// |         |   u32 pointer to the name                                                      |
// | header  | u32 pointer to the table, u32 n (the data pointer points here)                 |
#include "lanternox_files/level_list/level_list_bin.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {
// Four 16-bit fields and the u32 name pointer.
constexpr size_t LEVEL_ENTRY_SIZE = 12;
}

// Reads the header at data_pointer, then walks the table in order. Each name is fetched by
// absolute offset with u8_at and span_at, while the table reads continue from the cursor.
std::shared_ptr<LevelListBin> LevelListBin::sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer) {
    lxbase::ByteReader r(content, "LEVEL_LIST");
    r.seek(data_pointer, "header");
    const uint32_t table = r.u32("table pointer");
    const uint32_t count = r.u32("level count");
    r.seek(table, "table");
    const size_t n = r.checked_count(count, LEVEL_ENTRY_SIZE, "level count");
    // Ids are u16 positions, so more than 65535 levels are rejected. The error offset data_pointer
    // + 4 is the count field.
    if (n > 0xFFFF) r.fail("level count", data_pointer + 4, "exceeds the level ids");
    auto model = std::make_shared<LevelListBin>();
    model->list.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        Pmd2ScriptLevel level;
        level.id = static_cast<uint16_t>(k);
        level.mapty = r.u16("mapty");
        level.nameid = r.u16("nameid");
        level.mapid = r.u16("mapid");
        level.weather = r.i16("weather");
        const uint32_t name_at = r.u32("name pointer");
        const uint8_t length = r.u8_at(name_at, "name length");
        // Empty names and names holding NUL are rejected here, the same names that
        // sir0_serialize_parts refuses to write.
        if (length == 0) r.fail("name", name_at, "is empty");
        auto bytes = r.span_at(name_at + 1, length, "name");
        level.name.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (level.name.find('\0') != std::string::npos) r.fail("name", name_at, "holds a NUL character");
        model->list.push_back(std::move(level));
    }
    return model;
}

// Writes the names first, then the table, then the header. pointer_offsets records the content
// offset of every u32 pointer: one per table entry plus the header's table pointer. The level
// count is not a pointer and is left out.
Sir0Parts LevelListBin::sir0_serialize_parts() const {
    lxbase::ByteWriter w;
    std::vector<uint32_t> name_at;
    for (const auto& level : list) {
        if (level.name.empty() || level.name.size() > 255 || level.name.find('\0') != std::string::npos)
            throw Error("level list cannot be written: invalid level name \"" + level.name + "\"");
        name_at.push_back(static_cast<uint32_t>(w.size()));
        w.u8(static_cast<uint8_t>(level.name.size()));
        w.fixed_string(level.name, level.name.size());
        // Keeps every name and the table 4-aligned: name "abcd" takes 1 + 4 = 5 bytes plus 3 of
        // padding, while "abc" fills exactly 4.
        w.pad_to(4);
    }
    Sir0Parts parts;
    const auto table = static_cast<uint32_t>(w.size());
    for (size_t k = 0; k < list.size(); ++k) {
        const auto& level = list[k];
        w.u16(level.mapty);
        w.u16(level.nameid);
        w.u16(level.mapid);
        w.i16(level.weather);
        parts.pointer_offsets.push_back(static_cast<uint32_t>(w.size()));
        w.u32(name_at[k]);
    }
    // The data pointer names the header, which the reader seeks first.
    parts.data_pointer = static_cast<uint32_t>(w.size());
    parts.pointer_offsets.push_back(static_cast<uint32_t>(w.size()));
    w.u32(table);
    w.u32(static_cast<uint32_t>(list.size()));
    parts.content = w.take();
    return parts;
}

}  // namespace lanternox_files
