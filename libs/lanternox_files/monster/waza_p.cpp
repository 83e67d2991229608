// Move data file, version 1 (all numbers little-endian):
// | offset | size  | field                                                          |
// |--------|-------|----------------------------------------------------------------|
// | 0      | 4     | magic "LXWP"                                                   |
// | 4      | 2     | version (1)                                                    |
// | 6      | 2     | reserved, 0                                                    |
// | 8      | 4     | move count m                                                   |
// | 12     | 4     | learnset count l                                               |
// | 16     | 22 m  | moves (below)                                                  |
// |        |       | l learnsets: u16 level-up count a, u16 TM/HM count b, u16 egg  |
// |        |       | count c, u16 reserved 0; a x (u16 level_id, u16 move_id);      |
// |        |       | b x u32 move id; c x u32 move id                               |
// The file ends after the last learnset.
//
// Move record (22 bytes):
// | off | type | field                                                                   |
// |-----|------|-------------------------------------------------------------------------|
// | 0   | u16  | base_power                                                              |
// | 2   | u8   | type                                                                    |
// | 3   | u8   | category                                                                |
// | 4   | u16  | settings_range: bits 0-3 target, 4-7 range, 8-11 condition, 12-15 unused |
// | 6   | u16  | settings_range_ai, the same way                                         |
// | 8   | u8   | base_pp                                                                 |
// | 9   | u8   | ai_weight                                                               |
// | 10  | u8   | miss_accuracy                                                           |
// | 11  | u8   | accuracy                                                                |
// | 12  | u8   | ai_condition1_chance                                                    |
// | 13  | u8   | number_chained_hits                                                     |
// | 14  | u8   | max_upgrade_level                                                       |
// | 15  | u8   | crit_chance                                                             |
// | 16  | u8   | flags: bit 0 affected_by_magic_coat, 1 is_snatchable, 2 uses_mouth,     |
// |     |      | 3 ignores_taunted, 4 ai_frozen_check; bits 5-7 are 0                    |
// | 17  | u8   | range_check_text                                                        |
// | 18  | u16  | move_id                                                                 |
// | 20  | u8   | message_id                                                              |
// | 21  | u8   | reserved, 0                                                             |
#include "lanternox_files/monster/waza_p.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char WAZA_MAGIC[4] = {'L', 'X', 'W', 'P'};
constexpr uint16_t WAZA_VERSION = 1;
// Both sizes serve as per-item minimums for checked_count: 22 bytes per move record, and 8 for a
// learnset's four u16 header fields, which is the whole of an empty learnset.
constexpr size_t MOVE_RECORD_SIZE = 22;
constexpr size_t LEARNSET_HEADER_SIZE = 8;

// Splits one u16 into four nibbles, lowest first. For example, 0x1234 gives target 4, range 3,
// condition 2 and unused 1.
WazaMoveRangeSettings read_range(lxbase::ByteReader& r, const char* field) {
    const uint16_t v = r.u16(field);
    return {static_cast<uint8_t>(v & 0xf), static_cast<uint8_t>((v >> 4) & 0xf), static_cast<uint8_t>((v >> 8) & 0xf),
            static_cast<uint8_t>((v >> 12) & 0xf)};
}

// This is the inverse of read_range. The fields are uint8_t, so they can hold up to 255, but
// anything above 15 would spill into the next nibble. Such values throw instead. Target 4, range
// 3, condition 2 and unused 1 pack back to 0x1234.
void write_range(lxbase::ByteWriter& w, const WazaMoveRangeSettings& s, const char* field) {
    if (s.target > 15 || s.range > 15 || s.condition > 15 || s.unused > 15) {
        throw Error(std::string("a move's ") + field + " holds a number above 15");
    }
    w.u16(static_cast<uint16_t>(s.target | (s.range << 4) | (s.condition << 8) | (s.unused << 12)));
}

// The calls follow the record's byte order, so reordering them would shift every later field.
// Offsets are saved before the flags and the reserved byte so a failure names the exact byte.
WazaMove read_move(lxbase::ByteReader& r) {
    WazaMove m;
    m.base_power = r.u16("base_power");
    m.type = r.u8("type");
    m.category = r.u8("category");
    m.settings_range = read_range(r, "settings_range");
    m.settings_range_ai = read_range(r, "settings_range_ai");
    m.base_pp = r.u8("base_pp");
    m.ai_weight = r.u8("ai_weight");
    m.miss_accuracy = r.u8("miss_accuracy");
    m.accuracy = r.u8("accuracy");
    m.ai_condition1_chance = r.u8("ai_condition1_chance");
    m.number_chained_hits = r.u8("number_chained_hits");
    m.max_upgrade_level = r.u8("max_upgrade_level");
    m.crit_chance = r.u8("crit_chance");
    const size_t flags_at = r.pos();
    const uint8_t flags = r.u8("flags");
    // Only five flag bits map to model fields. Bits 5-7 would be dropped on save, so a record with
    // any of them set fails to load instead.
    if (flags & 0xe0) r.fail("move flags", flags_at, "has unknown bits set");
    m.affected_by_magic_coat = flags & 0x01;
    m.is_snatchable = flags & 0x02;
    m.uses_mouth = flags & 0x04;
    m.ignores_taunted = flags & 0x08;
    m.ai_frozen_check = flags & 0x10;
    m.range_check_text = r.u8("range_check_text");
    m.move_id = r.u16("move_id");
    m.message_id = r.u8("message_id");
    const size_t reserved_at = r.pos();
    if (r.u8("move reserved") != 0) r.fail("move reserved byte", reserved_at, "is not 0");
    return m;
}

// Mirrors read_move call for call. The flags byte is rebuilt from the five bools, so bits 5-7 are
// always written as 0. Magic coat plus uses_mouth, for example, gives 0x05.
void write_move(lxbase::ByteWriter& w, const WazaMove& m) {
    w.u16(m.base_power);
    w.u8(m.type);
    w.u8(m.category);
    write_range(w, m.settings_range, "settings_range");
    write_range(w, m.settings_range_ai, "settings_range_ai");
    w.u8(m.base_pp);
    w.u8(m.ai_weight);
    w.u8(m.miss_accuracy);
    w.u8(m.accuracy);
    w.u8(m.ai_condition1_chance);
    w.u8(m.number_chained_hits);
    w.u8(m.max_upgrade_level);
    w.u8(m.crit_chance);
    w.u8(static_cast<uint8_t>((m.affected_by_magic_coat ? 0x01 : 0) | (m.is_snatchable ? 0x02 : 0) |
                              (m.uses_mouth ? 0x04 : 0) | (m.ignores_taunted ? 0x08 : 0) |
                              (m.ai_frozen_check ? 0x10 : 0)));
    w.u8(m.range_check_text);
    w.u16(m.move_id);
    w.u8(m.message_id);
    w.u8(0);
}

// Learnset list lengths are u16 in the file. A list of more than 65535 entries throws rather than
// being truncated.
uint16_t list_count(size_t size, const char* what) {
    if (size > 0xffff) throw Error(std::string("a learnset has more ") + what + " than its file can hold");
    return static_cast<uint16_t>(size);
}

}  // namespace

namespace FileType {
const WazaPHandler WAZA_P;
}

std::string WazaP::to_string() const {
    return "WazaP(" + std::to_string(moves.size()) + " moves, " + std::to_string(learnsets.size()) + " learnsets)";
}

// The layout is header, reserved u16, the two counts, then all move records, then all learnsets.
// Each count is checked against its minimum per-item size before its vector is reserved.
std::shared_ptr<Model> WazaPHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "WAZA_P");
    read_format_header(r, WAZA_MAGIC, WAZA_VERSION);
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    const uint32_t move_count = r.u32("move count");
    const uint32_t learnset_count = r.u32("learnset count");
    auto model = std::make_shared<WazaP>();
    model->moves.reserve(r.checked_count(move_count, MOVE_RECORD_SIZE, "move count"));
    for (uint32_t i = 0; i < move_count; ++i) model->moves.push_back(read_move(r));
    model->learnsets.reserve(r.checked_count(learnset_count, LEARNSET_HEADER_SIZE, "learnset count"));
    for (uint32_t i = 0; i < learnset_count; ++i) {
        MoveLearnset set;
        // All three counts are read before any entry, matching the learnset header layout. The
        // reserved u16 after them must be 0.
        const size_t level_up = r.u16("level-up move count");
        const size_t tm_hm = r.u16("TM/HM move count");
        const size_t egg = r.u16("egg move count");
        const size_t reserved_at = r.pos();
        if (r.u16("learnset reserved") != 0) r.fail("learnset reserved", reserved_at, "is not 0");
        set.level_up_moves.reserve(r.checked_count(level_up, 4, "level-up move count"));
        // In the file each level-up pair is level_id then move_id, the reverse of LevelUpMove's
        // declaration order. The fields are therefore assigned by name, so bytes 05 00 21 00 give
        // level 5 and move 0x21.
        for (size_t k = 0; k < level_up; ++k) {
            LevelUpMove move;
            move.level_id = r.u16("level_id");
            move.move_id = r.u16("move_id");
            set.level_up_moves.push_back(move);
        }
        set.tm_hm_moves.reserve(r.checked_count(tm_hm, 4, "TM/HM move count"));
        // TM/HM and egg moves are u32 in the file, though learnsets address moves by the position
        // of a 22-byte record.
        for (size_t k = 0; k < tm_hm; ++k) set.tm_hm_moves.push_back(r.u32("TM/HM move"));
        set.egg_moves.reserve(r.checked_count(egg, 4, "egg move count"));
        for (size_t k = 0; k < egg; ++k) set.egg_moves.push_back(r.u32("egg move"));
        model->learnsets.push_back(std::move(set));
    }
    // The format ends after the last learnset, so leftover bytes make the load fail.
    if (r.remaining() != 0) r.fail("learnsets", r.pos(), "are followed by stray bytes");
    return model;
}

std::vector<uint8_t> WazaPHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& waza = dynamic_cast<const WazaP&>(model);
    // The move and learnset counts go into u32 header fields, so larger vectors throw before
    // anything is written.
    if (waza.moves.size() > 0xffffffffu || waza.learnsets.size() > 0xffffffffu) {
        throw Error("move data has more entries than its file can hold");
    }
    lxbase::ByteWriter w(16 + MOVE_RECORD_SIZE * waza.moves.size() + 64 * waza.learnsets.size());
    write_format_header(w, WAZA_MAGIC, WAZA_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(waza.moves.size()));
    w.u32(static_cast<uint32_t>(waza.learnsets.size()));
    for (const auto& move : waza.moves) write_move(w, move);
    for (const auto& set : waza.learnsets) {
        // The three lengths are written first, then the reserved 0, mirroring the reader's header
        // order.
        w.u16(list_count(set.level_up_moves.size(), "level-up moves"));
        w.u16(list_count(set.tm_hm_moves.size(), "TM/HM moves"));
        w.u16(list_count(set.egg_moves.size(), "egg moves"));
        w.u16(0);
        // level_id is written before move_id, the order read back by deserialize_model. This
        // differs from get_level_up_model, which takes the move first.
        for (const auto& move : set.level_up_moves) {
            w.u16(move.level_id);
            w.u16(move.move_id);
        }
        // Move ids in the two u32 lists are written unchanged, one 4-byte value each.
        for (uint32_t move : set.tm_hm_moves) w.u32(move);
        for (uint32_t move : set.egg_moves) w.u32(move);
    }
    return w.take();
}

}  // namespace lanternox_files
