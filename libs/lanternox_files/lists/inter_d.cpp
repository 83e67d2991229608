// Dungeon interruptions, version 1 (little-endian):
// | offset | size | field                                                                      |
// |--------|------|----------------------------------------------------------------------------|
// | 0      | 4    | magic "LXID"                                                               |
// | 4      | 2    | version (1)                                                                |
// | 6      | 2    | d, the number of dungeons                                                  |
// | 8      |      | d lists: u16 entry count e, then e entries of 8 bytes: u8 floor, u8 type   |
// |        |      |   (an InterDEntryType), u16 game variable, u8 param1, u8 param2, u8 continue |
// |        |      |   music (0 or 1), u8 reserved 0                                            |
#include "lanternox_files/lists/inter_d.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// The four bytes read_format_header expects and write_format_header writes before the version.
constexpr char INTER_D_MAGIC[4] = {'L', 'X', 'I', 'D'};
constexpr uint16_t INTER_D_VERSION = 1;
// One entry: floor, type, u16 game variable, param1, param2, continue music, reserved, which comes
// to 8 bytes.
constexpr size_t INTER_D_ENTRY_SIZE = 8;

}  // namespace

// The table's order is the listing order, and its value column is the number the file stores. The
// function-local static is built once, on the first call.
const std::vector<InterDEntryTypeMember>& inter_d_entry_types() {
    static const std::vector<InterDEntryTypeMember> members = {
        {InterDEntryType::ALWAYS, 0, "Always"},
        {InterDEntryType::FLAG_NOT_SET, 1, "Flag Not Set"},
        {InterDEntryType::FLAG_SET, 2, "Flag Set"},
        {InterDEntryType::SCENARIO_EQUALS, 3, "Scenario Equals"},
        {InterDEntryType::SCENARIO_BELOW_OR_EQUAL, 4, "Scenario Below or Equal"},
        {InterDEntryType::SCENARIO_GREATER_OR_EQUAL, 5, "Scenario Greater or Equal"},
    };
    return members;
}

// A linear scan over the six members; a stored number such as 6 or 255 has no member and gives
// none.
std::optional<InterDEntryTypeMember> inter_d_entry_type_of(int value) {
    for (const InterDEntryTypeMember& member : inter_d_entry_types()) {
        if (member.value == value) return member;
    }
    return std::nullopt;
}

// Throws for a cast value with no member, such as static_cast<InterDEntryType>(9). serialize_model
// relies on this to refuse an entry it cannot number.
const InterDEntryTypeMember& inter_d_entry_type_member(InterDEntryType type) {
    for (const InterDEntryTypeMember& member : inter_d_entry_types()) {
        if (member.type == type) return member;
    }
    throw Error("unknown interruption type " + std::to_string(static_cast<int>(type)));
}

namespace FileType {
const InterDHandler INTER_D;
}

// Reads the header, the dungeon count and then each dungeon's list in turn. Every field is checked
// as it is read. Failures name the field and its byte offset, and any bytes left at the end are
// refused.
std::shared_ptr<Model> InterDHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "INTER_D");
    read_format_header(r, INTER_D_MAGIC, INTER_D_VERSION);
    // Each dungeon list takes at least its 2-byte entry count, so 2 is the per-dungeon size
    // checked_count gets.
    const size_t d = r.checked_count(r.u16("dungeon count"), 2, "dungeon count");
    auto model = std::make_shared<InterD>();
    // The lists are created first and filled in place, so a dungeon's id is its position in
    // list_dungeons.
    model->list_dungeons.resize(d);
    for (auto& entries : model->list_dungeons) {
        const size_t e = r.checked_count(r.u16("entry count"), INTER_D_ENTRY_SIZE, "entry count");
        entries.reserve(e);
        for (size_t k = 0; k < e; ++k) {
            // The entry's start offset, from which the errors below point at the type (+1),
            // continue music (+6) and reserved (+7) bytes.
            const size_t at = r.pos();
            InterDEntry entry;
            entry.floor = r.u8("floor");
            const auto type = inter_d_entry_type_of(r.u8("type"));
            if (!type) r.fail("type", at + 1, "is unknown");
            entry.ent_type = type->type;
            entry.game_var_id = r.u16("game variable");
            entry.param1 = r.u8("param1");
            entry.param2 = r.u8("param2");
            const uint8_t music = r.u8("continue music");
            if (music > 1) r.fail("continue music", at + 6, "is neither 0 nor 1");
            entry.continue_music = music == 1;
            // Requiring 0 here, as the writer writes, keeps a read-then-write cycle byte-for-byte
            // equal.
            if (r.u8("reserved") != 0) r.fail("reserved", at + 7, "is not 0");
            entries.push_back(entry);
        }
    }
    // The file must end exactly after the last dungeon's entries; a single trailing byte is an
    // error.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return model;
}

std::vector<uint8_t> InterDHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A reference dynamic_cast throws std::bad_cast when the model is not an InterD.
    const auto& inter_d = dynamic_cast<const InterD&>(model);
    if (inter_d.list_dungeons.size() > 0xFFFF) throw Error("interruptions cannot be written: too many dungeons");
    lxbase::ByteWriter w;
    write_format_header(w, INTER_D_MAGIC, INTER_D_VERSION);
    w.u16(static_cast<uint16_t>(inter_d.list_dungeons.size()));
    for (size_t id = 0; id < inter_d.list_dungeons.size(); ++id) {
        const auto& entries = inter_d.list_dungeons[id];
        // Checked per dungeon while writing; the Error names the dungeon id, and the partly filled
        // writer is dropped with the exception.
        if (entries.size() > 0xFFFF) {
            throw Error("interruptions cannot be written: too many entries in dungeon " + std::to_string(id));
        }
        w.u16(static_cast<uint16_t>(entries.size()));
        for (const InterDEntry& entry : entries) {
            w.u8(entry.floor);
            // The stored number comes from the member table, not from casting the enum, so a value
            // with no member throws instead of being written.
            w.u8(static_cast<uint8_t>(inter_d_entry_type_member(entry.ent_type).value));
            w.u16(entry.game_var_id);
            w.u8(entry.param1);
            w.u8(entry.param2);
            // Continue music as 0 or 1 and a reserved 0, which are the only values the reader
            // accepts.
            w.u8(entry.continue_music ? 1 : 0);
            w.u8(0);
        }
    }
    return w.take();
}

}  // namespace lanternox_files
