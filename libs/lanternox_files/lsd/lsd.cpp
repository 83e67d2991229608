// Acting-scene list, version 1 (little-endian):
// | offset | size | field                                                       |
// |--------|------|-------------------------------------------------------------|
// | 0      | 4    | magic "LXLS"                                                |
// | 4      | 2    | version (1)                                                 |
// | 6      | 2    | n, the number of entries                                    |
// | 8      | n*8  | scene names, NUL-padded; the rule is valid_lsd_name's       |
#include "lanternox_files/lsd/lsd.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// The four bytes read_format_header expects and write_format_header writes before the version.
constexpr char LSD_MAGIC[4] = {'L', 'X', 'L', 'S'};
constexpr uint16_t LSD_VERSION = 1;

}  // namespace

bool lsd_name_char_allowed(char c) {
    // A byte of 0x80 or more fails either test, whether char is signed (negative, so not above
    // 0x20) or unsigned (not below 0x7F).
    return c > 0x20 && c < 0x7F && c != '/' && c != '.' && c != '\\';
}

bool valid_lsd_name(std::string_view name) {
    // Empty names and names longer than 8 bytes are refused before any character is looked at.
    if (name.empty() || name.size() > LSD_NAME_MAX) return false;
    return std::all_of(name.begin(), name.end(), lsd_name_char_allowed);
}

namespace FileType {
const LsdHandler LSD;
}

std::shared_ptr<Model> LsdHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "LSD");
    read_format_header(r, LSD_MAGIC, LSD_VERSION);
    // Each entry is exactly LSD_NAME_MAX bytes, so that is the per-entry size checked_count gets.
    const size_t n = r.checked_count(r.u16("entry count"), LSD_NAME_MAX, "entry count");
    auto lsd = std::make_shared<Lsd>();
    for (size_t k = 0; k < n; ++k) {
        const size_t at = r.pos();
        auto bytes = r.bytes_span(LSD_NAME_MAX, "entry");
        // The name ends at the first NUL, or at 8 bytes when there is none. "ABC" followed by five
        // NULs gives length 3, and the five bytes after it must all be NUL.
        size_t length = 0;
        while (length < bytes.size() && bytes[length] != 0) ++length;
        for (size_t rest = length; rest < bytes.size(); ++rest) {
            if (bytes[rest] != 0) r.fail("entry", at, "has characters after its end");
        }
        std::string name(reinterpret_cast<const char*>(bytes.data()), length);
        // An all-NUL entry gives an empty name and is refused here, as is any byte outside the
        // allowed range.
        if (!valid_lsd_name(name)) r.fail("entry", at, "is not a valid scene name");
        lsd->entries.push_back(std::move(name));
    }
    // The file must end exactly after the n-th entry.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return lsd;
}

std::vector<uint8_t> LsdHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& lsd = dynamic_cast<const Lsd&>(model);
    if (lsd.entries.size() > 0xFFFF) throw Error("acting-scene list cannot be written: too many entries");
    lxbase::ByteWriter w;
    write_format_header(w, LSD_MAGIC, LSD_VERSION);
    w.u16(static_cast<uint16_t>(lsd.entries.size()));
    for (const auto& name : lsd.entries) {
        // Every name is checked before it is written, so the writer never produces an entry the
        // reader would refuse.
        if (!valid_lsd_name(name)) throw Error("acting-scene list cannot be written: invalid name \"" + name + "\"");
        // Written at a width of LSD_NAME_MAX; the reader expects NUL bytes after the name's end.
        w.fixed_string(name, LSD_NAME_MAX);
    }
    return w.take();
}

}  // namespace lanternox_files
