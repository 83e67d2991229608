// Object list, version 1 (little-endian):
// | offset | size | field                                                                      |
// |--------|------|----------------------------------------------------------------------------|
// | 0      | 4    | magic "LXOB"                                                               |
// | 4      | 2    | version (1)                                                                |
// | 6      | 2    | n, the number of objects                                                   |
// | 8      | 18 n | records: u16 id, u16 unk1, u16 unk2, u8 unk3, u8 name length (0..10), the  |
// |        |      |   name as 10 bytes, one per character (codes 0..255), zero after its end   |
#include "lanternox_files/lists/object_list_bin.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/str/string_codec.h"

namespace lanternox_files {

namespace {

constexpr char OBJECT_LIST_MAGIC[4] = {'L', 'X', 'O', 'B'};
constexpr uint16_t OBJECT_LIST_VERSION = 1;
// An 8-byte head (id, unk1, unk2, unk3, name length) plus the 10-byte name field, 18 bytes in all.
constexpr size_t RECORD_SIZE = 8 + OBJECT_NAME_MAX;

}  // namespace

namespace FileType {
const ObjectListBinHandler OBJECT_LIST_BIN;
}

std::shared_ptr<Model> ObjectListBinHandler::deserialize_model(std::span<const uint8_t> data,
                                                               const HandlerOptions&) const {
    lxbase::ByteReader r(data, "OBJECT_LIST_BIN");
    read_format_header(r, OBJECT_LIST_MAGIC, OBJECT_LIST_VERSION);
    // RECORD_SIZE is the byte size per object that checked_count is given for the count.
    const size_t n = r.checked_count(r.u16("object count"), RECORD_SIZE, "object count");
    auto model = std::make_shared<ObjectListBin>();
    model->list.reserve(n);
    // Latin-1 maps each byte to the character with that code, so a code below 256 always fits one
    // byte.
    const StringCodec& latin1 = StringCodec::for_name("latin-1");
    for (size_t k = 0; k < n; ++k) {
        Pmd2ScriptObject object;
        object.id = r.u16("id");
        object.unk1 = r.u16("unk1");
        object.unk2 = r.u16("unk2");
        object.unk3 = r.u8("unk3");
        // Taken before the length byte is read, so the error points at that byte rather than at
        // the name.
        const size_t length_at = r.pos();
        const uint8_t length = r.u8("name length");
        if (length > OBJECT_NAME_MAX) r.fail("name length", length_at, "exceeds " + std::to_string(OBJECT_NAME_MAX));
        const size_t at = r.pos();
        // The name field is always OBJECT_NAME_MAX bytes, whatever the length. With length 3,
        // bytes 3 to 9 must all be zero. With length 0 the whole field must be zero, and the name
        // is empty.
        auto bytes = r.bytes_span(OBJECT_NAME_MAX, "name");
        for (size_t rest = length; rest < bytes.size(); ++rest) {
            if (bytes[rest] != 0) r.fail("name", at, "has characters after its end");
        }
        // Only the first `length` bytes are decoded, so a zero byte inside the length stays part
        // of the name.
        object.name = latin1.decode(bytes.first(length));
        model->list.push_back(std::move(object));
    }
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return model;
}

// Checks the object count, then encodes and checks each name before its record is written. A
// failure throws Error naming the object id.
std::vector<uint8_t> ObjectListBinHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& objects = dynamic_cast<const ObjectListBin&>(model);
    if (objects.list.size() > 0xFFFF) throw Error("object list cannot be written: more than 65535 objects");
    const StringCodec& latin1 = StringCodec::for_name("latin-1");
    lxbase::ByteWriter w;
    write_format_header(w, OBJECT_LIST_MAGIC, OBJECT_LIST_VERSION);
    w.u16(static_cast<uint16_t>(objects.list.size()));
    for (const Pmd2ScriptObject& object : objects.list) {
        std::vector<uint8_t> name;
        // An encoding failure, such as a character beyond code 255, is rethrown with the object id
        // and the codec's message.
        try {
            name = latin1.encode(object.name);
        } catch (const Error& error) {
            throw Error("object list cannot be written: the name of object " + std::to_string(object.id) + ": " +
                        error.what());
        }
        // Checked after encoding, where one byte is one character, so a name of more than 10
        // characters is refused.
        if (name.size() > OBJECT_NAME_MAX) {
            throw Error("object list cannot be written: the name of object " + std::to_string(object.id) +
                        " has more than " + std::to_string(OBJECT_NAME_MAX) + " characters");
        }
        w.u16(object.id);
        w.u16(object.unk1);
        w.u16(object.unk2);
        w.u8(object.unk3);
        // The length byte holds the encoded size; the name is then zero-padded to 10 bytes, which
        // the reader requires after the name's end.
        w.u8(static_cast<uint8_t>(name.size()));
        name.resize(OBJECT_NAME_MAX, 0);
        w.bytes(name);
    }
    return w.take();
}

}  // namespace lanternox_files
