// Effect-code table, version 1 (all numbers little-endian):
// | offset      | size  | field                                                   |
// |-------------|-------|---------------------------------------------------------|
// | 0           | 4     | magic "LXCD"                                            |
// | 4           | 2     | version (1)                                             |
// | 6           | 2     | reserved, 0                                             |
// | 8           | 4     | entry count n                                           |
// | 12          | 4     | effect count m (at most 65536; at least 1 when n > 0)   |
// | 16          | 2 n   | effect number of each entry, each below m               |
// | 16 + 2 n    | 0/2   | 0 padding to a multiple of 4                            |
// | t           | 4 m   | length of each effect's code                            |
// | t + 4 m     | rest  | the codes back to back, in effect order                 |
// The file ends after the last code.
#include "lanternox_files/data_cd/data_cd.h"

#include <stdexcept>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

namespace {

// Both constants are handed to read_format_header and write_format_header, so a file is read back
// only if it carries this magic and version 1.
constexpr char DATA_CD_MAGIC[4] = {'L', 'X', 'C', 'D'};
constexpr uint16_t DATA_CD_VERSION = 1;
// Entries store their effect as a u16, so effects 0 to 65535 are all an entry can name; the count
// itself is a u32 in the file, and the constructor, add_effect_code and deserialize_model all cap
// it here.
constexpr size_t MAX_EFFECTS = 0x10000;

}  // namespace

namespace FileType {
// The one handler object, defined here and declared extern in the header.
const DataCDHandler DATA_CD;
}

// The checks run on the moved-in members. An entry naming a missing effect throws
// std::out_of_range from check_effect, so entries without any effects fail, while two empty
// vectors make a valid empty table.
DataCD::DataCD(std::vector<uint16_t> item_effects, std::vector<std::vector<uint8_t>> effect_codes)
    : items(std::move(item_effects)), effects(std::move(effect_codes)) {
    if (effects.size() > MAX_EFFECTS) throw Error("An effect-code table holds at most 65536 effects.");
    for (uint16_t effect : items) check_effect(effect);
}

// Takes size_t so both u16 entry values and caller indices compare without narrowing. For effect 5
// in a table of 3 the message reads "There is no effect 5 (the table has 3).".
void DataCD::check_effect(size_t effect) const {
    if (effect >= effects.size()) {
        throw std::out_of_range("There is no effect " + std::to_string(effect) + " (the table has " +
                                std::to_string(effects.size()) + ").");
    }
}

// vector::at throws std::out_of_range for an entry past the end.
uint16_t DataCD::get_item_effect_id(size_t item) const {
    return items.at(item);
}

// Both the effect check and at() throw before the assignment, so a bad effect or entry leaves the
// table unchanged.
void DataCD::set_item_effect_id(size_t item, uint16_t effect) {
    check_effect(effect);
    items.at(item) = effect;
}

// The effect is checked before the push, so nothing can be appended while the table has no
// effects.
void DataCD::add_item_effect_id(uint16_t effect) {
    check_effect(effect);
    items.push_back(effect);
}

// Linear scan in entry order; an effect above 65535 can equal no u16 entry, so it yields an empty
// list.
std::vector<size_t> DataCD::get_all_of(size_t effect) const {
    std::vector<size_t> users;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == effect) users.push_back(i);
    }
    return users;
}

// The reference points into `effects` and is invalidated by add_effect_code, del_effect_code or
// anything else that reallocates or erases.
const std::vector<uint8_t>& DataCD::get_effect_code(size_t effect) const {
    check_effect(effect);
    return effects[effect];
}

void DataCD::set_effect_code(size_t effect, std::vector<uint8_t> code) {
    check_effect(effect);
    effects[effect] = std::move(code);
}

// The effect is checked before assembling, and the code is stored only after assembly and the
// empty check both succeed, so any throw leaves the old code in place.
void DataCD::import_armips_effect_code(size_t effect, const std::string& source, const ArmToolchain& tools) {
    check_effect(effect);
    std::vector<uint8_t> code = assemble_arm({.source = source, .address = 0}, tools).code;
    // An effect without code would run into whatever follows it in the game's memory.
    if (code.empty()) throw UserValueError(_("The source assembles to no code."));
    effects[effect] = std::move(code);
}

// The count is checked before the push; with 3 effects the new one is stored at index 3 and 3 is
// returned.
size_t DataCD::add_effect_code(std::vector<uint8_t> code) {
    if (effects.size() >= MAX_EFFECTS) throw UserValueError(_("The table cannot hold more than 65536 effects."));
    effects.push_back(std::move(code));
    return effects.size() - 1;
}

// Checks run as existence, then the last remaining effect, then users, so nothing is erased unless
// all three pass.
void DataCD::del_effect_code(size_t effect) {
    check_effect(effect);
    if (effects.size() == 1) throw UserValueError(_("The only effect of the table cannot be deleted."));
    const size_t users = get_all_of(effect).size();
    if (users > 0) {
        throw UserValueError(f("This effect is still used by {count} entries. Give them other effects first.",
                               fmt::arg("count", users)));
    }
    // After erasing, say, effect 1 of effects 0 to 3, entries naming 2 and 3 become 1 and 2 and
    // entries naming 0 stay; none named 1, as the user check proved.
    effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(effect));
    for (uint16_t& id : items) {
        if (id > effect) --id;
    }
}

std::string DataCD::to_string() const {
    return "DataCD(" + std::to_string(items.size()) + " entries, " + std::to_string(effects.size()) + " effects)";
}

// Reads header, entries, padding, lengths and codes strictly in file order, failing with the
// field's offset on the first bad value.
std::shared_ptr<Model> DataCDHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "DATA_CD");
    read_format_header(r, DATA_CD_MAGIC, DATA_CD_VERSION);
    // The reserved u16 sits at offset 6, right after the 6-byte magic and version.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    const uint32_t item_count = r.u32("entry count");
    const uint32_t effect_count = r.u32("effect count");
    // Rejected before the count sizes any reserve or loop.
    if (effect_count > MAX_EFFECTS) r.fail("effect count", 12, "is above 65536");
    const size_t n = r.checked_count(item_count, 2, "entry count");
    std::vector<uint16_t> items;
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The position is taken before the read so a failure points at the entry's own offset.
        const size_t at = r.pos();
        const uint16_t effect = r.u16("entry effect");
        // Entries are checked against the header's effect count, which also rejects a file with
        // entries but no effects.
        if (effect >= effect_count) r.fail("entry effect", at, "names the missing effect " + std::to_string(effect));
        items.push_back(effect);
    }
    // With odd n the entries end at 16 + 2n, two bytes short of a multiple of 4 (n = 3 ends at
    // 22), so one zero u16 follows; with even n the && skips the read. pos() - 2 is the padding's
    // own offset.
    if (n % 2 != 0 && r.u16("padding") != 0) r.fail("padding", r.pos() - 2, "is not 0");
    const size_t m = r.checked_count(effect_count, 4, "effect count");
    std::vector<uint32_t> lengths;
    lengths.reserve(m);
    // All lengths come before any code bytes, so they are collected first.
    for (size_t i = 0; i < m; ++i) lengths.push_back(r.u32("code length"));
    std::vector<std::vector<uint8_t>> effects;
    effects.reserve(m);
    // Each code is taken in effect order with its own length; a length past the end of the data
    // fails inside the reader.
    for (uint32_t length : lengths) effects.push_back(r.vec(length, "effect code"));
    // The file must end right after the last code.
    if (r.remaining() != 0) r.fail("effect codes", r.pos(), "are followed by stray bytes");
    return std::make_shared<DataCD>(std::move(items), std::move(effects));
}

std::vector<uint8_t> DataCDHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A Model of another type makes the reference dynamic_cast throw std::bad_cast.
    const auto& table = dynamic_cast<const DataCD&>(model);
    // For 3 entries, 2 effects and codes of 4 and 8 bytes: 16 + 6 + 2 + 8 = 32, then 44 after the
    // loop adds the codes.
    size_t size = 16 + 2 * table.nb_items() + (table.nb_items() % 2) * 2 + 4 * table.nb_effects();
    for (size_t e = 0; e < table.nb_effects(); ++e) size += table.get_effect_code(e).size();
    // Refused before writing so that the casts to u32 below cannot truncate any count or length.
    if (size > 0xffffffffu) throw Error("The effect-code table is too large for its file.");
    lxbase::ByteWriter w(size);
    write_format_header(w, DATA_CD_MAGIC, DATA_CD_VERSION);
    // The reserved field, written as 0 as the reader requires.
    w.u16(0);
    w.u32(static_cast<uint32_t>(table.nb_items()));
    w.u32(static_cast<uint32_t>(table.nb_effects()));
    for (size_t i = 0; i < table.nb_items(); ++i) w.u16(table.get_item_effect_id(i));
    // The same padding the reader expects after an odd number of entries.
    if (table.nb_items() % 2 != 0) w.u16(0);
    for (size_t e = 0; e < table.nb_effects(); ++e) w.u32(static_cast<uint32_t>(table.get_effect_code(e).size()));
    for (size_t e = 0; e < table.nb_effects(); ++e) w.bytes(table.get_effect_code(e));
    return w.take();
}

}  // namespace lanternox_files
