// Animation tables, version 1 (little-endian):
// | offset | size   | field                                                                    |
// |--------|--------|--------------------------------------------------------------------------|
// | 0      | 4      | magic "LXAN"                                                             |
// | 4      | 2      | version (1)                                                              |
// | 6      | 2      | reserved, 0                                                              |
// | 8      | 20     | u32 counts of the trap, item, general, move and special move tables      |
// | 28     | 2 t    | traps: u16 anim                                                          |
// |        | 4 i    | items: u16 anim1, u16 anim2                                              |
// |        | 14 g   | general: u8 anim_type, u8 point, u8 flags (bit 0 unk4, 1 unk5, 2 loop),  |
// |        |        |   u8 reserved 0, u16 anim_file, u16 unk1, u16 unk2, u16 sfx, u16 unk3    |
// |        | 20 m   | moves: u16 anim1..anim4, u8 dir, u8 flags (bits 0-3 flag1-flag4),        |
// |        |        |   u8 speed, u8 point, u16 animation, u16 sfx, u16 special_start,         |
// |        |        |   u16 special_entries                                                    |
// |        | 8 s    | special moves: u16 pkmn_id, u16 animation, u8 point, u8 reserved 0,      |
// |        |        |   u16 sfx                                                                |
// Flag bits not listed are 0; types and points are members of their enumerations.
#include "lanternox_files/lists/anim.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char ANIM_MAGIC[4] = {'L', 'X', 'A', 'N'};
constexpr uint16_t ANIM_VERSION = 1;
constexpr const char* ANIM_KIND = "ANIM";
// Trap and item records have no reader of their own; these sizes only feed the total size check in
// deserialize_model.
constexpr size_t TRAP_DATA_SIZE = 2;
constexpr size_t ITEM_DATA_SIZE = 4;

// Finds the member stored as `value` by linear search. An unknown byte yields nullopt, so the
// caller can report it with its offset.
template <typename E>
std::optional<AnimEnumMember<E>> member_of(const std::vector<AnimEnumMember<E>>& members, int value) {
    for (const auto& member : members) {
        if (member.value == value) return member;
    }
    return std::nullopt;
}

// Reverse lookup used when writing: a type missing from the member list throws Error rather than
// writing any byte.
template <typename E>
const AnimEnumMember<E>& member_for(const std::vector<AnimEnumMember<E>>& members, E type) {
    for (const auto& member : members) {
        if (member.type == type) return member;
    }
    throw Error("unknown animation enumeration member " + std::to_string(static_cast<int>(type)));
}

// The offset is taken before the read so that an unknown point is reported at its own byte.
AnimPointType read_point(lxbase::ByteReader& r) {
    const size_t at = r.pos();
    const auto point = anim_point_type_of(r.u8("point"));
    if (!point) r.fail("point", at, "is unknown");
    return point->type;
}

// Rejects any bit outside `allowed`: with allowed 0x07, flags 0x09 leave 0x09 & ~0x07 = 0x08 and
// fail.
uint8_t read_flags(lxbase::ByteReader& r, uint8_t allowed) {
    const size_t at = r.pos();
    const uint8_t flags = r.u8("flags");
    if ((flags & ~allowed) != 0) r.fail("flags", at, "has unknown bits set");
    return flags;
}

void read_reserved(lxbase::ByteReader& r) {
    const size_t at = r.pos();
    if (r.u8("reserved") != 0) r.fail("reserved", at, "is not 0");
}

// Reads one record of `size` bytes through `read`, which must consume all of them.
template <typename T, typename Read>
T read_record(std::span<const uint8_t> bytes, size_t size, Read read) {
    lxbase::ByteReader r(bytes, ANIM_KIND);
    // A span of the wrong length fails at offset 0 before any field is read.
    if (bytes.size() != size) r.fail("record", 0, "is not " + std::to_string(size) + " bytes long");
    return read(r);
}

// Reads the 14-byte general record in table order. The anim type and point must be listed members,
// the flags may use only bits 0 to 2, and the reserved byte must be 0.
GeneralAnim read_general(lxbase::ByteReader& r) {
    GeneralAnim g;
    const size_t at = r.pos();
    const auto type = anim_type_of(r.u8("anim_type"));
    if (!type) r.fail("anim_type", at, "is unknown");
    g.anim_type = type->type;
    g.point = read_point(r);
    const uint8_t flags = read_flags(r, 0x07);
    // Each flag is the bool of its masked bit, matching the packing in write_general.
    g.unk4 = flags & 0x01;
    g.unk5 = flags & 0x02;
    g.loop = flags & 0x04;
    read_reserved(r);
    g.anim_file = r.u16("anim_file");
    g.unk1 = r.u16("unk1");
    g.unk2 = r.u16("unk2");
    g.sfx = r.u16("sfx");
    g.unk3 = r.u16("unk3");
    return g;
}

// Reads the 20-byte move record. Only the low four flag bits may be set, and special_start with
// special_entries describes a range of the special move table.
MoveAnim read_move(lxbase::ByteReader& r) {
    MoveAnim m;
    m.anim1 = r.u16("anim1");
    m.anim2 = r.u16("anim2");
    m.anim3 = r.u16("anim3");
    m.anim4 = r.u16("anim4");
    m.dir = r.u8("dir");
    const uint8_t flags = read_flags(r, 0x0F);
    m.flag1 = flags & 0x01;
    m.flag2 = flags & 0x02;
    m.flag3 = flags & 0x04;
    m.flag4 = flags & 0x08;
    m.speed = r.u8("speed");
    m.point = read_point(r);
    m.animation = r.u16("animation");
    m.sfx = r.u16("sfx");
    m.special_start = r.u16("spec_start");
    m.special_entries = r.u16("spec_entries");
    return m;
}

// Reads the 8-byte special record; the byte after the point must be 0.
SpecialMoveAnim read_special(lxbase::ByteReader& r) {
    SpecialMoveAnim s;
    s.pkmn_id = r.u16("pkmn_id");
    s.animation = r.u16("animation");
    s.point = read_point(r);
    read_reserved(r);
    s.sfx = r.u16("sfx");
    return s;
}

// Enum fields are written as their member values through anim_type_member and
// anim_point_type_member, which throw Error for an unlisted type. With only unk4 and loop set, the
// flags byte is 0x05.
void write_general(lxbase::ByteWriter& w, const GeneralAnim& g) {
    w.u8(static_cast<uint8_t>(anim_type_member(g.anim_type).value));
    w.u8(static_cast<uint8_t>(anim_point_type_member(g.point).value));
    w.u8(static_cast<uint8_t>((g.unk4 ? 0x01 : 0) | (g.unk5 ? 0x02 : 0) | (g.loop ? 0x04 : 0)));
    w.u8(0);
    w.u16(g.anim_file);
    w.u16(g.unk1);
    w.u16(g.unk2);
    w.u16(g.sfx);
    w.u16(g.unk3);
}

void write_move(lxbase::ByteWriter& w, const MoveAnim& m) {
    w.u16(m.anim1);
    w.u16(m.anim2);
    w.u16(m.anim3);
    w.u16(m.anim4);
    w.u8(m.dir);
    w.u8(static_cast<uint8_t>((m.flag1 ? 0x01 : 0) | (m.flag2 ? 0x02 : 0) | (m.flag3 ? 0x04 : 0) |
                              (m.flag4 ? 0x08 : 0)));
    w.u8(m.speed);
    w.u8(static_cast<uint8_t>(anim_point_type_member(m.point).value));
    w.u16(m.animation);
    w.u16(m.sfx);
    w.u16(m.special_start);
    w.u16(m.special_entries);
}

void write_special(lxbase::ByteWriter& w, const SpecialMoveAnim& s) {
    w.u16(s.pkmn_id);
    w.u16(s.animation);
    w.u8(static_cast<uint8_t>(anim_point_type_member(s.point).value));
    w.u8(0);
    w.u16(s.sfx);
}

}  // namespace

// Built once on first use. The numbers are the bytes stored in the file, and the strings are each
// member's label.
const std::vector<AnimEnumMember<AnimType>>& anim_types() {
    static const std::vector<AnimEnumMember<AnimType>> members = {
        {AnimType::NONE, 0, "None"},
        {AnimType::EFFECT_SPRITE, 1, "Effect sprite"},
        {AnimType::SCREEN_EFFECT, 2, "Screen effect"},
        {AnimType::BACKGROUND_EFFECT, 3, "Background effect"},
        {AnimType::SOUND_ONLY, 4, "Sound only"},
    };
    return members;
}

const std::vector<AnimEnumMember<AnimPointType>>& anim_point_types() {
    static const std::vector<AnimEnumMember<AnimPointType>> members = {
        {AnimPointType::HEAD, 0, "Head"},
        {AnimPointType::CHEST, 1, "Chest"},
        {AnimPointType::FEET, 2, "Feet"},
        {AnimPointType::SHADOW, 3, "Shadow"},
        {AnimPointType::SCREEN_CENTRE, 4, "Centre of the screen"},
    };
    return members;
}

std::optional<AnimEnumMember<AnimType>> anim_type_of(int value) {
    return member_of(anim_types(), value);
}

std::optional<AnimEnumMember<AnimPointType>> anim_point_type_of(int value) {
    return member_of(anim_point_types(), value);
}

const AnimEnumMember<AnimType>& anim_type_member(AnimType type) {
    return member_for(anim_types(), type);
}

const AnimEnumMember<AnimPointType>& anim_point_type_member(AnimPointType type) {
    return member_for(anim_point_types(), type);
}

// Only exactly GENERAL_DATA_SIZE bytes are accepted, and the record is validated like one read
// from a file.
GeneralAnim GeneralAnim::from_bytes(std::span<const uint8_t> bytes) {
    return read_record<GeneralAnim>(bytes, GENERAL_DATA_SIZE, read_general);
}

std::vector<uint8_t> GeneralAnim::to_bytes() const {
    lxbase::ByteWriter w;
    write_general(w, *this);
    return w.take();
}

MoveAnim MoveAnim::from_bytes(std::span<const uint8_t> bytes) {
    return read_record<MoveAnim>(bytes, MOVE_DATA_SIZE, read_move);
}

std::vector<uint8_t> MoveAnim::to_bytes() const {
    lxbase::ByteWriter w;
    write_move(w, *this);
    return w.take();
}

SpecialMoveAnim SpecialMoveAnim::from_bytes(std::span<const uint8_t> bytes) {
    return read_record<SpecialMoveAnim>(bytes, SPECIAL_MOVE_DATA_SIZE, read_special);
}

std::vector<uint8_t> SpecialMoveAnim::to_bytes() const {
    lxbase::ByteWriter w;
    write_special(w, *this);
    return w.take();
}

// Computes every move's special range as it would be after inserting or removing one entry at
// `at`, without touching the table, so a range that no longer fits its u16 fields throws before
// anything changes. On insertion the owner's range grows by one at its end, and other bounds at or
// after `at` move up. On removal, bounds after `at` move down. Removing at 4 turns [2,6) into
// [2,5), [6,8) into [5,7) and [4,5) into the empty [4,4).
std::vector<SpecialRange> Anim::shifted_special_ranges(const std::vector<MoveAnim>& moves, size_t at, bool inserted,
                                                       std::optional<size_t> owner) {
    std::vector<SpecialRange> ranges;
    ranges.reserve(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        size_t start = moves[i].special_start;
        size_t end = start + moves[i].special_entries;
        if (inserted && owner == i) {
            ++end;
        } else if (inserted) {
            if (end >= at) ++end;
            if (start >= at) ++start;
        } else {
            if (end > at) --end;
            if (start > at) --start;
        }
        if (start > 0xFFFF || end - start > 0xFFFF) {
            throw Error("the special range of move " + std::to_string(i) + " would no longer fit its fields");
        }
        ranges.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(end - start)});
    }
    return ranges;
}

// Inserts a zeroed special entry and returns its index. Without a move it is appended and no range
// changes. With a move it goes at the end of that move's range, clamped to the table size: start
// 10 with 3 entries in a 20-entry table gives 13.
size_t Anim::add_special_entry(std::optional<size_t> move) {
    size_t at = special_move_table.size();
    if (move) {
        const MoveAnim& owner = move_table.at(*move);
        at = std::min(at, static_cast<size_t>(owner.special_start) + owner.special_entries);
    }
    // Ranges are computed before the insert, so an overflow error leaves both tables unchanged.
    // For an appended entry the list stays empty and the loop below does nothing.
    const std::vector<SpecialRange> ranges =
        move ? shifted_special_ranges(move_table, at, true, move) : std::vector<SpecialRange>{};
    special_move_table.insert(special_move_table.begin() + static_cast<std::ptrdiff_t>(at),
                              SpecialMoveAnim::from_bytes(std::vector<uint8_t>(SPECIAL_MOVE_DATA_SIZE, 0)));
    for (size_t i = 0; i < ranges.size(); ++i) {
        move_table[i].special_start = ranges[i].special_start;
        move_table[i].special_entries = ranges[i].special_entries;
    }
    return at;
}

// Validates the index and computes the shifted ranges before erasing, so a failure leaves the
// model as it was.
void Anim::remove_special_entry(size_t index) {
    if (index >= special_move_table.size()) throw Error("there is no special move animation " + std::to_string(index));
    const std::vector<SpecialRange> ranges = shifted_special_ranges(move_table, index, false);
    special_move_table.erase(special_move_table.begin() + static_cast<std::ptrdiff_t>(index));
    for (size_t i = 0; i < ranges.size(); ++i) {
        move_table[i].special_start = ranges[i].special_start;
        move_table[i].special_entries = ranges[i].special_entries;
    }
}

// Lists the special entry indices of one move, cut at the table size so a range running past the
// end yields only existing entries. An unknown move makes at() throw std::out_of_range.
std::vector<size_t> Anim::special_entries_of(size_t move) const {
    const MoveAnim& m = move_table.at(move);
    std::vector<size_t> indices;
    const size_t end = std::min(special_move_table.size(), static_cast<size_t>(m.special_start) + m.special_entries);
    for (size_t i = m.special_start; i < end; ++i) indices.push_back(i);
    return indices;
}

std::string Anim::to_string() const {
    return "Anim(" + std::to_string(trap_table.size()) + " traps, " + std::to_string(item_table.size()) + " items, " +
           std::to_string(general_table.size()) + " general, " + std::to_string(move_table.size()) + " moves, " +
           std::to_string(special_move_table.size()) + " special)";
}

namespace FileType {
const AnimHandler ANIM;
}

// Reads the header, the reserved field and the five table counts, then each table in file order.
// General, move and special records go through the same readers as from_bytes, so the enum, flag
// and reserved checks apply here too.
std::shared_ptr<Model> AnimHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, ANIM_KIND);
    read_format_header(r, ANIM_MAGIC, ANIM_VERSION);
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    uint32_t counts[5];
    for (uint32_t& count : counts) count = r.u32("table count");
    // Every count is checked against what remains before anything is allocated.
    const uint64_t needed = uint64_t{counts[0]} * TRAP_DATA_SIZE + uint64_t{counts[1]} * ITEM_DATA_SIZE +
                            uint64_t{counts[2]} * GENERAL_DATA_SIZE + uint64_t{counts[3]} * MOVE_DATA_SIZE +
                            uint64_t{counts[4]} * SPECIAL_MOVE_DATA_SIZE;
    // The sums use 64 bits so large counts cannot wrap, and equality also rejects trailing bytes:
    // counts 1, 0, 0, 0, 2 need 2 + 2 * 8 = 18 bytes after the header.
    if (needed != r.remaining()) r.fail("table counts", 8, "do not match the file's size");
    auto model = std::make_shared<Anim>();
    // Trap and item fields are read in place after resizing; no check beyond the reads applies to
    // them.
    model->trap_table.resize(counts[0]);
    for (TrapAnim& trap : model->trap_table) trap.anim = r.u16("trap anim");
    model->item_table.resize(counts[1]);
    for (ItemAnim& item : model->item_table) {
        item.anim1 = r.u16("item anim1");
        item.anim2 = r.u16("item anim2");
    }
    model->general_table.reserve(counts[2]);
    for (uint32_t k = 0; k < counts[2]; ++k) model->general_table.push_back(read_general(r));
    model->move_table.reserve(counts[3]);
    for (uint32_t k = 0; k < counts[3]; ++k) model->move_table.push_back(read_move(r));
    model->special_move_table.reserve(counts[4]);
    for (uint32_t k = 0; k < counts[4]; ++k) model->special_move_table.push_back(read_special(r));
    return model;
}

// Writes the counts in the order the reader expects them. A model that is not an Anim makes the
// dynamic_cast throw std::bad_cast.
std::vector<uint8_t> AnimHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& anim = dynamic_cast<const Anim&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, ANIM_MAGIC, ANIM_VERSION);
    w.u16(0);
    for (size_t count : {anim.trap_table.size(), anim.item_table.size(), anim.general_table.size(),
                         anim.move_table.size(), anim.special_move_table.size()}) {
        // A size_t count above the u32 range throws before that count is written.
        if (count > 0xFFFFFFFFu) throw Error("animation tables cannot be written: a table is too long");
        w.u32(static_cast<uint32_t>(count));
    }
    for (const TrapAnim& trap : anim.trap_table) w.u16(trap.anim);
    for (const ItemAnim& item : anim.item_table) {
        w.u16(item.anim1);
        w.u16(item.anim2);
    }
    for (const GeneralAnim& g : anim.general_table) write_general(w, g);
    for (const MoveAnim& m : anim.move_table) write_move(w, m);
    for (const SpecialMoveAnim& s : anim.special_move_table) write_special(w, s);
    return w.take();
}

}  // namespace lanternox_files
