// Palette list, version 1 (little-endian):
// | offset | size  | field                                          |
// |--------|-------|------------------------------------------------|
// | 0      | 4     | magic "LXPL"                                   |
// | 4      | 2     | version (1)                                    |
// | 6      | 2     | palette count n (1..256)                       |
// | 8      | 2     | colours per palette c (1..256)                 |
// | 10     | 3 n c | palettes one after another, R, G, B a colour   |
// The palettes end the file.
#include "lanternox_files/misc_graphics/pal_handler.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// The four magic bytes that read_format_header expects and write_format_header writes at offset 0.
constexpr char PAL_MAGIC[4] = {'L', 'X', 'P', 'L'};
constexpr uint16_t PAL_VERSION = 1;
constexpr size_t MAX_PALETTES = 256;
constexpr size_t MAX_COLOURS = 256;

}  // namespace

namespace FileType {
const PalHandler PAL;
}

std::string Pal::to_string() const {
    return "Pal(" + std::to_string(palettes.size()) + " palettes)";
}

std::shared_ptr<Model> PalHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "PAL");
    read_format_header(r, PAL_MAGIC, PAL_VERSION);
    const uint16_t count = r.u16("palette count");
    // Offset 6 is where the count sits, so the error names the byte position of the field in the
    // file. Zero is refused as well as values above 256.
    if (count == 0 || count > MAX_PALETTES) r.fail("palette count", 6, "is not within 1..256");
    const uint16_t colours = r.u16("colours per palette");
    if (colours == 0 || colours > MAX_COLOURS) r.fail("colours per palette", 8, "is not within 1..256");
    // The total colour count is computed in size_t, at most 256 × 256 = 65536 colours of 3 bytes
    // each. It goes through checked_count before any palette is allocated.
    r.checked_count(size_t{count} * colours, 3, "palettes");
    auto pal = std::make_shared<Pal>();
    // Every palette gets exactly `colours` entries, so the equal-length rule of Pal holds for
    // anything read. Only r, g and b are filled in below.
    pal->palettes.assign(count, std::vector<lximage::Rgba>(colours));
    for (auto& palette : pal->palettes) {
        for (auto& colour : palette) {
            colour.r = r.u8("palettes");
            colour.g = r.u8("palettes");
            colour.b = r.u8("palettes");
        }
    }
    // Trailing bytes are an error, so a file that is read is exactly one header plus its palettes.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return pal;
}

std::vector<uint8_t> PalHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& pal = dynamic_cast<const Pal&>(model);
    if (pal.palettes.empty() || pal.palettes.size() > MAX_PALETTES) {
        throw Error("PAL cannot be written: it needs 1 to 256 palettes");
    }
    // front() is reached only after the empty check above. The first palette's length becomes the
    // one every palette must match.
    const size_t colours = pal.palettes.front().size();
    for (const auto& palette : pal.palettes) {
        // The range check on `colours` sits inside the loop, but the loop always runs at least
        // once because the list is non-empty.
        if (palette.size() != colours || colours == 0 || colours > MAX_COLOURS) {
            throw Error("PAL cannot be written: its palettes must all hold the same 1 to 256 colours");
        }
    }
    // The size is exact: 10 header bytes plus 3 a colour. For example, 2 palettes of 16 colours
    // give 10 + 96 = 106 bytes. Alpha is never written.
    lxbase::ByteWriter w(10 + pal.palettes.size() * colours * 3);
    write_format_header(w, PAL_MAGIC, PAL_VERSION);
    w.u16(static_cast<uint16_t>(pal.palettes.size()));
    w.u16(static_cast<uint16_t>(colours));
    for (const auto& palette : pal.palettes) {
        for (const auto& colour : palette) {
            w.u8(colour.r);
            w.u8(colour.g);
            w.u8(colour.b);
        }
    }
    return w.take();
}

}  // namespace lanternox_files
