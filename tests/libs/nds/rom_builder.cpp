#include "rom_builder.h"

#include <random>

#include "base/crc16.h"

namespace ndstest {

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::mt19937 rng(seed * 7919u + 17u);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

const std::vector<SampleFile>& sample_files() {
    static const std::vector<SampleFile> files{
        {"readme.txt", 40},
        {"MAP_BG/bg_list.dat", 300},
        {"MAP_BG/s00p01a.bma", 1000},
        {"MAP_BG/S00P01A.BPL", 64},
        {"MAP_BG/empty.bin", 0},
        {"MONSTER/m_attack.bin", 3000},
        {"MONSTER/sub/deep/file.bin", 17},
        {"MONSTER/sub/notes.BMA", 5},
        {"SCRIPT/COMMON/unionall.ssb", 700},
    };
    return files;
}

std::vector<uint8_t> sample_file_bytes(size_t index) {
    return pattern(sample_files()[index].size, static_cast<uint32_t>(100 + index));
}

nds::Rom build_sample_rom() {
    nds::Rom rom;
    rom.set_header_fields("LANTERNOXTST", "LXTE", "01");
    rom.set_arm9(pattern(0x900, 1));
    rom.set_arm7(pattern(0x300, 2));
    for (uint32_t id = 0; id < 3; ++id) {
        nds::Overlay overlay;
        overlay.id = id;
        overlay.ram_address = 0x02100000 + id * 0x1000;
        overlay.ram_size = 0x20 + id * 0x180;
        overlay.bss_size = id * 4;
        overlay.static_init_start = 0x02100010 + id;
        overlay.static_init_end = 0x02100020 + id;
        overlay.flags = 0x01000000u | id;
        overlay.data = pattern(0x20 + id * 0x190, 10 + id);
        rom.set_arm9_overlay(overlay);
    }
    nds::Overlay arm7_overlay;
    arm7_overlay.id = 0;
    arm7_overlay.ram_address = 0x03800000;
    arm7_overlay.data = pattern(0x44, 20);
    rom.set_arm7_overlay(arm7_overlay);

    // Folders are created in this order so that table order differs from name order.
    rom.create_folder("MAP_BG");
    rom.create_folder("MONSTER/sub/deep");
    rom.create_folder("SCRIPT/COMMON");
    rom.create_folder("EMPTY");
    for (size_t i = 0; i < sample_files().size(); ++i) rom.create_file(sample_files()[i].path, sample_file_bytes(i));

    nds::Banner banner;
    for (size_t i = 0; i < banner.icon_bitmap.size(); ++i) banner.icon_bitmap[i] = static_cast<uint8_t>(i * 13);
    for (size_t i = 0; i < banner.icon_palette.size(); ++i) banner.icon_palette[i] = static_cast<uint16_t>(i * 0x0842);
    banner.set_title_utf8(nds::Banner::JAPANESE, "ランターノックス\nテスト");
    banner.set_title_utf8(nds::Banner::ENGLISH, "Lanternox Test\nDungeon");
    banner.set_title_utf8(nds::Banner::FRENCH, "Lanternox Essai\nDonjon");
    banner.set_title_utf8(nds::Banner::GERMAN, "Lanternox Prüfung");
    banner.set_title_utf8(nds::Banner::ITALIAN, "Lanternox Prova");
    banner.set_title_utf8(nds::Banner::SPANISH, "Lanternox Prueba");
    rom.set_banner(banner);
    return rom;
}

uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(le16(bytes, at)) | (static_cast<uint32_t>(le16(bytes, at + 2)) << 16);
}
void put_le16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}
void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    put_le16(bytes, at, static_cast<uint16_t>(value));
    put_le16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

std::optional<uint32_t> fnt_file_id(const std::vector<uint8_t>& image, std::string_view path) {
    size_t fnt = le32(image, 0x40);
    uint32_t folder = 0;
    while (true) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        size_t at = fnt + le32(image, fnt + folder * 8);
        uint32_t file_id = le16(image, fnt + folder * 8 + 4);
        bool found = false;
        while (uint8_t length = image.at(at++)) {
            std::string entry(image.begin() + static_cast<std::ptrdiff_t>(at),
                              image.begin() + static_cast<std::ptrdiff_t>(at + (length & 0x7F)));
            at += length & 0x7F;
            if (length & 0x80) {
                uint16_t id = le16(image, at);
                at += 2;
                if (slash != std::string_view::npos && entry == name) {
                    folder = id & 0x0FFF;
                    found = true;
                    break;
                }
            } else {
                if (slash == std::string_view::npos && entry == name) return file_id;
                ++file_id;
            }
        }
        if (!found) return std::nullopt;
        path.remove_prefix(slash + 1);
    }
}

std::vector<uint8_t> fat_file(const std::vector<uint8_t>& image, uint32_t id) {
    size_t fat = le32(image, 0x48);
    uint32_t start = le32(image, fat + id * 8);
    uint32_t end = le32(image, fat + id * 8 + 4);
    return {image.begin() + start, image.begin() + end};
}

bool header_crc_valid(const std::vector<uint8_t>& image) {
    return lxbase::crc16(std::span(image).first(0x15E)) == le16(image, 0x15E);
}

bool banner_crc_valid(const std::vector<uint8_t>& image) {
    size_t banner = le32(image, 0x68);
    auto crc = [&](size_t begin, size_t end) {
        return lxbase::crc16(std::span(image).subspan(banner + begin, end - begin));
    };
    uint16_t version = le16(image, banner);
    bool ok = crc(0x20, 0x840) == le16(image, banner + 2);
    if (version == 2 || version == 3 || version == 0x103) ok = ok && crc(0x20, 0x940) == le16(image, banner + 4);
    if (version == 3 || version == 0x103) ok = ok && crc(0x20, 0xA40) == le16(image, banner + 6);
    if (version == 0x103) ok = ok && crc(0x1240, 0x23C0) == le16(image, banner + 8);
    return ok;
}

uint8_t minimal_capacity(size_t size) {
    uint8_t n = 0;
    while ((size_t{0x20000} << n) < size) ++n;
    return n;
}

}  // namespace ndstest
