// Scene file, version 1 (little-endian):
// | offset | size | field                                                                   |
// |--------|------|-------------------------------------------------------------------------|
// | 0      | 4    | magic "LXSA"                                                            |
// | 4      | 2    | version (1)                                                             |
// | 6      | 2    | reserved, 0                                                             |
// | 8      | 2    | L, the number of sectors                                                |
// | 10     | 2    | T, the number of events                                                 |
// | 12     | T*8  | events: u16 coroutine id, u16 unk2, u16 unk3, i16 script id             |
// |        |      | L sectors: u16 counts of actors A, objects O, performers P and trigger  |
// |        |      |   areas E, then A actors, O objects, P performers, E trigger areas      |
// A position is u16 x tiles, u16 y tiles, u16 x offset, u16 y offset and, for every entity but
// trigger areas, u16 direction (its scene id).
// | actor        | u16 kind id, position, i16 script id, i16 unknown                                  |
// | object       | u16 kind id, i16 width, i16 height (tiles), position, i16 script id, i16 unknown  |
// | performer    | u16 type, i16 width, i16 height, position, i16 unknown, i16 unknown                |
// | trigger area | u16 width, u16 height, u16 event index, u16 unknown, position (no direction), u16 unknown |
// The last sector ends the file.
#include "lanternox_files/ssa/ssa_handler.h"

#include <limits>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Checked by `read_format_header` on input and written by `write_format_header`, together with the
// version below.
constexpr char SSA_MAGIC[4] = {'L', 'X', 'S', 'A'};
constexpr uint16_t SSA_VERSION = 1;
constexpr size_t EVENT_SIZE = 8;
constexpr size_t SECTOR_HEADER_SIZE = 8;
// 2 bytes of kind id, 10 bytes of position with direction, and 4 bytes for the script id and the
// unknown field.
constexpr size_t ACTOR_SIZE = 2 + 10 + 4;
// Objects and performers both start with 6 bytes (id or type, width, height), then a 10-byte
// position and 4 trailing bytes.
constexpr size_t OBJECT_SIZE = 6 + 10 + 4;
constexpr size_t PERFORMER_SIZE = 6 + 10 + 4;
// Four u16 fields (8 bytes), then a position without direction (8 bytes), then one u16 (2 bytes).
constexpr size_t TRIGGER_AREA_SIZE = 8 + 8 + 2;

// The fields are read in file order before the constructor runs. With `with_direction` false no
// bytes are consumed for a direction, and the position holds none.
SsaPosition read_pos(lxbase::ByteReader& r, const Pmd2ScriptData* sd, bool with_direction) {
    uint16_t x = r.u16("x tiles");
    uint16_t y = r.u16("y tiles");
    uint16_t xo = r.u16("x offset");
    uint16_t yo = r.u16("y offset");
    std::optional<uint16_t> direction;
    if (with_direction) direction = r.u16("direction");
    return SsaPosition(sd, x, y, xo, yo, direction);
}

void write_pos(lxbase::ByteWriter& w, const SsaPosition& pos, bool with_direction) {
    w.u16(pos.x_relative);
    w.u16(pos.y_relative);
    w.u16(pos.x_offset);
    w.u16(pos.y_offset);
    // A position without a direction writes 0 here. Positions read by `read_pos` with a direction
    // always hold one, so a read scene writes back its original value.
    if (with_direction) w.u16(pos.direction ? pos.direction->ssa_id : 0);
}

// Guards every u16 count of the output. For example, 70000 actors make it throw "scene cannot be
// written: too many actors (70000)".
uint16_t count16(size_t n, const char* what) {
    if (n > std::numeric_limits<uint16_t>::max())
        throw Error(std::string("scene cannot be written: too many ") + what + " (" + std::to_string(n) + ")");
    return static_cast<uint16_t>(n);
}

}  // namespace

namespace FileType {
// The shared handler instance through which callers use this format.
const SsaHandler SSA;
}

std::shared_ptr<Model> SsaHandler::deserialize_model(std::span<const uint8_t> data,
                                                     const HandlerOptions& options) const {
    // With no static data the pointer is null, and every constructor below keeps records holding
    // only the id.
    const Pmd2ScriptData* sd = options.static_data ? &options.static_data->script_data : nullptr;
    lxbase::ByteReader r(data, "SSA");
    read_format_header(r, SSA_MAGIC, SSA_VERSION);
    // 6 is the field's byte offset in the header.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    const uint16_t sectors = r.u16("sector count");
    // The u16 count is passed to `checked_count` with the 8-byte event size, and its result drives
    // the event loop.
    const size_t events = r.checked_count(r.u16("event count"), EVENT_SIZE, "event count");
    // Each sector takes at least its 8-byte count header, so the sector count goes through
    // `checked_count` with that size. The result is not kept.
    r.checked_count(sectors, SECTOR_HEADER_SIZE, "sector count");
    auto ssa = std::make_shared<Ssa>();
    // Events come before all sectors, matching the file layout.
    for (size_t k = 0; k < events; ++k) {
        uint16_t coroutine = r.u16("event coroutine");
        uint16_t unk2 = r.u16("event unk2");
        uint16_t unk3 = r.u16("event unk3");
        int16_t script = r.i16("event script id");
        ssa->triggers.push_back(std::make_shared<SsaTrigger>(sd, coroutine, unk2, unk3, script));
    }
    for (uint16_t s = 0; s < sectors; ++s) {
        auto layer = std::make_shared<SsaLayer>();
        const uint16_t a = r.u16("actor count");
        const uint16_t o = r.u16("object count");
        const uint16_t p = r.u16("performer count");
        const uint16_t e = r.u16("trigger area count");
        // Byte total of the sector's entities. For example, 2 actors and 1 trigger area need 2 *
        // 16 + 18 = 50 bytes. Even four counts of 65535 stay far inside `size_t`.
        const size_t need = a * ACTOR_SIZE + o * OBJECT_SIZE + p * PERFORMER_SIZE + e * TRIGGER_AREA_SIZE;
        // The total is passed as a count of 1-byte items, so the whole sector is checked at once
        // before any entity is read.
        r.checked_count(need, 1, "sector entities");
        // The four lists must be read in this order (actors, objects, performers, trigger areas),
        // the same order `serialize_model` writes them.
        for (uint16_t k = 0; k < a; ++k) {
            uint16_t kind = r.u16("actor kind");
            SsaPosition pos = read_pos(r, sd, true);
            int16_t script = r.i16("actor script id");
            int16_t unk = r.i16("actor unknown");
            layer->actors.push_back(std::make_shared<SsaActor>(sd, kind, std::move(pos), script, unk));
        }
        for (uint16_t k = 0; k < o; ++k) {
            uint16_t kind = r.u16("object kind");
            int16_t w = r.i16("object width");
            int16_t h = r.i16("object height");
            SsaPosition pos = read_pos(r, sd, true);
            int16_t script = r.i16("object script id");
            int16_t unk = r.i16("object unknown");
            layer->objects.push_back(std::make_shared<SsaObject>(sd, kind, w, h, std::move(pos), script, unk));
        }
        for (uint16_t k = 0; k < p; ++k) {
            uint16_t type = r.u16("performer type");
            int16_t w = r.i16("performer width");
            int16_t h = r.i16("performer height");
            SsaPosition pos = read_pos(r, sd, true);
            int16_t unk10 = r.i16("performer unknown");
            int16_t unk12 = r.i16("performer unknown");
            layer->performers.push_back(std::make_shared<SsaPerformer>(type, w, h, std::move(pos), unk10, unk12));
        }
        for (uint16_t k = 0; k < e; ++k) {
            uint16_t w = r.u16("trigger area width");
            uint16_t h = r.u16("trigger area height");
            uint16_t id = r.u16("trigger area event");
            uint16_t unk2 = r.u16("trigger area unknown");
            // Trigger-area positions have no direction in the file, so only 8 bytes are read here.
            SsaPosition pos = read_pos(r, sd, false);
            uint16_t unk = r.u16("trigger area unknown");
            layer->events.push_back(std::make_shared<SsaEvent>(w, h, id, unk2, std::move(pos), unk));
        }
        ssa->layer_list.push_back(std::move(layer));
    }
    // Rejects bytes after the last sector, since the format has no trailing section.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return ssa;
}

std::vector<uint8_t> SsaHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A reference `dynamic_cast` throws `std::bad_cast` if the model is not an `Ssa`.
    const auto& ssa = dynamic_cast<const Ssa&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, SSA_MAGIC, SSA_VERSION);
    // The reserved field, which `deserialize_model` requires to be 0.
    w.u16(0);
    // The sector and event counts are checked here before any sector is written. An oversized
    // scene throws before the writer returns anything.
    w.u16(count16(ssa.layer_list.size(), "sectors"));
    w.u16(count16(ssa.triggers.size(), "events"));
    for (const auto& t : ssa.triggers) {
        // Only the routine's id is stored. The name from static data is not part of the file.
        w.u16(t->coroutine.id);
        w.u16(t->unk2);
        w.u16(t->unk3);
        w.i16(t->script_id);
    }
    for (const auto& layer : ssa.layer_list) {
        // The four counts come first because the reader sizes the sector from them before reading
        // any entity.
        w.u16(count16(layer->actors.size(), "actors"));
        w.u16(count16(layer->objects.size(), "objects"));
        w.u16(count16(layer->performers.size(), "performers"));
        w.u16(count16(layer->events.size(), "trigger areas"));
        for (const auto& a : layer->actors) {
            w.u16(a->actor.id);
            write_pos(w, a->pos, true);
            w.i16(a->script_id);
            w.i16(a->unk_e);
        }
        for (const auto& o : layer->objects) {
            w.u16(o->object.id);
            w.i16(o->hitbox_w);
            w.i16(o->hitbox_h);
            write_pos(w, o->pos, true);
            w.i16(o->script_id);
            w.i16(o->unk_12);
        }
        for (const auto& p : layer->performers) {
            w.u16(p->type);
            w.i16(p->hitbox_w);
            w.i16(p->hitbox_h);
            write_pos(w, p->pos, true);
            w.i16(p->unk_10);
            w.i16(p->unk_12);
        }
        for (const auto& e : layer->events) {
            w.u16(e->trigger_width);
            w.u16(e->trigger_height);
            w.u16(e->trigger_id);
            w.u16(e->unk2);
            // Written without a direction, matching `read_pos(..., false)` in the reader.
            write_pos(w, e->pos, false);
            w.u16(e->unk_e);
        }
    }
    // Returns the writer's bytes. Serializing a deserialized scene reproduces the layout field by
    // field.
    return w.take();
}

}  // namespace lanternox_files
