// Weather colour maps (colvec), version 1 (little-endian):
// | offset | size    | field                                                  |
// |--------|---------|--------------------------------------------------------|
// | 0      | 4       | magic "LXCV"                                           |
// | 4      | 2       | version (1)                                            |
// | 6      | 2       | colour map count m                                     |
// | 8      | 768 m   | colour maps: 256 entries each, 3 bytes R, G, B         |
// The last colour map ends the file.
#include "lanternox_files/dungeon_bin/colvec.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// Passed to read_format_header and write_format_header; only this magic and version 1 are read
// back.
constexpr char COLVEC_MAGIC[4] = {'L', 'X', 'C', 'V'};
constexpr uint16_t COLVEC_VERSION = 1;

}  // namespace

// colormaps.at throws std::out_of_range for a map index past the end.
lximage::Image Colvec::to_image(size_t i) const {
    const auto& map = colormaps.at(i);
    // colormaps is public and can hold maps of any length, so the length is checked before
    // indexing 768 bytes.
    if (map.size() != COLVEC_ENTRIES * 3) throw Error("Colour map " + std::to_string(i) + " is not 256 entries");
    auto image = lximage::Image::new_rgba(COLVEC_IMAGE_DIM, COLVEC_IMAGE_DIM);
    // Entry n goes to pixel (n mod 16, n div 16), so entry 37 lands at (5, 2); alpha is always
    // 255.
    for (size_t n = 0; n < COLVEC_ENTRIES; ++n) {
        image.set_rgba(static_cast<int>(n % COLVEC_IMAGE_DIM), static_cast<int>(n / COLVEC_IMAGE_DIM),
                       {map[n * 3], map[n * 3 + 1], map[n * 3 + 2], 255});
    }
    return image;
}

// Every check comes before the map is built, and colormaps[i] is replaced only at the end, so a
// throw changes nothing.
void Colvec::from_image(size_t i, const lximage::Image& image) {
    if (i >= colormaps.size()) throw Error("Colour map " + std::to_string(i) + " does not exist");
    if (image.width() != COLVEC_IMAGE_DIM || image.height() != COLVEC_IMAGE_DIM) {
        throw UserValueError("A colour map image must be 16 x 16 pixels; this one is " +
                             std::to_string(image.width()) + " x " + std::to_string(image.height()) + ".");
    }
    if (image.is_indexed()) {
        throw UserValueError("A colour map image must be in RGB colour, not indexed (palette) colour.");
    }
    std::vector<uint8_t> map(COLVEC_ENTRIES * 3);
    for (size_t n = 0; n < COLVEC_ENTRIES; ++n) {
        // The pixel's alpha is read but dropped; only red, green and blue are stored.
        const auto c = image.get_rgba(static_cast<int>(n % COLVEC_IMAGE_DIM), static_cast<int>(n / COLVEC_IMAGE_DIM));
        map[n * 3] = c.r;
        map[n * 3 + 1] = c.g;
        map[n * 3 + 2] = c.b;
    }
    colormaps[i] = std::move(map);
}

// Component k of the palette has channel k mod 3, so palette {10, 20, 30} gives map[30], map[61]
// and map[92]: the red of entry 10, the green of entry 20, the blue of entry 30.
std::vector<uint8_t> Colvec::apply_colormap(size_t i, const std::vector<uint8_t>& palette) const {
    const auto& map = colormaps.at(i);
    if (map.size() != COLVEC_ENTRIES * 3) throw Error("Colour map " + std::to_string(i) + " is not 256 entries");
    std::vector<uint8_t> out(palette.size());
    // A palette whose length is not a multiple of 3 still maps its trailing components by k mod 3;
    // an empty palette gives an empty result.
    for (size_t k = 0; k < palette.size(); ++k) out[k] = map[size_t{palette[k]} * 3 + k % 3];
    return out;
}

// Reads the header and then exactly the counted 768-byte maps, refusing anything after them.
std::shared_ptr<Colvec> Colvec::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "COLVEC");
    read_format_header(r, COLVEC_MAGIC, COLVEC_VERSION);
    // The u16 count is passed with 768 bytes per colour map.
    const size_t count = r.checked_count(r.u16("colour map count"), COLVEC_ENTRIES * 3, "colour map count");
    auto colvec = std::make_shared<Colvec>();
    for (size_t m = 0; m < count; ++m) {
        auto rgb = r.bytes_span(COLVEC_ENTRIES * 3, "colour maps");
        // Each map is a copy of its span, so the result does not refer to `data`.
        colvec->colormaps.emplace_back(rgb.begin(), rgb.end());
    }
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return colvec;
}

// The count is stored as a u16, hence the 65535 limit; a bad map found partway through throws
// before any bytes are returned.
std::vector<uint8_t> Colvec::write() const {
    if (colormaps.size() > 0xffff) throw Error("COLVEC cannot be written: more than 65535 colour maps");
    lxbase::ByteWriter w;
    write_format_header(w, COLVEC_MAGIC, COLVEC_VERSION);
    w.u16(static_cast<uint16_t>(colormaps.size()));
    for (const auto& map : colormaps) {
        if (map.size() != COLVEC_ENTRIES * 3) throw Error("COLVEC cannot be written: a colour map is not 256 entries");
        w.bytes(map);
    }
    return w.take();
}

}  // namespace lanternox_files
