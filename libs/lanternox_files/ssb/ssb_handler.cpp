/*
 * Loads and saves compiled scripts in the LXSB layout described below, field by field, in the
 * order the table lists them. Both directions need the static data: its opcode table, looked up by
 * id, decides which opcodes a routine may use and how many parameters each must have. Reading
 * checks every field as it is reached and reports the field name and its byte offset. Saving
 * checks the model with the same rules and throws instead of producing a file that would not load.
 * create makes a new script with one generic routine that holds at most an End operation.
 */
#include "lanternox_files/ssb/ssb_handler.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/string_codec.h"
#include "lanternox_files/str/string_codec_error.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
const SsbHandler SSB;
}

namespace {

// Compiled script layout, little-endian (docs/formats.md, "Compiled script"):
//
// | offset | size  | field                                                                 |
// |--------|-------|-----------------------------------------------------------------------|
// | 0      | 4     | magic "LXSB"                                                          |
// | 4      | 2     | format version, 1                                                     |
// | 6      | 2     | flags, 0                                                              |
// | 8      | 2     | R, the number of routines                                             |
// | 10     | 2     | C, the number of constants                                            |
// | 12     | 2     | L, the number of languages                                            |
// | 14     | 2     | S, the number of texts in every language                              |
// | 16     | 2     | P, the number of position marks                                       |
// | 18     | 2     | reserved, 0                                                           |
// | 20     | ...   | R routines, each:                                                     |
// |        | 1     |   type (1 generic, 3 actor, 4 object, 5 performer, 9 coroutine)       |
// |        | 1     |   reserved, 0                                                         |
// |        | 2     |   linked_to: entity or common routine id                              |
// |        | 4     |   N, the number of operations                                         |
// |        | ...   |   N operations, each:                                                 |
// |        | 2     |     opcode id (the static script data names it)                       |
// |        | 1     |     K, the number of parameters                                       |
// |        | 1     |     reserved, 0                                                       |
// |        | 5 * K |     parameters: kind (u8: 0 integer, 1 constant, 2 text, 3 position   |
// |        |       |     mark) and value (i32; for the last three an index, see below)     |
// | ...    | ...   | C constants, each a text                                              |
// | ...    | ...   | L languages, each a text (its name) and then S texts                  |
// | ...    | ...   | P position marks, each a text (the name), x offset (u8), y offset     |
// |        |       | (u8), x (u16), y (u16); offsets count quarter tiles, 0 to 3           |
//
// A text is its length in bytes (u16) and then that many bytes of UTF-8, without NUL. The file
// ends right after the last position mark. Index parameters must point into their list; an
// opcode with a fixed parameter count must get exactly that many. Languages are sorted by name
// (byte order), without repeats, so the layout is canonical.

constexpr char SSB_MAGIC[4] = {'L', 'X', 'S', 'B'};
constexpr uint16_t SSB_VERSION = 1;
// Four bytes of magic and eight u16 fields.
constexpr size_t SSB_HEADER_SIZE = 20;
// Type, reserved byte, linked_to and the u32 operation count.
constexpr size_t ROUTINE_HEADER_SIZE = 8;
constexpr size_t OPERATION_HEADER_SIZE = 4;
// A u8 kind followed by an i32 value.
constexpr size_t PARAM_SIZE = 5;
constexpr size_t TEXT_MIN_SIZE = 2;
// A mark with an empty name: its 2-byte length, two u8 offsets and two u16 coordinates.
constexpr size_t MARK_MIN_SIZE = TEXT_MIN_SIZE + 6;
// Four quarter tiles make a whole tile, so an offset of 3 is the largest.
constexpr uint8_t MAX_OFFSET = 3;

const Pmd2Data& static_data_of(const HandlerOptions& options) {
    if (!options.static_data) {
        throw Error(
            "SSB: the static_data option is missing; compiled scripts must be opened and saved with the "
            "static data, whose opcode table names their instructions.");
    }
    return *options.static_data;
}

// If the table lists an id twice, the later entry wins. The pointers point into the static data
// held by the options and are used only during the call.
std::map<uint16_t, const Pmd2ScriptOpCode*> op_codes_by_id(const Pmd2Data& data) {
    std::map<uint16_t, const Pmd2ScriptOpCode*> out;
    for (const auto& op : data.script_data.op_codes) out.insert_or_assign(op.id, &op);
    return out;
}

bool is_valid_kind(uint8_t kind) {
    return kind <= static_cast<uint8_t>(SsbOpParamKind::POSITION_MARK);
}

// Bound of the index a parameter of `kind` may hold; integers have none.
std::optional<size_t> index_bound(SsbOpParamKind kind, size_t constants, size_t texts, size_t marks) {
    switch (kind) {
        case SsbOpParamKind::INTEGER:
            return std::nullopt;
        case SsbOpParamKind::CONSTANT:
            return constants;
        case SsbOpParamKind::STRING:
            return texts;
        case SsbOpParamKind::POSITION_MARK:
            return marks;
    }
    return std::nullopt;
}

// `at` is where the length field starts, so a bad UTF-8 byte is reported at at + 2 + its position
// in the text. For example, a text at 100 with a bad byte at position 3 is reported at 105.
std::string read_text(lxbase::ByteReader& r, const char* field) {
    size_t at = r.pos();
    uint16_t length = r.u16(field);
    auto bytes = r.bytes_span(length, field);
    if (std::find(bytes.begin(), bytes.end(), uint8_t{0}) != bytes.end()) r.fail(field, at, "holds a 0x00 byte");
    try {
        return StringCodec::for_name("utf-8").decode(bytes);
    } catch (const StringCodecError& e) {
        r.fail(field, at + 2 + e.position, "is not valid UTF-8");
    }
}

// Checks length, NUL and UTF-8, the same three things read_text rejects, so every text written
// reads back. The encode result is discarded: it serves only as the check, and the string's own
// bytes are written.
void write_text(lxbase::ByteWriter& w, const std::string& text, const char* what) {
    if (text.size() > std::numeric_limits<uint16_t>::max())
        throw UserValueError(
            f("The script cannot be saved: a {what} is longer than 65535 bytes.", fmt::arg("what", std::string(what))));
    if (text.find('\0') != std::string::npos)
        throw UserValueError(
            f("The script cannot be saved: a {what} contains a NUL character.", fmt::arg("what", std::string(what))));
    try {
        StringCodec::for_name("utf-8").encode(text);
    } catch (const StringCodecError&) {
        throw UserValueError(
            f("The script cannot be saved: a {what} is not valid UTF-8.", fmt::arg("what", std::string(what))));
    }
    w.u16(static_cast<uint16_t>(text.size()));
    w.bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Every count in the header is a u16.
uint16_t checked_count16(size_t count, const char* what) {
    if (count > std::numeric_limits<uint16_t>::max())
        throw UserValueError(
            f("The script cannot be saved: it has more than 65535 {what}.", fmt::arg("what", std::string(what))));
    return static_cast<uint16_t>(count);
}

}  // namespace

std::shared_ptr<Model> SsbHandler::deserialize_model(std::span<const uint8_t> data,
                                                     const HandlerOptions& options) const {
    // The id table is built once per load.
    const auto op_codes = op_codes_by_id(static_data_of(options));
    // Each opcode the file uses is looked up in the shared opcode copies once.
    std::unordered_map<uint16_t, SsbOpCodeRef> refs;
    lxbase::ByteReader r(data, "SSB");
    auto magic = r.bytes_span(4, "magic");
    if (!std::equal(magic.begin(), magic.end(), SSB_MAGIC)) r.fail("magic", 0, "is not \"LXSB\"");
    if (r.u16("version") != SSB_VERSION) r.fail("version", 4, "is not 1");
    if (r.u16("flags") != 0) r.fail("flags", 6, "are not 0");
    // The count comes with the smallest size of one routine, 8 bytes, before it sizes the reserve
    // below.
    size_t routine_count = r.checked_count(r.u16("routine count"), ROUTINE_HEADER_SIZE, "routine count");
    // The other counts are checked at their own sections, where each entry's smallest size is
    // known; the languages' size depends on the text count.
    size_t constant_count = r.u16("constant count");
    size_t language_count = r.u16("language count");
    size_t text_count = r.u16("text count");
    size_t mark_count = r.u16("position mark count");
    if (r.u16("reserved") != 0) r.fail("reserved", 18, "is not 0");

    auto model = std::make_shared<Ssb>();
    model->routines.reserve(routine_count);
    for (size_t i = 0; i < routine_count; ++i) {
        size_t at = r.pos();
        auto type = ssb_routine_type_of(r.u8("routine type"));
        if (!type) r.fail("routine type", at, "is unknown");
        if (r.u8("routine reserved") != 0) r.fail("routine reserved", at + 1, "is not 0");
        // linked_to is kept as read for every type, including generic routines.
        SsbRoutine routine{*type, r.u16("routine linked_to"), {}};
        size_t op_count = r.checked_count(r.u32("operation count"), OPERATION_HEADER_SIZE, "operation count");
        routine.operations.reserve(op_count);
        for (size_t j = 0; j < op_count; ++j) {
            size_t op_at = r.pos();
            uint16_t id = r.u16("opcode");
            auto known = op_codes.find(id);
            if (known == op_codes.end())
                r.fail("opcode", op_at, "is not in the static data (" + std::to_string(id) + ")");
            size_t param_count = r.u8("parameter count");
            if (r.u8("operation reserved") != 0) r.fail("operation reserved", op_at + 3, "is not 0");
            const Pmd2ScriptOpCode& op_code = *known->second;
            // A params of -1 marks a variable count, and any K is accepted. An opcode with params
            // 2 read with K = 3 fails at the K byte, op_at + 2.
            if (op_code.params >= 0 && param_count != static_cast<size_t>(op_code.params))
                r.fail("parameter count", op_at + 2, "does not match " + op_code.name);
            // Checked before the reserve on the next lines uses the count.
            r.checked_count(param_count, PARAM_SIZE, "parameters");
            auto ref = refs.find(id);
            if (ref == refs.end()) ref = refs.emplace(id, SsbOpCodeRef(op_code)).first;
            SsbOperation op{ref->second, {}};
            op.params.reserve(param_count);
            for (size_t k = 0; k < param_count; ++k) {
                size_t param_at = r.pos();
                uint8_t kind = r.u8("parameter kind");
                if (!is_valid_kind(kind)) r.fail("parameter kind", param_at, "is unknown");
                SsbOpParam param{static_cast<SsbOpParamKind>(kind), r.i32("parameter value")};
                // The lists come after the routines, so indices are checked against the header
                // counts. Integers have no bound; an index must be at least 0 and below its count.
                if (auto bound = index_bound(param.kind, constant_count, text_count, mark_count)) {
                    // param_at + 1 skips the kind byte and points at the value.
                    if (param.value < 0 || static_cast<size_t>(param.value) >= *bound)
                        r.fail("parameter value", param_at + 1, "is an index out of range");
                }
                op.params.push_back(param);
            }
            routine.operations.push_back(std::move(op));
        }
        model->routines.push_back(std::move(routine));
    }

    r.checked_count(constant_count, TEXT_MIN_SIZE, "constant count");
    model->constants.reserve(constant_count);
    for (size_t i = 0; i < constant_count; ++i) model->constants.push_back(read_text(r, "constant"));

    // Each language takes at least its 2-byte name length plus 2 bytes per text. With S = 10 that
    // is 22 bytes per language.
    r.checked_count(language_count, TEXT_MIN_SIZE * (1 + text_count), "language count");
    for (size_t i = 0; i < language_count; ++i) {
        size_t at = r.pos();
        std::string language = read_text(r, "language name");
        // Saving also refuses a language without a name, so the two sides agree.
        if (language.empty()) r.fail("language name", at, "is empty");
        // Languages are kept sorted by name, so a file in any other order would not write back
        // as it was read.
        if (!model->strings.empty() && language <= model->strings.rbegin()->first)
            r.fail("language name", at, "is repeated or out of name order");
        std::vector<std::string> texts;
        texts.reserve(text_count);
        for (size_t j = 0; j < text_count; ++j) texts.push_back(read_text(r, "text"));
        model->strings.emplace(std::move(language), std::move(texts));
    }
    // Without languages no text can be referred to, whatever S says.
    if (language_count == 0 && text_count != 0) r.fail("text count", 14, "is not 0 without languages");

    r.checked_count(mark_count, MARK_MIN_SIZE, "position mark count");
    model->position_marks.reserve(mark_count);
    for (size_t i = 0; i < mark_count; ++i) {
        SsbPositionMark mark;
        mark.name = read_text(r, "position mark name");
        // Taken after the name, so an offset error points at the offset bytes.
        size_t at = r.pos();
        mark.x_offset = r.u8("position mark x offset");
        mark.y_offset = r.u8("position mark y offset");
        if (mark.x_offset > MAX_OFFSET || mark.y_offset > MAX_OFFSET) r.fail("position mark offset", at, "is over 3");
        mark.x_relative = r.u16("position mark x");
        mark.y_relative = r.u16("position mark y");
        model->position_marks.push_back(std::move(mark));
    }
    // Trailing bytes are rejected, so a valid file has exactly one length.
    if (r.remaining() != 0) r.fail("data", r.pos(), "follows the last position mark");
    return model;
}

// Validation runs while writing. When a check throws, the partly written buffer is dropped and
// nothing is returned.
std::vector<uint8_t> SsbHandler::serialize_model(const Model& model, const HandlerOptions& options) const {
    const auto* ssb = dynamic_cast<const Ssb*>(&model);
    if (!ssb) throw Error("SSB: cannot save a model of another kind");
    const auto op_codes = op_codes_by_id(static_data_of(options));

    // The first language's text count, in name order, is the reference. Every other language must
    // hold exactly as many, because the header stores one S for all of them.
    size_t text_count = ssb->string_count();
    for (const auto& [language, texts] : ssb->strings) {
        if (language.empty()) throw Error("SSB: a language of the script has no name");
        if (texts.size() != text_count)
            throw Error("SSB: the language " + language + " holds " + std::to_string(texts.size()) +
                        " texts, the others " + std::to_string(text_count));
    }

    lxbase::ByteWriter w;
    // The shared helper writes the magic and version; the flags follow here.
    write_format_header(w, SSB_MAGIC, SSB_VERSION);
    w.u16(0);
    w.u16(checked_count16(ssb->routines.size(), "routines"));
    w.u16(checked_count16(ssb->constants.size(), "constants"));
    // `strings` is a map keyed by name, so languages are written sorted and unique, which is what
    // loading requires.
    w.u16(checked_count16(ssb->strings.size(), "languages"));
    w.u16(checked_count16(text_count, "texts"));
    w.u16(checked_count16(ssb->position_marks.size(), "position marks"));
    w.u16(0);

    for (size_t i = 0; i < ssb->routines.size(); ++i) {
        const SsbRoutine& routine = ssb->routines[i];
        // The type field can hold any byte, so values other than 1, 3, 4, 5 and 9 are rejected
        // before being written.
        if (!ssb_routine_type_of(static_cast<uint8_t>(routine.type)))
            throw Error("SSB: routine " + std::to_string(i) + " has an unknown type");
        w.u8(static_cast<uint8_t>(routine.type));
        w.u8(0);
        w.u16(routine.linked_to);
        if (routine.operations.size() > std::numeric_limits<uint32_t>::max())
            throw UserValueError(_("The script cannot be saved: a routine has too many operations."));
        w.u32(static_cast<uint32_t>(routine.operations.size()));
        for (const SsbOperation& op : routine.operations) {
            // Each operation is checked against the opcode with its id in the current static data,
            // not against the copy its handle holds. The handle's name appears only in the error
            // message.
            auto known = op_codes.find(op.op_code->id);
            if (known == op_codes.end())
                throw Error("SSB: routine " + std::to_string(i) + " uses opcode " + std::to_string(op.op_code->id) +
                            " (" + op.op_code->name + "), which the static data does not know");
            const Pmd2ScriptOpCode& op_code = *known->second;
            // The same rule as loading: a fixed parameter count must match exactly, and -1 allows
            // any count.
            if (op_code.params >= 0 && op.params.size() != static_cast<size_t>(op_code.params))
                throw Error("SSB: " + op_code.name + " in routine " + std::to_string(i) + " needs " +
                            std::to_string(op_code.params) + " parameters, not " + std::to_string(op.params.size()));
            // K is stored in one byte.
            if (op.params.size() > std::numeric_limits<uint8_t>::max())
                throw UserValueError(_("The script cannot be saved: an operation has more than 255 parameters."));
            w.u16(op_code.id);
            w.u8(static_cast<uint8_t>(op.params.size()));
            w.u8(0);
            for (const SsbOpParam& param : op.params) {
                if (!is_valid_kind(static_cast<uint8_t>(param.kind)))
                    throw Error("SSB: a parameter of " + op_code.name + " has an unknown kind");
                // The bounds are the model's own list sizes, the same counts already written into
                // the header, so loading accepts every index written here.
                auto bound = index_bound(param.kind, ssb->constants.size(), text_count, ssb->position_marks.size());
                if (bound && (param.value < 0 || static_cast<size_t>(param.value) >= *bound))
                    throw Error("SSB: a parameter of " + op_code.name + " in routine " + std::to_string(i) +
                                " refers to entry " + std::to_string(param.value) + " of a list of " +
                                std::to_string(*bound));
                w.u8(static_cast<uint8_t>(param.kind));
                w.i32(param.value);
            }
        }
    }
    // Constants, then languages with their texts, then marks: the order in which loading reads
    // them.
    for (const std::string& constant : ssb->constants) write_text(w, constant, "constant");
    for (const auto& [language, texts] : ssb->strings) {
        write_text(w, language, "language name");
        for (const std::string& text : texts) write_text(w, text, "text");
    }
    for (const SsbPositionMark& mark : ssb->position_marks) {
        // The same limit that loading enforces, checked before any byte of the mark is written.
        if (mark.x_offset > MAX_OFFSET || mark.y_offset > MAX_OFFSET)
            throw Error("SSB: the offsets of position mark " + mark.name + " are over 3 quarter tiles");
        write_text(w, mark.name, "position mark name");
        w.u8(mark.x_offset);
        w.u8(mark.y_offset);
        w.u16(mark.x_relative);
        w.u16(mark.y_relative);
    }
    return w.take();
}

// The new script has one generic routine. It gets an "End" operation with no parameters only when
// the static data has an End opcode taking 0 or a variable number of parameters; otherwise the
// routine stays empty. Converting the opcode to a handle interns it in the shared pool.
std::shared_ptr<Ssb> SsbHandler::create(const std::shared_ptr<const Pmd2Data>& static_data) {
    if (!static_data) throw Error("SSB: a new script needs the static data");
    auto ssb = std::make_shared<Ssb>();
    SsbRoutine routine;
    auto op_codes = static_data->script_data.op_codes_by_name();
    if (auto end = op_codes.find("End"); end != op_codes.end() && end->second.params <= 0)
        routine.operations.push_back(SsbOperation{end->second, {}});
    ssb->routines.push_back(std::move(routine));
    return ssb;
}

}  // namespace lanternox_files
