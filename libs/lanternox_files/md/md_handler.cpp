// Monster data file, version 1 (all numbers little-endian):
// | offset | size | field                                                          |
// |--------|------|----------------------------------------------------------------|
// | 0      | 4    | magic "LXMD"                                                   |
// | 4      | 2    | version (1)                                                    |
// | 6      | 2    | record size r (at least 68; newer fields are appended)         |
// | 8      | 4    | entry count n                                                  |
// | 12     | r*n  | records, in md order                                           |
//
// Record (the 68 bytes this version knows; bytes from 68 to r are kept per entry as `extra`):
// | off | type    | field                                                                   |
// |-----|---------|-------------------------------------------------------------------------|
// | 0   | u16     | entid                                                                   |
// | 2   | u16     | unk31                                                                   |
// | 4   | u16     | national_pokedex_number                                                 |
// | 6   | u16     | base_movement_speed                                                     |
// | 8   | u16     | pre_evo_index                                                           |
// | 10  | u16     | evo_method                                                              |
// | 12  | u16     | evo_param1                                                              |
// | 14  | u16     | evo_param2                                                              |
// | 16  | i16     | sprite_index                                                            |
// | 18  | u8      | gender (Gender)                                                         |
// | 19  | u8      | body_size                                                               |
// | 20  | u8      | type_primary                                                            |
// | 21  | u8      | type_secondary                                                          |
// | 22  | u8      | movement_type                                                           |
// | 23  | u8      | iq_group                                                                |
// | 24  | u8      | ability_primary                                                         |
// | 25  | u8      | ability_secondary                                                       |
// | 26  | u8      | flags: bits 0-3 bitfield1_0..bitfield1_3, 4 can_move, 5 bitfield1_5,    |
// |     |         | 6 can_evolve, 7 item_required_for_spawning                              |
// | 27  | u8      | flags_high (kept as read)                                               |
// | 28  | u16     | exp_yield                                                               |
// | 30  | i16     | recruit_rate1                                                           |
// | 32  | i16     | recruit_rate2                                                           |
// | 34  | u16     | base_hp                                                                 |
// | 36  | u8      | base_atk                                                                |
// | 37  | u8      | base_sp_atk                                                             |
// | 38  | u8      | base_def                                                                |
// | 39  | u8      | base_sp_def                                                             |
// | 40  | i16     | weight                                                                  |
// | 42  | i16     | size                                                                    |
// | 44  | u8      | unk17                                                                   |
// | 45  | u8      | unk18                                                                   |
// | 46  | u8      | shadow_size (ShadowSize)                                                |
// | 47  | i8      | chance_spawn_asleep                                                     |
// | 48  | u8      | hp_regeneration                                                         |
// | 49  | i8      | unk21_h                                                                 |
// | 50  | i16     | base_form_index                                                         |
// | 52  | 4 x i16 | exclusive_item1..exclusive_item4                                        |
// | 60  | 4 x i16 | unk27..unk30                                                            |
#include "lanternox_files/md/md_handler.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// read_format_header checks this magic and MD_VERSION before anything else is read.
constexpr char MD_MAGIC[4] = {'L', 'X', 'M', 'D'};
constexpr uint16_t MD_VERSION = 1;
// This is the byte total of the fields read_entry reads. Any record bytes past it become the
// entry's extra.
constexpr size_t KNOWN_RECORD_SIZE = 68;

// properties() returns a mutable reference to this single instance, so a change made through any
// handler reference is visible to every caller.
MdProperties process_properties;

// Reads fields in exactly the order write_entry writes them, so the two must change together.
// deserialize_model has already ensured record_size is at least 68, so the extra length below
// cannot wrap.
MdEntry read_entry(lxbase::ByteReader& r, size_t record_size) {
    MdEntry e;
    e.entid = r.u16("entid");
    e.unk31 = r.u16("unk31");
    e.national_pokedex_number = r.u16("national_pokedex_number");
    e.base_movement_speed = r.u16("base_movement_speed");
    e.pre_evo_index = r.u16("pre_evo_index");
    e.evo_method = r.u16("evo_method");
    e.evo_param1 = r.u16("evo_param1");
    e.evo_param2 = r.u16("evo_param2");
    e.sprite_index = r.i16("sprite_index");
    e.gender = r.u8("gender");
    e.body_size = r.u8("body_size");
    e.type_primary = r.u8("type_primary");
    e.type_secondary = r.u8("type_secondary");
    e.movement_type = r.u8("movement_type");
    e.iq_group = r.u8("iq_group");
    e.ability_primary = r.u8("ability_primary");
    e.ability_secondary = r.u8("ability_secondary");
    // Each bit of this byte fills one flag. For example, 0x50 sets can_move (0x10) and can_evolve
    // (0x40) and clears the other six.
    uint8_t flags = r.u8("flags");
    e.bitfield1_0 = flags & 0x01;
    e.bitfield1_1 = flags & 0x02;
    e.bitfield1_2 = flags & 0x04;
    e.bitfield1_3 = flags & 0x08;
    e.can_move = flags & 0x10;
    e.bitfield1_5 = flags & 0x20;
    e.can_evolve = flags & 0x40;
    e.item_required_for_spawning = flags & 0x80;
    // No table field edits this byte, but it is kept verbatim so that saving the file reproduces
    // it.
    e.flags_high = r.u8("flags_high");
    e.exp_yield = r.u16("exp_yield");
    e.recruit_rate1 = r.i16("recruit_rate1");
    e.recruit_rate2 = r.i16("recruit_rate2");
    e.base_hp = r.u16("base_hp");
    e.base_atk = r.u8("base_atk");
    e.base_sp_atk = r.u8("base_sp_atk");
    e.base_def = r.u8("base_def");
    e.base_sp_def = r.u8("base_sp_def");
    e.weight = r.i16("weight");
    e.size = r.i16("size");
    e.unk17 = r.u8("unk17");
    e.unk18 = r.u8("unk18");
    e.shadow_size = r.u8("shadow_size");
    e.chance_spawn_asleep = r.i8("chance_spawn_asleep");
    e.hp_regeneration = r.u8("hp_regeneration");
    e.unk21_h = r.i8("unk21_h");
    e.base_form_index = r.i16("base_form_index");
    e.exclusive_item1 = r.i16("exclusive_item1");
    e.exclusive_item2 = r.i16("exclusive_item2");
    e.exclusive_item3 = r.i16("exclusive_item3");
    e.exclusive_item4 = r.i16("exclusive_item4");
    e.unk27 = r.i16("unk27");
    e.unk28 = r.i16("unk28");
    e.unk29 = r.i16("unk29");
    e.unk30 = r.i16("unk30");
    // For a record size of 72, this keeps the 4 trailing bytes of each record, so fields this
    // version does not know survive a round trip.
    e.extra = r.vec(record_size - KNOWN_RECORD_SIZE, "record extra");
    return e;
}

// record_size is the widest record among all entries, as computed by serialize_model, so every
// record in the file has the same length.
void write_entry(lxbase::ByteWriter& w, const MdEntry& e, size_t record_size) {
    w.u16(e.entid);
    w.u16(e.unk31);
    w.u16(e.national_pokedex_number);
    w.u16(e.base_movement_speed);
    w.u16(e.pre_evo_index);
    w.u16(e.evo_method);
    w.u16(e.evo_param1);
    w.u16(e.evo_param2);
    w.i16(e.sprite_index);
    w.u8(e.gender);
    w.u8(e.body_size);
    w.u8(e.type_primary);
    w.u8(e.type_secondary);
    w.u8(e.movement_type);
    w.u8(e.iq_group);
    w.u8(e.ability_primary);
    w.u8(e.ability_secondary);
    // Rebuilds the flags byte from the eight flags, the inverse of read_entry. With only can_move
    // and can_evolve set, it writes 0x50.
    w.u8(static_cast<uint8_t>((e.bitfield1_0 ? 0x01 : 0) | (e.bitfield1_1 ? 0x02 : 0) | (e.bitfield1_2 ? 0x04 : 0) |
                              (e.bitfield1_3 ? 0x08 : 0) | (e.can_move ? 0x10 : 0) | (e.bitfield1_5 ? 0x20 : 0) |
                              (e.can_evolve ? 0x40 : 0) | (e.item_required_for_spawning ? 0x80 : 0)));
    w.u8(e.flags_high);
    w.u16(e.exp_yield);
    w.i16(e.recruit_rate1);
    w.i16(e.recruit_rate2);
    w.u16(e.base_hp);
    w.u8(e.base_atk);
    w.u8(e.base_sp_atk);
    w.u8(e.base_def);
    w.u8(e.base_sp_def);
    w.i16(e.weight);
    w.i16(e.size);
    w.u8(e.unk17);
    w.u8(e.unk18);
    w.u8(e.shadow_size);
    w.i8(e.chance_spawn_asleep);
    w.u8(e.hp_regeneration);
    w.i8(e.unk21_h);
    w.i16(e.base_form_index);
    w.i16(e.exclusive_item1);
    w.i16(e.exclusive_item2);
    w.i16(e.exclusive_item3);
    w.i16(e.exclusive_item4);
    w.i16(e.unk27);
    w.i16(e.unk28);
    w.i16(e.unk29);
    w.i16(e.unk30);
    // With record_size 72, an entry holding 1 extra byte writes that byte here and 3 zero bytes
    // below, so the record is still 72 bytes long.
    w.bytes(e.extra);
    // Entries with fewer extra bytes than the widest are padded with zeros.
    w.zeros(record_size - KNOWN_RECORD_SIZE - e.extra.size());
}

}  // namespace

namespace FileType {
// This is the single handler object; callers use FileType::MD.
const MdHandler MD;
}

// Although the method is const, it hands out the shared file-static counts for writing.
MdProperties& MdHandler::properties() const {
    return process_properties;
}

// Reads the header, then the record size and entry count, then the records in order. The entire
// input must be consumed exactly.
std::shared_ptr<Model> MdHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader reader(data, "MD");
    read_format_header(reader, MD_MAGIC, MD_VERSION);
    // The record size sits at offset 6, after the 4-byte magic and 2-byte version. This offset is
    // passed to fail below.
    size_t record_size = reader.u16("record size");
    // A size below 68 would make the per-record extra length negative, so it is refused before any
    // record is read.
    if (record_size < KNOWN_RECORD_SIZE) {
        reader.fail("record size", 6,
                    "is below " + std::to_string(KNOWN_RECORD_SIZE) + " (" + std::to_string(record_size) + ")");
    }
    // The reserve call below uses this count, so the count goes through checked_count with the
    // record size rather than being taken directly from the file.
    size_t count = reader.checked_count(reader.u32("entry count"), record_size, "entry count");
    auto model = std::make_shared<Md>();
    model->entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        MdEntry entry = read_entry(reader, record_size);
        // The index is the record's position in the file; it is not stored in the record itself.
        entry.md_index = i;
        model->entries.push_back(std::move(entry));
    }
    // A valid file is exactly 12 + r*n bytes. Any trailing byte fails here at its offset.
    if (reader.remaining() != 0) reader.fail("entries", reader.pos(), "are followed by stray bytes");
    return model;
}

std::vector<uint8_t> MdHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // dynamic_cast on a reference throws std::bad_cast if the model is not an Md.
    const auto& md = dynamic_cast<const Md&>(model);
    size_t extra = 0;
    for (const auto& e : md.entries) extra = std::max(extra, e.extra.size());
    // Entries may have extra lengths that differ, and the widest one sets the record size. With no
    // entries, or no extra bytes, the size is 68.
    const size_t record_size = KNOWN_RECORD_SIZE + extra;
    // The record size must fit the u16 header field. An entry with 65467 extra bytes still fits
    // (68 + 65467 = 65535), but one more byte does not.
    if (record_size > 0xffff) throw Error("monster data records are too large to write");
    // The 12 header bytes are the magic (4), version (2), record size (2) and entry count (4).
    lxbase::ByteWriter writer(12 + record_size * md.entries.size());
    write_format_header(writer, MD_MAGIC, MD_VERSION);
    writer.u16(static_cast<uint16_t>(record_size));
    writer.u32(static_cast<uint32_t>(md.entries.size()));
    for (const auto& e : md.entries) write_entry(writer, e, record_size);
    return writer.take();
}

}  // namespace lanternox_files
