// Level-up data of one monster, version 1 (all numbers little-endian):
// | offset | size  | field                                                         |
// |--------|-------|---------------------------------------------------------------|
// | 0      | 4     | magic "LXLV"                                                  |
// | 4      | 2     | version (1)                                                   |
// | 6      | 2     | level count n                                                 |
// | 8      | 10 n  | per level from level 1: i32 experience_required, u16          |
// |        |       | hp_growth, u8 attack_growth, u8 special_attack_growth, u8     |
// |        |       | defense_growth, u8 special_defense_growth                     |
// The file ends after the last level.
#include "lanternox_files/monster/level_bin_entry.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/sir0/sir0.h"
#include "lanternox_files/sir0/sir0_handler.h"

namespace lanternox_files {

namespace {

// The four magic bytes checked at offset 0 by read_format_header.
constexpr char LEVEL_MAGIC[4] = {'L', 'X', 'L', 'V'};
constexpr uint16_t LEVEL_VERSION = 1;
// 4 (i32 experience) + 2 (u16 hp) + 4 one-byte growths.
constexpr size_t LEVEL_RECORD_SIZE = 10;

}  // namespace

namespace FileType {
const LevelBinEntryHandler LEVEL_BIN_ENTRY;
}

std::string LevelBinEntry::to_string() const {
    return "LevelBinEntry(" + std::to_string(levels.size()) + " levels)";
}

std::shared_ptr<Model> LevelBinEntryHandler::deserialize_model(std::span<const uint8_t> data,
                                                               const HandlerOptions&) const {
    lxbase::ByteReader r(data, "LEVEL_BIN_ENTRY");
    read_format_header(r, LEVEL_MAGIC, LEVEL_VERSION);
    // checked_count gets the u16 level count and 10 bytes a record, and its result is the count
    // used for reserve and for the loop.
    const size_t count = r.checked_count(r.u16("level count"), LEVEL_RECORD_SIZE, "level count");
    auto model = std::make_shared<LevelBinEntry>();
    model->levels.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        LevelEntry level;
        // Fields are read in file order. Changing the order here requires the same change in
        // serialize_model.
        level.experience_required = r.i32("experience_required");
        level.hp_growth = r.u16("hp_growth");
        level.attack_growth = r.u8("attack_growth");
        level.special_attack_growth = r.u8("special_attack_growth");
        level.defense_growth = r.u8("defense_growth");
        level.special_defense_growth = r.u8("special_defense_growth");
        model->levels.push_back(level);
    }
    // Bytes left after the last record are refused, so the level count must match the file length
    // exactly.
    if (r.remaining() != 0) r.fail("levels", r.pos(), "are followed by stray bytes");
    return model;
}

std::vector<uint8_t> LevelBinEntryHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& entry = dynamic_cast<const LevelBinEntry&>(model);
    // The count field is a u16, so more than 65535 levels cannot be written.
    if (entry.levels.size() > 0xffff) throw Error("level-up data has more levels than its file can hold");
    // The size is exact: the 8-byte header plus 10 bytes a level. For example, 100 levels give
    // 1008 bytes.
    lxbase::ByteWriter w(8 + LEVEL_RECORD_SIZE * entry.levels.size());
    write_format_header(w, LEVEL_MAGIC, LEVEL_VERSION);
    w.u16(static_cast<uint16_t>(entry.levels.size()));
    for (const auto& level : entry.levels) {
        w.i32(level.experience_required);
        w.u16(level.hp_growth);
        w.u8(level.attack_growth);
        w.u8(level.special_attack_growth);
        w.u8(level.defense_growth);
        w.u8(level.special_defense_growth);
    }
    return w.take();
}

std::shared_ptr<LevelBinEntry> LevelBinEntryHandler::decode_item(std::span<const uint8_t> item) const {
    auto container = FileType::SIR0.deserialize(item);
    // The wrapper pads its content; the compressed container says how long it is itself.
    lxbase::ByteReader r(container->content, "LEVEL_BIN_ENTRY");
    // The first 16 bytes of the content are taken as the container's header, with the payload
    // length as a u32 at offset 12. A payload of 200, for example, passes bytes 0..215 on and
    // drops the padding after them.
    const size_t payload = r.u32_at(12, "compressed payload size");
    const auto compressed = FileType::COMMON_AT.deserialize(r.span_at(0, 16 + payload, "compressed container"));
    // The decompressed bytes are parsed as the LXLV format above.
    return deserialize(compressed->decompress());
}

std::vector<uint8_t> LevelBinEntryHandler::encode_item(const LevelBinEntry& entry) const {
    // The reverse of decode_item: LXLV bytes, then the compressed container, then its serialized
    // bytes wrapped in SIR0.
    const auto compressed = FileType::COMMON_AT.compress(serialize(entry));
    const Sir0 container(FileType::COMMON_AT.serialize(compressed), {}, 0);
    return FileType::SIR0.serialize(container);
}

}  // namespace lanternox_files
