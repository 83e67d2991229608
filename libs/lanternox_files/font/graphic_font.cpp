// Graphic font, version 1 (little-endian):
// | offset | size | field                                                   |
// |--------|------|---------------------------------------------------------|
// | 0      | 4    | magic "LXGF"                                            |
// | 4      | 2    | version (1)                                             |
// | 6      | 2    | entry count n                                           |
// | 8      | ...  | n entries, each:                                        |
// | +0     | 2    | width w (0 for an empty entry, else 1..256)             |
// | +2     | 2    | height h (0 for an empty entry, else 1..256)            |
// | +4     | w h  | pixels row by row, one palette index a pixel            |
// The entries end the file.
#include "lanternox_files/font/graphic_font.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/misc_graphics/pal.h"

namespace lanternox_files {

namespace FileType {
const GraphicFontHandler GRAPHIC_FONT;
}

namespace {

constexpr char GRAPHIC_FONT_MAGIC[4] = {'L', 'X', 'G', 'F'};
constexpr uint16_t GRAPHIC_FONT_VERSION = 1;

// A non-empty entry's side must be 1..GRAPHIC_FONT_MAX_SIDE. Callers allow 0 only when both sides
// are 0, for an empty entry.
bool graphic_font_side_ok(int side) {
    return side >= 1 && side <= GRAPHIC_FONT_MAX_SIDE;
}

}  // namespace

// Builds an indexed image of the entry on a 256-colour grey ramp where index v is grey v. The
// leading colours are replaced by the attached Pal's first palette, if there is one, and alpha is
// always 255.
std::optional<lximage::Image> GraphicFont::get_entry(size_t index) const {
    if (index >= entries.size()) {
        throw Error("The graphic font has no entry " + std::to_string(index) + ".");
    }
    const auto& entry = entries[index];
    if (!entry) return std::nullopt;
    std::vector<lximage::Rgba> colours(256);
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto v = static_cast<uint8_t>(i);
        colours[i] = {v, v, v, 255};
    }
    if (pal && !pal->palettes.empty()) {
        const auto& first = pal->palettes.front();
        // Only as many colours as both lists hold are replaced; a shorter palette leaves the rest
        // of the ramp in place.
        for (size_t i = 0; i < colours.size() && i < first.size(); ++i) colours[i] = {first[i].r, first[i].g, first[i].b, 255};
    }
    auto image = lximage::Image::new_indexed(entry->width, entry->height, std::move(colours));
    auto data = image.data();
    // Copies only as many pixels as both the image buffer and the stored list hold.
    for (size_t i = 0; i < data.size() && i < entry->pixels.size(); ++i) data[i] = entry->pixels[i];
    return image;
}

// Every image is checked and converted into a new list first. entries is replaced only at the end,
// so a throw leaves the font as it was.
void GraphicFont::set_entries(const std::vector<std::optional<lximage::Image>>& images) {
    if (images.size() > GRAPHIC_FONT_MAX_ENTRIES) {
        throw UserValueError("A graphic font holds at most " + std::to_string(GRAPHIC_FONT_MAX_ENTRIES) + " entries.");
    }
    std::vector<std::optional<Entry>> replaced;
    replaced.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        if (!images[i]) {
            // An absent image becomes an empty entry, which is written as 0 x 0.
            replaced.emplace_back();
            continue;
        }
        const lximage::Image& image = *images[i];
        if (!image.is_indexed()) {
            throw NotIndexedImageError("The image of entry " + std::to_string(i) + " is not an indexed image.");
        }
        if (!graphic_font_side_ok(image.width()) || !graphic_font_side_ok(image.height())) {
            throw UserValueError("The image of entry " + std::to_string(i) + " must be 1 to " +
                                 std::to_string(GRAPHIC_FONT_MAX_SIDE) + " pixels wide and high.");
        }
        const auto data = image.data();
        replaced.push_back(Entry{image.width(), image.height(), {data.begin(), data.end()}});
    }
    entries = std::move(replaced);
}

std::string GraphicFont::to_string() const {
    return "GraphicFont(" + std::to_string(entries.size()) + " entries)";
}

std::shared_ptr<Model> GraphicFontHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "GRAPHIC_FONT");
    read_format_header(r, GRAPHIC_FONT_MAGIC, GRAPHIC_FONT_VERSION);
    const uint16_t count = r.u16("entry count");
    auto font = std::make_shared<GraphicFont>();
    // Each entry takes at least 4 bytes, its two sides, and that size goes to checked_count with
    // the count before reserving.
    font->entries.reserve(r.checked_count(count, 4, "entry count"));
    for (size_t n = 0; n < count; ++n) {
        const size_t at = r.pos();
        const int width = r.u16("width");
        const int height = r.u16("height");
        // 0 x 0 marks an empty entry with no pixel bytes. One zero side with the other non-zero
        // fails the check below.
        if (width == 0 && height == 0) {
            font->entries.emplace_back();
            continue;
        }
        if (!graphic_font_side_ok(width) || !graphic_font_side_ok(height)) {
            r.fail("entry size", at, "is not within 1..256 (or 0 x 0 for an empty entry)");
        }
        // width·height index bytes follow; a 3 x 2 entry, for example, has 6.
        GraphicFont::Entry entry{width, height, r.vec(static_cast<size_t>(width) * static_cast<size_t>(height), "pixels")};
        font->entries.push_back(std::move(entry));
    }
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return font;
}

std::vector<uint8_t> GraphicFontHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& font = dynamic_cast<const GraphicFont&>(model);
    // The entry count is written as 16 bits.
    if (font.entries.size() > GRAPHIC_FONT_MAX_ENTRIES) {
        throw Error("The graphic font cannot be written: it holds more than 65535 entries.");
    }
    lxbase::ByteWriter w;
    write_format_header(w, GRAPHIC_FONT_MAGIC, GRAPHIC_FONT_VERSION);
    w.u16(static_cast<uint16_t>(font.entries.size()));
    for (const auto& entry : font.entries) {
        // An empty entry is written as two zero sides and nothing else.
        if (!entry) {
            w.u16(0);
            w.u16(0);
            continue;
        }
        // entries is public and can be set without set_entries, so each entry's sides and pixel
        // count are checked again before writing.
        if (!graphic_font_side_ok(entry->width) || !graphic_font_side_ok(entry->height) ||
            entry->pixels.size() != static_cast<size_t>(entry->width) * static_cast<size_t>(entry->height)) {
            throw Error("The graphic font cannot be written: an entry's size does not match its pixels.");
        }
        w.u16(static_cast<uint16_t>(entry->width));
        w.u16(static_cast<uint16_t>(entry->height));
        w.bytes(entry->pixels);
    }
    return w.take();
}

}  // namespace lanternox_files
