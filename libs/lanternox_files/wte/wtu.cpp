// Rectangle table, version 1 (little-endian):
// | offset | size | field                                          |
// |--------|------|------------------------------------------------|
// | 0      | 4    | magic "LXWU"                                   |
// | 4      | 2    | version (1)                                    |
// | 6      | 4    | image mode                                     |
// | 10     | 2    | entry count n                                  |
// | 12     | 8 n  | entries: x, y, width, height, u16 each         |
// The entries end the file.
#include "lanternox_files/wte/wtu.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace FileType {
// The handler declared extern in the header, reading and writing the layout tabled above.
const WtuHandler WTU;
}

namespace {
constexpr char WTU_MAGIC[4] = {'L', 'X', 'W', 'U'};
constexpr uint16_t WTU_VERSION = 1;
}  // namespace

std::shared_ptr<Model> WtuHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "WTU");
    read_format_header(r, WTU_MAGIC, WTU_VERSION);
    auto wtu = std::make_shared<Wtu>();
    // Stored as read; Wte::get_mode gives the value a texture carries here, its image type or 0
    // without image data.
    wtu->image_mode = r.u32("image mode");
    // Called with the 8 bytes one entry takes; the count it returns sizes the entry list.
    const size_t count = r.checked_count(r.u16("entry count"), 8, "entry count");
    wtu->entries.resize(count);
    for (auto& entry : wtu->entries) {
        entry.x = r.u16("x");
        entry.y = r.u16("y");
        entry.width = r.u16("width");
        entry.height = r.u16("height");
    }
    // The entries end the file, so trailing bytes are an error.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return wtu;
}

std::vector<uint8_t> WtuHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& wtu = dynamic_cast<const Wtu&>(model);
    // The count field is a u16, so more entries could not be recorded.
    if (wtu.entries.size() > 0xFFFF) throw Error("WTU cannot be written: it holds more than 65535 entries");
    // Reserves 12 header bytes plus 8 per entry, the table's layout: 3 entries give 36 bytes.
    lxbase::ByteWriter w(12 + wtu.entries.size() * 8);
    write_format_header(w, WTU_MAGIC, WTU_VERSION);
    w.u32(wtu.image_mode);
    w.u16(static_cast<uint16_t>(wtu.entries.size()));
    for (const auto& entry : wtu.entries) {
        w.u16(entry.x);
        w.u16(entry.y);
        w.u16(entry.width);
        w.u16(entry.height);
    }
    return w.take();
}

}  // namespace lanternox_files
