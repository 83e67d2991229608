#include "nds/banner_io.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/crc16.h"

namespace nds::detail {

// Banner layout (little-endian):
//
// | offset | size     | field                                                        |
// |--------|----------|--------------------------------------------------------------|
// | 0x000  | 2        | version: 1, 2 (adds a Chinese title), 3 (adds Korean),       |
// |        |          | 0x103 (adds the animated icon)                               |
// | 0x002  | 2        | CRC16 of 0x020..0x83F                                        |
// | 0x004  | 2        | CRC16 of 0x020..0x93F (versions 2, 3, 0x103; else 0)         |
// | 0x006  | 2        | CRC16 of 0x020..0xA3F (versions 3, 0x103; else 0)            |
// | 0x008  | 2        | CRC16 of 0x1240..0x23BF (version 0x103; else 0)              |
// | 0x00A  | 22       | reserved, written as zeros                                   |
// | 0x020  | 512      | icon: 32x32 pixels, 4 bits each, in 8x8 tiles                |
// | 0x220  | 32       | icon palette: 16 BGR555 colours                              |
// | 0x240  | 6 x 256  | titles (Japanese, English, French, German, Italian, Spanish),|
// |        |          | UTF-16LE, NUL-padded                                         |
// | 0x840  | ...      | the later versions' parts, kept as `extra`                   |

namespace {

constexpr size_t V1_SIZE = 0x840;
constexpr size_t ICON = 0x20;
constexpr size_t PALETTE = 0x220;
constexpr size_t TITLES = 0x240;
constexpr size_t TITLE_BYTES = 0x100;

struct CrcSlot {
    size_t at;
    size_t begin;
    size_t end;
};

}  // namespace

size_t banner_size(uint16_t version) {
    switch (version) {
        case 2:
            return 0x940;
        case 3:
            return 0xA40;
        case 0x103:
            return 0x23C0;
        default:
            return V1_SIZE;
    }
}

Banner decode_banner(std::span<const uint8_t> image, size_t offset) {
    lxbase::ByteReader image_reader(image, "NDS");
    uint16_t version = image_reader.u16_at(offset, "banner version");
    lxbase::ByteReader r(image_reader.span_at(offset, banner_size(version), "banner"), "NDS");

    Banner banner;
    banner.version = version;
    r.seek(ICON, "banner icon");
    auto icon = r.bytes_span(Banner::ICON_BITMAP_SIZE, "banner icon");
    std::copy(icon.begin(), icon.end(), banner.icon_bitmap.begin());
    for (size_t i = 0; i < banner.icon_palette.size(); ++i)
        banner.icon_palette[i] = r.u16_at(PALETTE + 2 * i, "banner palette");
    for (size_t t = 0; t < Banner::TITLE_COUNT; ++t) {
        std::u16string& title = banner.titles[t];
        for (size_t i = 0; i < Banner::TITLE_CHARS; ++i) {
            uint16_t unit = r.u16_at(TITLES + t * TITLE_BYTES + 2 * i, "banner title");
            if (unit == 0) break;
            title += static_cast<char16_t>(unit);
        }
    }
    r.seek(V1_SIZE, "banner extra");
    banner.extra = r.vec(r.remaining(), "banner extra");
    return banner;
}

std::vector<uint8_t> encode_banner(const Banner& banner) {
    size_t size = std::max(V1_SIZE + banner.extra.size(), banner_size(banner.version));
    std::vector<uint8_t> out(size, 0);
    lxbase::put_u16(out, 0, banner.version);
    std::copy(banner.icon_bitmap.begin(), banner.icon_bitmap.end(), out.begin() + ICON);
    for (size_t i = 0; i < banner.icon_palette.size(); ++i)
        lxbase::put_u16(out, PALETTE + 2 * i, banner.icon_palette[i]);
    for (size_t t = 0; t < Banner::TITLE_COUNT; ++t) {
        const std::u16string& title = banner.titles[t];
        size_t count = std::min(title.size(), Banner::TITLE_CHARS);
        for (size_t i = 0; i < count; ++i) lxbase::put_u16(out, TITLES + t * TITLE_BYTES + 2 * i, title[i]);
    }
    std::copy(banner.extra.begin(), banner.extra.end(), out.begin() + V1_SIZE);

    std::vector<CrcSlot> slots{{0x02, 0x20, 0x840}};
    if (banner.version == 2 || banner.version == 3 || banner.version == 0x103) slots.push_back({0x04, 0x20, 0x940});
    if (banner.version == 3 || banner.version == 0x103) slots.push_back({0x06, 0x20, 0xA40});
    if (banner.version == 0x103) slots.push_back({0x08, 0x1240, 0x23C0});
    for (const CrcSlot& slot : slots) {
        auto range = std::span<const uint8_t>(out).subspan(slot.begin, slot.end - slot.begin);
        lxbase::put_u16(out, slot.at, lxbase::crc16(range));
    }
    return out;
}

}  // namespace nds::detail
