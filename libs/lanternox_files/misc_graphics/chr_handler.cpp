// CHR image, version 1 (little-endian):
// | offset | size  | field                                           |
// |--------|-------|-------------------------------------------------|
// | 0      | 4     | magic "LXCH"                                    |
// | 4      | 2     | version (1)                                     |
// | 6      | 2     | width w in pixels (multiple of 8, 8..1024)      |
// | 8      | 2     | height h in pixels (multiple of 8, 8..1024)     |
// | 10     | w h   | pixels row by row, one palette index a pixel    |
// The pixels end the file. The colours live in the same-stem PAL file.
#include "lanternox_files/misc_graphics/chr_handler.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char CHR_MAGIC[4] = {'L', 'X', 'C', 'H'};
constexpr uint16_t CHR_VERSION = 1;

bool chr_side_ok(int side) {
    return side >= 8 && side <= CHR_MAX_SIDE && side % 8 == 0;
}

}  // namespace

namespace FileType {
const ChrHandler CHR;
}

std::shared_ptr<Model> ChrHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "CHR");
    read_format_header(r, CHR_MAGIC, CHR_VERSION);
    const int width = r.u16("width");
    if (!chr_side_ok(width)) r.fail("width", 6, "is not a multiple of 8 within 8..1024");
    const int height = r.u16("height");
    if (!chr_side_ok(height)) r.fail("height", 8, "is not a multiple of 8 within 8..1024");
    auto chr = std::make_shared<Chr>();
    chr->width = width;
    chr->height = height;
    chr->pixels = r.vec(static_cast<size_t>(width) * static_cast<size_t>(height), "pixels");
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return chr;
}

std::vector<uint8_t> ChrHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& chr = dynamic_cast<const Chr&>(model);
    if (!chr_side_ok(chr.width) || !chr_side_ok(chr.height) ||
        chr.pixels.size() != static_cast<size_t>(chr.width) * static_cast<size_t>(chr.height)) {
        throw Error("CHR cannot be written: its sides must be multiples of 8 within 8..1024 and match its pixels");
    }
    lxbase::ByteWriter w(10 + chr.pixels.size());
    write_format_header(w, CHR_MAGIC, CHR_VERSION);
    w.u16(static_cast<uint16_t>(chr.width));
    w.u16(static_cast<uint16_t>(chr.height));
    w.bytes(chr.pixels);
    return w.take();
}

}  // namespace lanternox_files
