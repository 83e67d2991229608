#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nds/rom.h"

// A small cartridge built through the public API, and a reading of written images that follows
// the public format by hand, independent of the container's own reader.
namespace ndstest {

// Deterministic filler bytes.
std::vector<uint8_t> pattern(size_t size, uint32_t seed);

// Header "LANTERNOXTST" / "LXTE" / "01"; ARM9, ARM7; ARM9 overlays 0, 1, 2 and ARM7 overlay 0;
// a banner; and these files (sizes in parentheses; data from pattern(size, index)):
//   readme.txt (40)
//   MAP_BG/bg_list.dat (300), MAP_BG/s00p01a.bma (1000), MAP_BG/S00P01A.BPL (64), MAP_BG/empty.bin (0)
//   MONSTER/m_attack.bin (3000), MONSTER/sub/deep/file.bin (17), MONSTER/sub/notes.BMA (5)
//   SCRIPT/COMMON/unionall.ssb (700)
//   EMPTY/ (no entries)
nds::Rom build_sample_rom();
struct SampleFile {
    const char* path;
    size_t size;
};
const std::vector<SampleFile>& sample_files();
std::vector<uint8_t> sample_file_bytes(size_t index);  // contents of sample_files()[index]

uint16_t le16(const std::vector<uint8_t>& bytes, size_t at);
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at);
void put_le16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// Walks the FNT of `image` to the file id of `path`.
std::optional<uint32_t> fnt_file_id(const std::vector<uint8_t>& image, std::string_view path);
// The FAT's bytes for file `id`.
std::vector<uint8_t> fat_file(const std::vector<uint8_t>& image, uint32_t id);

// An image built byte by byte, for file id layouts the container's writer never makes itself
// (ids not in its own order, FAT entries nothing names). No banner; parts 4-byte aligned.
struct RawFolder {
    struct Entry {
        std::string name;
        int folder = -1;  // index into RawImage::folders, or -1 for a file
    };
    uint16_t first_id = 0;
    std::vector<Entry> entries;
};
struct RawImage {
    std::vector<std::vector<uint8_t>> fat;                     // the bytes of each file id
    std::vector<RawFolder> folders;                            // [0] is the root
    std::vector<std::pair<uint32_t, uint32_t>> arm9_overlays;  // overlay id, file id
    std::vector<std::pair<uint32_t, uint32_t>> arm7_overlays;
    std::vector<uint32_t> arm9_overlay_flags;  // by position in arm9_overlays; 0 when missing
    std::vector<uint8_t> arm9 = pattern(0x40, 1);
    std::vector<uint8_t> arm9_footer;  // written right after the ARM9 binary
    uint8_t unit_code = 0;
};
std::vector<uint8_t> build_raw_image(const RawImage& raw);

// The FNT, FAT and overlay tables of an image, read by hand.
struct FileSystemWalk {
    std::map<std::string, uint32_t> ids;       // path -> file id
    std::vector<std::vector<uint8_t>> files;   // bytes by file id, in FAT order
    std::vector<uint32_t> arm9_overlay_files;  // file ids, in table order
    std::vector<uint32_t> arm7_overlay_files;
};
FileSystemWalk walk_file_system(const std::vector<uint8_t>& image);

bool header_crc_valid(const std::vector<uint8_t>& image);
bool banner_crc_valid(const std::vector<uint8_t>& image);  // every CRC its version carries
// Smallest n with 128 KiB << n covering `size`.
uint8_t minimal_capacity(size_t size);

}  // namespace ndstest
