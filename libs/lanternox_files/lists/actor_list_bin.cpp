// Actor list content inside SIR0 (little-endian, offsets relative to the content; no pointers):
// | offset | size | field                                                                    |
// |--------|------|--------------------------------------------------------------------------|
// | 0      | 4    | magic "LXAC" (the data pointer points here)                              |
// | 4      | 2    | version (1)                                                              |
// | 6      | 2    | n, the number of actors                                                  |
// | 8      |      | n records: u16 id, u16 type, u16 entid, u16 unk3, u16 unk4, u16 name     |
// |        |      |   length in bytes, the name in UTF-8                                     |
// Bytes after the last record are the wrapper's padding and are not read.
#include "lanternox_files/lists/actor_list_bin.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/str/string_codec.h"

namespace lanternox_files {

namespace {

constexpr char ACTOR_LIST_MAGIC[4] = {'L', 'X', 'A', 'C'};
constexpr uint16_t ACTOR_LIST_VERSION = 1;
constexpr size_t RECORD_HEAD = 12;

}  // namespace

std::shared_ptr<ActorListBin> ActorListBin::sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer) {
    lxbase::ByteReader r(content, "ACTOR_LIST");
    r.seek(data_pointer, "header");
    read_format_header(r, ACTOR_LIST_MAGIC, ACTOR_LIST_VERSION);
    const size_t n = r.checked_count(r.u16("actor count"), RECORD_HEAD, "actor count");
    auto model = std::make_shared<ActorListBin>();
    model->list.reserve(n);
    const StringCodec& utf8 = StringCodec::for_name("utf-8");
    for (size_t k = 0; k < n; ++k) {
        Pmd2ScriptEntity actor;
        actor.id = r.u16("id");
        actor.type = r.u16("type");
        actor.entid = r.u16("entid");
        actor.unk3 = r.u16("unk3");
        actor.unk4 = r.u16("unk4");
        const uint16_t length = r.u16("name length");
        const size_t at = r.pos();
        auto bytes = r.bytes_span(length, "name");
        try {
            actor.name = utf8.decode(bytes);
        } catch (const Error&) {
            r.fail("name", at, "is not valid UTF-8");
        }
        model->list.push_back(std::move(actor));
    }
    return model;
}

Sir0Parts ActorListBin::sir0_serialize_parts() const {
    if (list.size() > 0xFFFF) throw Error("actor list cannot be written: more than 65535 actors");
    lxbase::ByteWriter w;
    write_format_header(w, ACTOR_LIST_MAGIC, ACTOR_LIST_VERSION);
    w.u16(static_cast<uint16_t>(list.size()));
    for (const Pmd2ScriptEntity& actor : list) {
        if (actor.name.size() > 0xFFFF) throw Error("actor list cannot be written: the name of actor " +
                                                    std::to_string(actor.id) + " is too long");
        w.u16(actor.id);
        w.u16(actor.type);
        w.u16(actor.entid);
        w.u16(actor.unk3);
        w.u16(actor.unk4);
        w.u16(static_cast<uint16_t>(actor.name.size()));
        w.bytes(std::span(reinterpret_cast<const uint8_t*>(actor.name.data()), actor.name.size()));
    }
    Sir0Parts parts;
    parts.data_pointer = 0;
    parts.content = w.take();
    return parts;
}

}  // namespace lanternox_files
