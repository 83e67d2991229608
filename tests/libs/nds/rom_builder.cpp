/*
 * Builds test ROMs and reads written images by hand. build_sample_rom makes a fixed cartridge
 * through the nds::Rom API, and pattern supplies seeded filler so each run gives the same bytes.
 * build_raw_image instead writes the header, binaries, overlay tables, FNT and FAT byte by byte,
 * and records their offsets in the header. This lets tests make file id layouts that the writer
 * never produces. fnt_file_id, fat_file, walk_file_system and the CRC checks all start from header
 * offsets 0x40, 0x48, 0x50, 0x58 and 0x68 and use the little-endian accessors, without going
 * through the container's reader.
 */
#include "rom_builder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "base/crc16.h"

namespace ndstest {

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    // std::mt19937's sequence is fixed by the standard, so a given size and seed give the same
    // bytes everywhere. Each 32-bit output is cut to its low byte.
    std::mt19937 rng(seed * 7919u + 17u);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

const std::vector<SampleFile>& sample_files() {
    // A function-local static built on the first call. The position of each entry is the index
    // that sample_file_bytes and build_sample_rom use.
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
    // File seeds run from 100 upward, so they never equal the seeds 1, 2, 10 to 12 and 20 used for
    // the binaries and overlays.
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
        // Each field depends on id. For example, id 2 gets RAM 0x02102000, ram_size 0x20 + 0x300 =
        // 0x320, bss 8, and 0x20 + 0x320 = 0x340 data bytes.
        overlay.ram_address = 0x02100000 + id * 0x1000;
        overlay.ram_size = 0x20 + id * 0x180;
        overlay.bss_size = id * 4;
        overlay.static_init_start = 0x02100010 + id;
        overlay.static_init_end = 0x02100020 + id;
        overlay.flags = 0x02000000u | id;  // not compressed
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
    // Making a nested path also makes its missing parents, so MONSTER and MONSTER/sub appear here.
    rom.create_folder("MONSTER/sub/deep");
    rom.create_folder("SCRIPT/COMMON");
    // EMPTY is never given entries.
    rom.create_folder("EMPTY");
    // Files are created only after every folder exists. File i gets sample_file_bytes(i), i being
    // its position in sample_files().
    for (size_t i = 0; i < sample_files().size(); ++i) rom.create_file(sample_files()[i].path, sample_file_bytes(i));

    nds::Banner banner;
    // The products wrap at the element width: bytes at 8 bits, palette entries at 16.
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
    // bytes.at throws std::out_of_range when the read runs past the end.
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

// The FNT starts with 8-byte folder records: a 32-bit offset from the FNT start to the folder's
// entry list, then the 16-bit id of its first file. Each entry is a length byte, with bit 7 set
// for a subfolder and the name length in the low 7 bits, then the name. A subfolder entry is
// followed by a 16-bit id. A zero byte ends the list.
std::optional<uint32_t> fnt_file_id(const std::vector<uint8_t>& image, std::string_view path) {
    size_t fnt = le32(image, 0x40);
    uint32_t folder = 0;
    while (true) {
        // On the last component slash is npos, and substr takes the rest of the path.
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
                // Only a component with more path after it can match a folder. So a path that
                // names a folder, like MAP_BG, is skipped here and ends in nullopt.
                if (slash != std::string_view::npos && entry == name) {
                    // The low 12 bits of the subfolder id index the folder records.
                    folder = id & 0x0FFF;
                    found = true;
                    break;
                }
            } else {
                if (slash == std::string_view::npos && entry == name) return file_id;
                // Every file entry moves the id on, so a file's id is its folder's first id plus
                // the number of file entries before it.
                ++file_id;
            }
        }
        if (!found) return std::nullopt;
        // This is reached only for a non-final component, because a final one either returns or
        // leaves found false. slash + 1 drops the component and its slash.
        path.remove_prefix(slash + 1);
    }
}

std::vector<uint8_t> fat_file(const std::vector<uint8_t>& image, uint32_t id) {
    size_t fat = le32(image, 0x48);
    // Each FAT record is 8 bytes: the start and the end offset of the file in the image, end
    // exclusive.
    uint32_t start = le32(image, fat + id * 8);
    uint32_t end = le32(image, fat + id * 8 + 4);
    return {image.begin() + start, image.begin() + end};
}

std::vector<uint8_t> build_raw_image(const RawImage& raw) {
    // A zeroed 0x200-byte header; only the fields written below are set.
    std::vector<uint8_t> image(0x200, 0);
    std::copy_n("RAWTEST", 7, image.begin());
    std::copy_n("RAWT01", 6, image.begin() + 0x0C);
    image[0x12] = raw.unit_code;
    auto append = [&](const std::vector<uint8_t>& bytes) {
        while (image.size() % 4) image.push_back(0);
        size_t at = image.size();
        image.insert(image.end(), bytes.begin(), bytes.end());
        return static_cast<uint32_t>(at);
    };
    // Writes the part's offset at field and its size at field + 4.
    auto region = [&](size_t field, const std::vector<uint8_t>& bytes) {
        put_le32(image, field, append(bytes));
        put_le32(image, field + 4, static_cast<uint32_t>(bytes.size()));
    };
    put_le32(image, 0x20, append(raw.arm9));
    put_le32(image, 0x2C, static_cast<uint32_t>(raw.arm9.size()));
    // The footer follows the binary with no padding and is not counted in the size at 0x2C.
    image.insert(image.end(), raw.arm9_footer.begin(), raw.arm9_footer.end());
    // ARM7 is always 0x20 bytes of pattern seed 2, with its offset at 0x30 and its size at 0x3C.
    put_le32(image, 0x30, append(pattern(0x20, 2)));
    put_le32(image, 0x3C, 0x20);
    auto overlay_table = [&](const std::vector<std::pair<uint32_t, uint32_t>>& overlays,
                             const std::vector<uint32_t>& flags) {
        // Each 32-byte entry gets the overlay id at 0, RAM 0x02200000 + id * 0x100 at 4, the file
        // id at 24 and the flags at 28, with other bytes zero. Positions past the end of flags get
        // 0.
        std::vector<uint8_t> table(overlays.size() * 32, 0);
        for (size_t i = 0; i < overlays.size(); ++i) {
            put_le32(table, i * 32, overlays[i].first);
            put_le32(table, i * 32 + 4, 0x02200000 + overlays[i].first * 0x100);
            put_le32(table, i * 32 + 24, overlays[i].second);
            put_le32(table, i * 32 + 28, i < flags.size() ? flags[i] : 0);
        }
        return table;
    };
    region(0x50, overlay_table(raw.arm9_overlays, raw.arm9_overlay_flags));
    region(0x58, overlay_table(raw.arm7_overlays, {}));

    // The folder records come first, so fnt.size() at the time each folder is written is the
    // offset of that folder's list.
    std::vector<uint8_t> fnt(raw.folders.size() * 8, 0);
    // Bytes 6 and 7 of the root record hold the folder count.
    put_le16(fnt, 6, static_cast<uint16_t>(raw.folders.size()));
    for (size_t f = 0; f < raw.folders.size(); ++f) {
        put_le32(fnt, f * 8, static_cast<uint32_t>(fnt.size()));
        put_le16(fnt, f * 8 + 4, raw.folders[f].first_id);
        for (const auto& entry : raw.folders[f].entries) {
            // The name length shares its byte with the subfolder flag, so a name must be at most
            // 127 bytes.
            fnt.push_back(static_cast<uint8_t>(entry.name.size() | (entry.folder >= 0 ? 0x80 : 0)));
            fnt.insert(fnt.end(), entry.name.begin(), entry.name.end());
            if (entry.folder >= 0) {
                auto child = static_cast<size_t>(entry.folder);
                // Writes the child's index byte then 0xF0, which is 0xF000 | child for indexes
                // under 256. The child's record also gets 0xF000 | f as its parent.
                fnt.push_back(static_cast<uint8_t>(child));
                fnt.push_back(0xF0);
                put_le16(fnt, child * 8 + 6, static_cast<uint16_t>(0xF000 | f));
            }
        }
        // A zero byte ends this folder's entries.
        fnt.push_back(0);
    }
    region(0x40, fnt);

    // The FAT is reserved as zeros and filled as each file is appended, so file data follows the
    // FAT in id order.
    size_t fat_at = append(std::vector<uint8_t>(raw.fat.size() * 8, 0));
    put_le32(image, 0x48, static_cast<uint32_t>(fat_at));
    put_le32(image, 0x4C, static_cast<uint32_t>(raw.fat.size() * 8));
    for (size_t id = 0; id < raw.fat.size(); ++id) {
        uint32_t start = append(raw.fat[id]);
        put_le32(image, fat_at + id * 8, start);
        put_le32(image, fat_at + id * 8 + 4, static_cast<uint32_t>(start + raw.fat[id].size()));
    }
    // 0x80 gets the image length and 0x84 the header size.
    put_le32(image, 0x80, static_cast<uint32_t>(image.size()));
    put_le32(image, 0x84, 0x200);
    // The CRC over bytes 0 to 0x15D goes to 0x15E. It is written last so that it covers every
    // header field set above.
    put_le16(image, 0x15E, lxbase::crc16(std::span(image).first(0x15E)));
    return image;
}

namespace {

void walk_folder(const std::vector<uint8_t>& image, size_t fnt, uint32_t folder, const std::string& prefix,
                 std::map<std::string, uint32_t>& ids, size_t depth) {
    // The depth cap makes a folder chain that loops back throw, instead of recursing without end.
    if (depth > 64) throw std::runtime_error("FNT deeper than 64 folders");
    size_t at = fnt + le32(image, fnt + folder * 8);
    uint32_t file_id = le16(image, fnt + folder * 8 + 4);
    while (uint8_t length = image.at(at++)) {
        std::string name(image.begin() + static_cast<std::ptrdiff_t>(at),
                         image.begin() + static_cast<std::ptrdiff_t>(at + (length & 0x7F)));
        at += length & 0x7F;
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (length & 0x80) {
            uint16_t child = le16(image, at);
            at += 2;
            walk_folder(image, fnt, child & 0x0FFF, path, ids, depth + 1);
        } else {
            // Files are numbered in entry order from the folder's first id, the same rule
            // fnt_file_id uses.
            ids[path] = file_id++;
        }
    }
}

}  // namespace

FileSystemWalk walk_file_system(const std::vector<uint8_t>& image) {
    FileSystemWalk out;
    walk_folder(image, le32(image, 0x40), 0, "", out.ids, 0);
    size_t fat = le32(image, 0x48);
    // The FAT size at 0x4C divided by 8 gives the record count.
    for (uint32_t id = 0; id < le32(image, 0x4C) / 8; ++id) {
        out.files.emplace_back(image.begin() + le32(image, fat + id * 8),
                               image.begin() + le32(image, fat + id * 8 + 4));
    }
    // Each overlay table holds size / 32 entries, and the file id is read from byte 24 of each
    // one.
    for (size_t i = 0; i < le32(image, 0x54) / 32; ++i)
        out.arm9_overlay_files.push_back(le32(image, le32(image, 0x50) + i * 32 + 24));
    for (size_t i = 0; i < le32(image, 0x5C) / 32; ++i)
        out.arm7_overlay_files.push_back(le32(image, le32(image, 0x58) + i * 32 + 24));
    return out;
}

bool header_crc_valid(const std::vector<uint8_t>& image) {
    return lxbase::crc16(std::span(image).first(0x15E)) == le16(image, 0x15E);
}

bool banner_crc_valid(const std::vector<uint8_t>& image) {
    // Each later version adds a checksum over a longer range. Version 1 has only 0x20 to 0x840 at
    // +2. Version 2 adds 0x20 to 0x940 at +4, version 3 adds 0x20 to 0xA40 at +6, and 0x103 adds
    // 0x1240 to 0x23C0 at +8. Any other version is checked on the first checksum only.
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
