// Evolution file, version 1 (all numbers little-endian):
// | offset | size | field                                                          |
// |--------|------|----------------------------------------------------------------|
// | 0      | 4    | magic "LXEV"                                                   |
// | 4      | 2    | version (1)                                                    |
// | 6      | 2    | reserved, 0                                                    |
// | 8      | 4    | entry count n                                                  |
// | 12     |      | n lists: u8 evolution count (0..8), u8 child count (0..6),     |
// |        |      | then the u16 md indices of the evolutions and of the children  |
// |        | 10 n | n bonus records: i16 hp, attack, special attack, defense and   |
// |        |      | special defense bonus                                          |
// The file ends after the last bonus record.
#include "lanternox_files/monster/md_evo.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// The four magic bytes checked at offset 0 by read_format_header.
constexpr char EVO_MAGIC[4] = {'L', 'X', 'E', 'V'};
constexpr uint16_t EVO_VERSION = 1;
// Five i16 bonuses of 2 bytes each.
constexpr size_t EVO_STATS_SIZE = 10;

}  // namespace

namespace FileType {
const MdEvoHandler MD_EVO;
}

std::string MdEvo::to_string() const {
    return "MdEvo(" + std::to_string(evo_entries.size()) + " entries)";
}

std::shared_ptr<Model> MdEvoHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "MD_EVO");
    read_format_header(r, EVO_MAGIC, EVO_VERSION);
    // The reserved u16 at offset 6 must be zero; serialize_model always writes 0 there.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    // Each entry takes at least its two counts and its bonus record.
    const size_t count = r.checked_count(r.u32("entry count"), 2 + EVO_STATS_SIZE, "entry count");
    auto model = std::make_shared<MdEvo>();
    model->evo_entries.reserve(count);
    model->evo_stats.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = r.pos();
        // Lists vary in length, so each entry's counts must be read before its indices. A file
        // cannot be indexed by fixed offsets.
        const size_t evos = r.u8("evolution count");
        const size_t eggs = r.u8("child count");
        // `at` and `at + 1` locate the two count bytes of this entry for the error message.
        if (evos > MAX_EVOS) r.fail("evolution count", at, "is above " + std::to_string(MAX_EVOS));
        if (eggs > MAX_EGGS) r.fail("child count", at + 1, "is above " + std::to_string(MAX_EGGS));
        MdEvoEntry entry;
        // Evolutions come first, then children, each a u16 md index.
        for (size_t k = 0; k < evos; ++k) entry.evos.push_back(r.u16("evolution"));
        for (size_t k = 0; k < eggs; ++k) entry.eggs.push_back(r.u16("child"));
        model->evo_entries.push_back(std::move(entry));
    }
    // This is checked again once all the lists have been read, since only now is it known whether
    // n × 10 bytes remain for the bonus records.
    r.checked_count(count, EVO_STATS_SIZE, "bonus records");
    // Bonus record i belongs to list i, so both vectors end up with the same length and the same
    // md index order.
    for (size_t i = 0; i < count; ++i) {
        MdEvoStats stats;
        stats.hp_bonus = r.i16("hp_bonus");
        stats.atk_bonus = r.i16("atk_bonus");
        stats.spatk_bonus = r.i16("spatk_bonus");
        stats.def_bonus = r.i16("def_bonus");
        stats.spdef_bonus = r.i16("spdef_bonus");
        model->evo_stats.push_back(stats);
    }
    // Nothing may follow the last bonus record.
    if (r.remaining() != 0) r.fail("bonus records", r.pos(), "are followed by stray bytes");
    return model;
}

std::vector<uint8_t> MdEvoHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& evo = dynamic_cast<const MdEvo&>(model);
    // The file has one count for both tables, so vectors of different lengths cannot be written.
    if (evo.evo_entries.size() != evo.evo_stats.size()) {
        throw Error("the evolution lists and the bonus records of the evolution file differ in length");
    }
    // The entry count is stored as a u32.
    if (evo.evo_entries.size() > 0xffffffffu) throw Error("the evolution file has too many entries");
    // A size hint of 12 header bytes plus 16 an entry: 2 counts, 10 bonus bytes and room for two
    // indices. For example, 600 entries give 9612; longer lists make the writer grow.
    lxbase::ByteWriter w(12 + 16 * evo.evo_entries.size());
    write_format_header(w, EVO_MAGIC, EVO_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(evo.evo_entries.size()));
    for (size_t i = 0; i < evo.evo_entries.size(); ++i) {
        const auto& entry = evo.evo_entries[i];
        // These checks run inside the writing loop, so a bad entry throws after earlier entries
        // were written. The partial buffer is discarded with the exception.
        if (entry.evos.size() > MAX_EVOS) {
            throw Error("md index " + std::to_string(i) + " has more than " + std::to_string(MAX_EVOS) + " evolutions");
        }
        if (entry.eggs.size() > MAX_EGGS) {
            throw Error("md index " + std::to_string(i) + " has more than " + std::to_string(MAX_EGGS) + " children");
        }
        // The casts cannot truncate, since the counts were just held to 8 and 6.
        w.u8(static_cast<uint8_t>(entry.evos.size()));
        w.u8(static_cast<uint8_t>(entry.eggs.size()));
        for (uint16_t v : entry.evos) w.u16(v);
        for (uint16_t v : entry.eggs) w.u16(v);
    }
    // All bonus records follow all lists, in the same md index order.
    for (const auto& stats : evo.evo_stats) {
        w.i16(stats.hp_bonus);
        w.i16(stats.atk_bonus);
        w.i16(stats.spatk_bonus);
        w.i16(stats.def_bonus);
        w.i16(stats.spdef_bonus);
    }
    return w.take();
}

}  // namespace lanternox_files
