// Character-table fonts, version 1 (little-endian).
//
// Plain files (FONT_DAT magic "LXFD", BANNER_FONT magic "LXFB"):
// | offset | size | field                              |
// |--------|------|------------------------------------|
// | 0      | 4    | magic                              |
// | 4      | 2    | version (1)                        |
// | 6      | 2    | entry count n                      |
// | 8      | ...  | n entries; they end the file       |
//
// FONT_SIR0: the content of a SIR0 wrapper; the data pointer points at the header
// | offset | size | field                              |
// |--------|------|------------------------------------|
// | 0      | ...  | n entries                          |
// | header | 4    | magic "LXFS"                       |
// | +4     | 2    | version (1)                        |
// | +6     | 2    | entry count n                      |
// | +8     | 4    | pointer to the first entry         |
//
// Entry:
// | size | field                                                                    |
// |------|--------------------------------------------------------------------------|
// | 1    | table id                                                                 |
// | 1    | character code                                                           |
// | 1    | width (0..cell side)                                                     |
// | 1    | presence bits: bit k set when the kind's k-th further property is given  |
// | 1 a  | one byte for each property given, in the kind's order                    |
// | ...  | glyph: cell side squared pixels row by row, packed low bits first        |
//
// Cells and further properties by kind: FONT_DAT 12 pixels of 1 bit, "bprow" (optional);
// FONT_SIR0 16 pixels of 2 bits, "cat", "padding" (optional); BANNER_FONT 16 pixels of 4 bits.
#include "lanternox_files/font/font_handlers.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/sir0/sir0.h"
#include "lanternox_files/sir0/sir0_handler.h"

namespace lanternox_files {

namespace FileType {
const FontDatHandler FONT_DAT;
const FontSir0Handler FONT_SIR0;
const BannerFontHandler BANNER_FONT;
}  // namespace FileType

namespace {

// Every header of the three character-table formats is read and written with this version.
constexpr uint16_t FONT_VERSION = 1;
constexpr char FONT_DAT_MAGIC[4] = {'L', 'X', 'F', 'D'};
constexpr char BANNER_FONT_MAGIC[4] = {'L', 'X', 'F', 'B'};
constexpr char FONT_SIR0_MAGIC[4] = {'L', 'X', 'F', 'S'};

// Packed size of one glyph in bytes, the cell side squared times bits per pixel over 8: 12·12·1/8
// = 18 for FONT_DAT, 16·16·2/8 = 64 for FONT_SIR0, 16·16·4/8 = 128 for BANNER_FONT.
size_t glyph_bytes(const FontKind& kind) {
    return static_cast<size_t>(kind.cell * kind.cell * kind.bits_per_pixel / 8);
}

// Reads `count` entries from the reader's current position into `font`. The font's kind says which
// further properties exist and how glyphs are packed, and each entry's start offset is kept so
// that errors point at that entry.
void read_font_entries(lxbase::ByteReader& r, CharTableFont& font, size_t count) {
    const FontKind& kind = font.font_kind();
    for (size_t n = 0; n < count; ++n) {
        const size_t at = r.pos();
        const uint8_t table = r.u8("table id");
        // A braced list is evaluated left to right, so the character code is read before the
        // width, as in the entry layout.
        std::map<std::string, int64_t> values{{"char", r.u8("character code")}, {"width", r.u8("width")}};
        const uint8_t presence = r.u8("presence bits");
        // Bits at or above the kind's property count are refused. For example, FONT_SIR0 has two
        // properties, so presence 0b100 fails at the entry's fourth byte (at + 3).
        if (presence >> kind.extras.size() != 0) r.fail("presence bits", at + 3, "name properties the font has not");
        for (size_t k = 0; k < kind.extras.size(); ++k) {
            // Only properties whose bit is set take a byte, in the kind's order; an absent
            // property leaves its key out of the map.
            if (presence & (1u << k)) values[kind.extras[k].key] = r.u8("property");
        }
        const auto packed = r.bytes_span(glyph_bytes(kind), "glyph");
        std::vector<uint8_t> glyph(static_cast<size_t>(kind.cell * kind.cell));
        // Pixels per byte and the mask for one pixel; 2-bit pixels give 4 per byte and mask 3.
        const int per_byte = 8 / kind.bits_per_pixel;
        const int mask = (1 << kind.bits_per_pixel) - 1;
        for (size_t i = 0; i < glyph.size(); ++i) {
            const uint8_t byte = packed[i / static_cast<size_t>(per_byte)];
            // Pixel i sits in byte i / per_byte at bit (i % per_byte)·bits. With 2-bit pixels,
            // pixel 5 is bits 2..3 of byte 1.
            glyph[i] = static_cast<uint8_t>(byte >> (static_cast<int>(i % static_cast<size_t>(per_byte)) * kind.bits_per_pixel) & mask);
        }
        // The model validates the entry; its refusal becomes a read failure at the entry's offset.
        try {
            font.add_entry(table, values, std::move(glyph));
        } catch (const UserValueError& error) {
            r.fail("entry", at, std::string("is invalid: ") + error.what());
        }
    }
}

// Inverse of read_font_entries: writes each entry in all_entries order with the same layout. The
// caller writes the count.
void write_font_entries(lxbase::ByteWriter& w, const CharTableFont& font) {
    const FontKind& kind = font.font_kind();
    for (const auto& entry : font.all_entries()) {
        const auto values = entry->get_properties();
        w.u8(entry->table());
        w.u8(static_cast<uint8_t>(values.at("char")));
        w.u8(static_cast<uint8_t>(values.at("width")));
        // A property's bit is set exactly when the entry has that key. The loop below writes the
        // bytes in the same kind order, so a reader pairs them again.
        uint8_t presence = 0;
        for (size_t k = 0; k < kind.extras.size(); ++k) {
            if (values.contains(kind.extras[k].key)) presence = static_cast<uint8_t>(presence | (1u << k));
        }
        w.u8(presence);
        for (const auto& extra : kind.extras) {
            if (const auto found = values.find(extra.key); found != values.end()) w.u8(static_cast<uint8_t>(found->second));
        }
        // Starts zero-filled, so OR-ing each pixel in at its shift builds the packed bytes,
        // mirroring the unpacking on read.
        std::vector<uint8_t> packed(glyph_bytes(kind));
        const size_t per_byte = static_cast<size_t>(8 / kind.bits_per_pixel);
        const auto& glyph = entry->glyph();
        for (size_t i = 0; i < glyph.size(); ++i) {
            packed[i / per_byte] = static_cast<uint8_t>(
                packed[i / per_byte] | glyph[i] << (static_cast<int>(i % per_byte) * kind.bits_per_pixel));
        }
        w.bytes(packed);
    }
}

// Shared reader for FONT_DAT and BANNER_FONT: header, 16-bit count, entries, then nothing. F is
// the model type created.
template <typename F>
std::shared_ptr<Model> read_plain_font(std::span<const uint8_t> data, const char (&magic)[4], const char* kind_name) {
    lxbase::ByteReader r(data, kind_name);
    read_format_header(r, magic, FONT_VERSION);
    const uint16_t count = r.u16("entry count");
    auto font = std::make_shared<F>();
    read_font_entries(r, *font, count);
    // The entries must end the file; any bytes after the last one are refused.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return font;
}

std::vector<uint8_t> write_plain_font(const CharTableFont& font, const char (&magic)[4]) {
    // The count is written as 16 bits, so a font with more than 65535 entries is refused before
    // anything is written.
    if (font.all_entries().size() > 0xFFFF) throw Error("The font cannot be written: it holds more than 65535 characters.");
    lxbase::ByteWriter w;
    write_format_header(w, magic, FONT_VERSION);
    w.u16(static_cast<uint16_t>(font.all_entries().size()));
    write_font_entries(w, font);
    return w.take();
}

}  // namespace

std::shared_ptr<Model> FontDatHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    return read_plain_font<FontDat>(data, FONT_DAT_MAGIC, "FONT_DAT");
}

std::vector<uint8_t> FontDatHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A reference dynamic_cast throws std::bad_cast when given a model of another type.
    return write_plain_font(dynamic_cast<const FontDat&>(model), FONT_DAT_MAGIC);
}

std::shared_ptr<Model> BannerFontHandler::deserialize_model(std::span<const uint8_t> data,
                                                            const HandlerOptions&) const {
    return read_plain_font<BannerFont>(data, BANNER_FONT_MAGIC, "BANNER_FONT");
}

std::vector<uint8_t> BannerFontHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    return write_plain_font(dynamic_cast<const BannerFont&>(model), BANNER_FONT_MAGIC);
}

std::shared_ptr<Model> FontSir0Handler::deserialize_model(std::span<const uint8_t> data,
                                                          const HandlerOptions& options) const {
    // The SIR0 wrapper is unpacked first. Its content holds the entries, followed by the font
    // header that data_pointer points at.
    const auto container = FileType::SIR0.deserialize(data, options);
    lxbase::ByteReader r(container->content, "FONT_SIR0");
    r.seek(container->data_pointer, "header");
    read_format_header(r, FONT_SIR0_MAGIC, FONT_VERSION);
    const uint16_t count = r.u16("entry count");
    const uint32_t first = r.u32("entry pointer");
    // The first entry must lie at or before the header; data_pointer + 8 is the offset the entry
    // pointer was read from.
    if (first > container->data_pointer) r.fail("entry pointer", container->data_pointer + 8, "points past the entries");
    // The entries end where the header starts.
    lxbase::ByteReader entries(std::span<const uint8_t>(container->content).first(container->data_pointer), "FONT_SIR0");
    // This reader sees only the bytes before the header, so entries that would run into the header
    // fail instead of reading it.
    entries.seek(first, "entries");
    auto font = std::make_shared<FontSir0>();
    read_font_entries(entries, *font, count);
    return font;
}

// The content is laid out as entries from offset 0, then padding to a 4-byte boundary, then the
// header, which data_pointer marks.
std::vector<uint8_t> FontSir0Handler::serialize_model(const Model& model, const HandlerOptions& options) const {
    const auto& font = dynamic_cast<const FontSir0&>(model);
    if (font.all_entries().size() > 0xFFFF) throw Error("The font cannot be written: it holds more than 65535 characters.");
    lxbase::ByteWriter w;
    write_font_entries(w, font);
    w.pad_to(4);
    Sir0 container;
    // The header starts right after the padded entries; on read, the entry reader stops at this
    // offset.
    container.data_pointer = static_cast<uint32_t>(w.size());
    write_format_header(w, FONT_SIR0_MAGIC, FONT_VERSION);
    w.u16(static_cast<uint16_t>(font.all_entries().size()));
    // The entry pointer's offset is recorded among the content pointer offsets passed to the SIR0
    // wrapper. Its value 0 is the offset of the first entry, because the entries start the
    // content.
    container.content_pointer_offsets.push_back(static_cast<uint32_t>(w.size()));
    w.u32(0);
    container.content = w.take();
    return FileType::SIR0.serialize(container, options);
}

}  // namespace lanternox_files
