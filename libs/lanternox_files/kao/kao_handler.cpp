// Portrait file, version 1 (little-endian):
// | offset | size    | field                                                          |
// |--------|---------|----------------------------------------------------------------|
// | 0      | 4       | magic "LXKA"                                                   |
// | 4      | 2       | version (1)                                                    |
// | 6      | 4       | n_entries: portrait indices (at most 65536)                    |
// | 10     | 4       | p: filled slots that follow                                    |
// | 14     | 851 p   | portraits, in ascending order of (index, slot), each:          |
// |        | 4       |   portrait index (below n_entries)                             |
// |        | 1       |   slot (0..39)                                                 |
// |        | 48      |   16 colours, 3 bytes R, G, B each                             |
// |        | 800     |   40 x 40 pixels, 4 bits a pixel, low nibble first, row by row |
// The last portrait ends the file. Empty slots take no space.
#include "lanternox_files/kao/kao_handler.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char KAO_MAGIC[4] = {'L', 'X', 'K', 'A'};
constexpr uint16_t KAO_VERSION = 1;
// Two 4-bit pixels share a byte, so the 40 x 40 image of the format table, 1600 pixels, packs into
// 800 bytes.
constexpr size_t PIXEL_BYTES = KaoImage::PIXEL_COUNT / 2;
// Size of one stored portrait: the u32 index, the u8 slot, three bytes per palette colour and the
// packed pixels. It is used both to vet the portrait count and to presize the output.
constexpr size_t RECORD_SIZE = 4 + 1 + KAO_PAL_COLORS * 3 + PIXEL_BYTES;

}  // namespace

namespace FileType {
const KaoHandler KAO;
}

// Checks the header and the n_entries limit before building the empty Kao, then fills one slot per
// record. Each failed check is reported through r.fail with the offset of the offending field.
std::shared_ptr<Model> KaoHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "KAO");
    read_format_header(r, KAO_MAGIC, KAO_VERSION);
    const uint32_t n_entries = r.u32("n_entries");
    if (n_entries > KAO_MAX_ENTRIES) r.fail("n_entries", 6, "is above " + std::to_string(KAO_MAX_ENTRIES));
    auto kao = std::make_shared<Kao>(n_entries);
    const size_t count = r.checked_count(r.u32("portrait count"), RECORD_SIZE, "portrait count");
    // Each record's (index, slot) is folded into one key, index * 40 + slot, which must rise
    // strictly; starting at -1 lets key 0 through. Index 2 slot 5 gives 85, so a following index 2
    // slot 4 (84) or a repeated 85 fails.
    int64_t previous = -1;
    for (size_t i = 0; i < count; ++i) {
        // Offset of the record start, so errors can point at the index field here and at the slot
        // field at + 4.
        const size_t at = r.pos();
        const uint32_t index = r.u32("portrait index");
        const uint8_t slot = r.u8("slot");
        if (index >= n_entries) r.fail("portrait index", at, "is not below n_entries");
        if (slot >= KAO_SUBENTRIES) r.fail("slot", at + 4, "is above 39");
        // Widened to 64 bits so index * 40 cannot wrap for any u32 index.
        const int64_t key = int64_t{index} * KAO_SUBENTRIES + slot;
        if (key <= previous) r.fail("portrait index", at, "is out of order or repeated");
        previous = key;
        KaoImage image;
        for (auto& colour : image.palette) {
            colour.r = r.u8("palette");
            colour.g = r.u8("palette");
            colour.b = r.u8("palette");
        }
        const auto packed = r.bytes_span(PIXEL_BYTES, "pixels");
        // Low nibble first: byte 0x3A yields pixel 10, then pixel 3.
        for (size_t p = 0; p < PIXEL_BYTES; ++p) {
            image.pixels[p * 2] = packed[p] & 0x0f;
            image.pixels[p * 2 + 1] = packed[p] >> 4;
        }
        kao->set(index, slot, image);
    }
    // The last portrait must end the file, so any trailing byte is rejected.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return kao;
}

std::vector<uint8_t> KaoHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A model that is not a Kao makes this reference dynamic_cast throw std::bad_cast.
    const auto& kao = dynamic_cast<const Kao&>(model);
    if (kao.n_entries() > KAO_MAX_ENTRIES) throw Error("KAO cannot be written: it has more than 65536 entries");
    lxbase::ByteWriter w(14 + kao.filled_count() * RECORD_SIZE);
    write_format_header(w, KAO_MAGIC, KAO_VERSION);
    w.u32(static_cast<uint32_t>(kao.n_entries()));
    w.u32(static_cast<uint32_t>(kao.filled_count()));
    // Records go out in the order filled() yields them. The reader accepts only ascending (index,
    // slot), so that order must hold for the output to load again.
    for (const auto& [key, image] : kao.filled()) {
        w.u32(static_cast<uint32_t>(key.first));
        w.u8(static_cast<uint8_t>(key.second));
        for (const auto& colour : image.palette) {
            w.u8(colour.r);
            w.u8(colour.g);
            w.u8(colour.b);
        }
        for (size_t p = 0; p < PIXEL_BYTES; ++p) {
            // Packs pixel pairs low nibble first, the inverse of the unpacking in
            // deserialize_model.
            w.u8(static_cast<uint8_t>((image.pixels[p * 2] & 0x0f) | (image.pixels[p * 2 + 1] << 4)));
        }
    }
    return w.take();
}

}  // namespace lanternox_files
