#include "lanternox_files/str/str_handler.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/str/string_codec.h"
#include "lanternox_files/str/string_codec_error.h"

namespace lanternox_files {

namespace FileType {
const StrHandler STR;
}

namespace {

// String file layout, little-endian (docs/formats.md, "STR"):
//
// | offset      | size    | field                                                            |
// |-------------|---------|------------------------------------------------------------------|
// | 0           | 4       | magic "LXST"                                                     |
// | 4           | 2       | format version, 1                                                |
// | 6           | 2       | flags, 0                                                         |
// | 8           | 4       | N, the number of strings                                         |
// | 12          | 4 * N   | start of each string, from the start of the file                 |
// | 12 + 4 * N  | rest    | the strings back to back, each encoded and ended by one 0x00     |
//
// String i runs from its start up to the start of string i + 1 (the last one up to the end of
// the file) and its only 0x00 is its last byte. The layout is canonical, so a file that reads
// writes back byte for byte. The encoding is not stored: it comes with the options.

constexpr char STR_MAGIC[4] = {'L', 'X', 'S', 'T'};
constexpr uint16_t STR_VERSION = 1;
constexpr size_t STR_HEADER_SIZE = 12;

const StringCodec& codec_of(const HandlerOptions& options) {
    if (!options.string_encoding) {
        throw Error(
            "STR: the string_encoding option is missing; string files must be opened and saved with the "
            "static data's string encoding.");
    }
    return StringCodec::for_name(*options.string_encoding);
}

}  // namespace

std::shared_ptr<Model> StrHandler::deserialize_model(std::span<const uint8_t> data,
                                                     const HandlerOptions& options) const {
    const StringCodec& codec = codec_of(options);
    lxbase::ByteReader r(data, "STR");
    auto magic = r.bytes_span(4, "magic");
    if (!std::equal(magic.begin(), magic.end(), STR_MAGIC)) r.fail("magic", 0, "is not \"LXST\"");
    if (r.u16("version") != STR_VERSION) r.fail("version", 4, "is not 1");
    if (r.u16("flags") != 0) r.fail("flags", 6, "are not 0");
    size_t count = r.checked_count(r.u32("string count"), 4, "string count");
    std::vector<uint32_t> starts(count);
    for (uint32_t& start : starts) start = r.u32("string start");

    // Strings lie back to back from the end of the table, each ending where the next begins, so
    // reading them is one pass over the file whatever the table says.
    if (count == 0 && r.remaining() != 0) r.fail("data", r.pos(), "follows an empty string table");
    if (count > 0 && starts[0] != r.pos()) r.fail("string start", STR_HEADER_SIZE, "does not follow the table");
    auto model = std::make_shared<Str>();
    model->strings.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        size_t end = i + 1 < count ? starts[i + 1] : data.size();
        if (end <= starts[i] || end > data.size()) r.fail("string", starts[i], "has no room for its end marker");
        auto bytes = r.span_at(starts[i], end - starts[i], "string");
        size_t nul = 0;
        while (nul < bytes.size() && bytes[nul] != 0) ++nul;
        if (nul == bytes.size()) r.fail("string", end, "has no 0x00 at its end");
        if (nul != bytes.size() - 1) r.fail("string", starts[i] + nul, "has a 0x00 before its end");
        try {
            model->strings.push_back(codec.decode(bytes.first(nul)));
        } catch (const StringCodecError& e) {
            r.fail("string", starts[i] + e.position,
                   std::string("is not valid ") + codec.name() + " (" + e.what() + ")");
        }
    }
    return model;
}

std::optional<std::string> unstorable_reason(std::string_view text, const StringCodec& codec) {
    if (text.find('\0') != std::string_view::npos) return _("it contains a NUL character");
    try {
        codec.encode(text);
    } catch (const StringCodecError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

void require_storable(std::string_view text, const StringCodec& codec) {
    if (auto problem = unstorable_reason(text, codec)) {
        throw UserValueError(
            f("This text cannot be stored in the string file: {reason}.", fmt::arg("reason", *problem)));
    }
}

void require_storable(std::string_view text, std::string_view encoding) {
    require_storable(text, StringCodec::for_name(encoding));
}

std::vector<uint8_t> StrHandler::serialize_model(const Model& model, const HandlerOptions& options) const {
    const auto* str = dynamic_cast<const Str*>(&model);
    if (!str) throw Error("STR: cannot save a model of another kind");
    const StringCodec& codec = codec_of(options);

    std::vector<std::vector<uint8_t>> encoded;
    encoded.reserve(str->strings.size());
    for (size_t i = 0; i < str->strings.size(); ++i) {
        const std::string& text = str->strings[i];
        if (auto problem = unstorable_reason(text, codec)) {
            throw UserValueError(
                f("String {index} cannot be saved: {reason}.", fmt::arg("index", i), fmt::arg("reason", *problem)));
        }
        encoded.push_back(codec.encode(text));
    }

    size_t total = STR_HEADER_SIZE + 4 * encoded.size();
    for (const auto& bytes : encoded) total += bytes.size() + 1;
    if (total > std::numeric_limits<uint32_t>::max())
        throw UserValueError(_("The strings are too long for a string file."));

    lxbase::ByteWriter w(total);
    write_format_header(w, STR_MAGIC, STR_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(encoded.size()));
    size_t start = STR_HEADER_SIZE + 4 * encoded.size();
    for (const auto& bytes : encoded) {
        w.u32(static_cast<uint32_t>(start));
        start += bytes.size() + 1;
    }
    for (const auto& bytes : encoded) {
        w.bytes(bytes);
        w.u8(0);
    }
    return w.take();
}

}  // namespace lanternox_files
