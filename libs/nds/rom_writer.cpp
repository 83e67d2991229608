#include "nds/rom_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <numeric>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include "base/byte_writer.h"
#include "base/crc16.h"
#include "nds/banner_io.h"
#include "nds/layout.h"

namespace nds::detail {

// Order of the image we write, each part starting on a 0x200 boundary, gaps filled with 0xFF:
//
//   header area (0x4000 bytes: the header as read, zero-padded, with the fields below rewritten)
//   ARM9 binary, directly followed by its footer when it had one
//   ARM9 overlay table, then the ARM9 overlay files in overlay id order
//   ARM7 binary
//   ARM7 overlay table, then the ARM7 overlay files
//   FNT (main table, then the sub-tables in folder id order)
//   FAT
//   banner
//   the files of the FNT in file id order
//
// File ids: ARM9 overlays, then ARM7 overlays, then the FNT's files folder by folder in folder
// id order and, within a folder, in table order. Folders keep the order of the ids they were
// read with; created folders come after them. So an image that was only edited in place keeps
// every file id, and new folders do not move existing files.
//
// Header fields rewritten: title, game code, maker code, unit code, device capacity (smallest
// n with 128 KiB << n >= image size), ROM version, ARM9/ARM7 offset, entry, RAM address and
// size, FNT/FAT/overlay table offsets and sizes, banner offset, total used ROM size (the image
// size: nothing follows the last file), header size (0x4000) and header CRC.

namespace {

using layout::hex;

uint64_t align(uint64_t value) {
    return (value + layout::ALIGNMENT - 1) & ~uint64_t{layout::ALIGNMENT - 1};
}

const std::array<uint8_t, layout::ALIGNMENT>& padding() {
    static const auto bytes = [] {
        std::array<uint8_t, layout::ALIGNMENT> out;
        out.fill(layout::PADDING);
        return out;
    }();
    return bytes;
}

struct Fnt {
    std::vector<uint8_t> bytes;
    std::vector<std::span<const uint8_t>> files;  // by file id, overlays first
};

Fnt build_fnt(const RomData& data) {
    Fnt out;
    for (const auto& [id, overlay] : data.arm9_overlays) out.files.emplace_back(overlay.data);
    for (const auto& [id, overlay] : data.arm7_overlays) out.files.emplace_back(overlay.data);

    const FileTree& tree = data.tree;
    size_t count = tree.folder_count();
    if (count > layout::MAX_FOLDERS) {
        throw RomError("the ROM has " + std::to_string(count) + " folders; the file name table holds 4096");
    }
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return tree.folder_at(a).order_key < tree.folder_at(b).order_key; });
    std::vector<uint16_t> folder_id(count);
    std::vector<uint32_t> parent(count, FileTree::ROOT);
    for (size_t k = 0; k < count; ++k) folder_id[order[k]] = static_cast<uint16_t>(layout::FOLDER_ID_BASE | k);
    for (uint32_t f = 0; f < count; ++f) {
        for (const auto& entry : tree.folder_at(f).entries) {
            if (entry.is_folder) parent[entry.index] = f;
        }
    }

    lxbase::ByteWriter w;
    w.zeros(count * layout::FNT_DIR_ENTRY);
    for (size_t k = 0; k < count; ++k) {
        uint32_t f = order[k];
        size_t first_file = out.files.size();
        if (first_file > layout::MAX_FILES) {
            throw RomError("the ROM has more files than the 61440 the format can number");
        }
        w.patch_u32(k * layout::FNT_DIR_ENTRY, static_cast<uint32_t>(w.size()));
        w.patch_u16(k * layout::FNT_DIR_ENTRY + 4, static_cast<uint16_t>(first_file));
        w.patch_u16(k * layout::FNT_DIR_ENTRY + 6, k == 0 ? static_cast<uint16_t>(count) : folder_id[parent[f]]);
        for (const auto& entry : tree.folder_at(f).entries) {
            auto name = std::span(reinterpret_cast<const uint8_t*>(entry.name.data()), entry.name.size());
            if (entry.is_folder) {
                w.u8(static_cast<uint8_t>(0x80 | name.size()));
                w.bytes(name);
                w.u16(folder_id[entry.index]);
            } else {
                w.u8(static_cast<uint8_t>(name.size()));
                w.bytes(name);
                out.files.push_back(tree.file_at(entry.index).view());
            }
        }
        w.u8(0);
    }
    if (out.files.size() > layout::MAX_FILES) {
        throw RomError("the ROM has more files than the 61440 the format can number");
    }
    out.bytes = w.take();
    return out;
}

std::vector<uint8_t> overlay_table(const std::map<uint32_t, Overlay>& overlays, uint32_t first_file_id) {
    lxbase::ByteWriter w(overlays.size() * layout::OVT_ENTRY);
    uint32_t file_id = first_file_id;
    for (const auto& [id, overlay] : overlays) {
        w.u32(overlay.id);
        w.u32(overlay.ram_address);
        w.u32(overlay.ram_size);
        w.u32(overlay.bss_size);
        w.u32(overlay.static_init_start);
        w.u32(overlay.static_init_end);
        w.u32(file_id++);
        w.u32(overlay.flags);
    }
    return w.take();
}

class Assembler {
public:
    explicit Assembler(ImageLayout& into) : out(into) {}
    void put(std::span<const uint8_t> bytes, uint64_t at) {
        while (pos < at) {
            size_t gap = static_cast<size_t>(std::min<uint64_t>(at - pos, padding().size()));
            out.pieces.emplace_back(padding().data(), gap);
            pos += gap;
        }
        if (!bytes.empty()) out.pieces.push_back(bytes);
        pos += bytes.size();
    }

private:
    ImageLayout& out;
    uint64_t pos = 0;
};

}  // namespace

ImageLayout lay_out(const RomData& data) {
    Fnt fnt = build_fnt(data);
    std::vector<uint8_t> banner;
    if (data.has_banner) banner = encode_banner(data.banner);
    auto arm9 = data.arm9.view();
    auto arm7 = data.arm7.view();
    size_t arm9_overlay_count = data.arm9_overlays.size();
    size_t arm7_overlay_count = data.arm7_overlays.size();

    // Offsets first: the header, FAT and tables point at everything else.
    uint64_t cursor = layout::HEADER_AREA;
    auto place = [&](uint64_t size) {
        uint64_t at = align(cursor);
        cursor = at + size;
        return at;
    };
    std::vector<uint64_t> file_at(fnt.files.size());
    uint64_t arm9_at = place(arm9.size() + data.arm9_footer.size());
    uint64_t ovt9_at = arm9_overlay_count ? place(arm9_overlay_count * layout::OVT_ENTRY) : 0;
    size_t id = 0;
    for (; id < arm9_overlay_count; ++id) file_at[id] = place(fnt.files[id].size());
    uint64_t arm7_at = place(arm7.size());
    uint64_t ovt7_at = arm7_overlay_count ? place(arm7_overlay_count * layout::OVT_ENTRY) : 0;
    for (; id < arm9_overlay_count + arm7_overlay_count; ++id) file_at[id] = place(fnt.files[id].size());
    uint64_t fnt_at = place(fnt.bytes.size());
    uint64_t fat_at = place(fnt.files.size() * layout::FAT_ENTRY);
    uint64_t banner_at = data.has_banner ? place(banner.size()) : 0;
    for (; id < fnt.files.size(); ++id) file_at[id] = place(fnt.files[id].size());
    uint64_t total = cursor;
    if (total > UINT32_MAX) throw RomError("the image would take " + hex(total) + " bytes, more than 4 GiB");
    auto u32 = [](uint64_t value) { return static_cast<uint32_t>(value); };

    std::vector<uint8_t> fat(fnt.files.size() * layout::FAT_ENTRY);
    for (size_t i = 0; i < fnt.files.size(); ++i) {
        lxbase::put_u32(fat, i * layout::FAT_ENTRY, u32(file_at[i]));
        lxbase::put_u32(fat, i * layout::FAT_ENTRY + 4, u32(file_at[i] + fnt.files[i].size()));
    }

    const Header& h = data.header;
    std::vector<uint8_t> header(
        h.raw.begin(), h.raw.begin() + static_cast<std::ptrdiff_t>(std::min(h.raw.size(), layout::HEADER_AREA)));
    header.resize(layout::HEADER_AREA, 0);
    auto put_text = [&](size_t at, const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) header[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    };
    put_text(layout::TITLE, h.title, layout::TITLE_SIZE);
    put_text(layout::GAME_CODE, h.game_code, layout::GAME_CODE_SIZE);
    put_text(layout::MAKER_CODE, h.maker_code, layout::MAKER_CODE_SIZE);
    header[layout::UNIT_CODE] = h.unit_code;
    uint8_t capacity = 0;
    while ((layout::CAPACITY_UNIT << capacity) < total) ++capacity;
    header[layout::DEVICE_CAPACITY] = capacity;
    header[layout::ROM_VERSION] = h.rom_version;
    lxbase::put_u32(header, layout::ARM9_OFFSET, u32(arm9_at));
    lxbase::put_u32(header, layout::ARM9_ENTRY, h.arm9_entry);
    lxbase::put_u32(header, layout::ARM9_RAM, h.arm9_ram_address);
    lxbase::put_u32(header, layout::ARM9_SIZE, u32(arm9.size()));
    lxbase::put_u32(header, layout::ARM7_OFFSET, u32(arm7_at));
    lxbase::put_u32(header, layout::ARM7_ENTRY, h.arm7_entry);
    lxbase::put_u32(header, layout::ARM7_RAM, h.arm7_ram_address);
    lxbase::put_u32(header, layout::ARM7_SIZE, u32(arm7.size()));
    lxbase::put_u32(header, layout::FNT_OFFSET, u32(fnt_at));
    lxbase::put_u32(header, layout::FNT_SIZE, u32(fnt.bytes.size()));
    lxbase::put_u32(header, layout::FAT_OFFSET, u32(fat_at));
    lxbase::put_u32(header, layout::FAT_SIZE, u32(fat.size()));
    lxbase::put_u32(header, layout::ARM9_OVT_OFFSET, u32(ovt9_at));
    lxbase::put_u32(header, layout::ARM9_OVT_SIZE, u32(arm9_overlay_count * layout::OVT_ENTRY));
    lxbase::put_u32(header, layout::ARM7_OVT_OFFSET, u32(ovt7_at));
    lxbase::put_u32(header, layout::ARM7_OVT_SIZE, u32(arm7_overlay_count * layout::OVT_ENTRY));
    lxbase::put_u32(header, layout::BANNER_OFFSET, u32(banner_at));
    lxbase::put_u32(header, layout::USED_ROM_SIZE, u32(total));
    lxbase::put_u32(header, layout::HEADER_SIZE, u32(layout::HEADER_AREA));
    lxbase::put_u16(header, layout::HEADER_CRC, lxbase::crc16(std::span(header).first(layout::HEADER_CRC)));

    ImageLayout out;
    out.size = total;
    out.buffers.reserve(6);
    auto keep = [&](std::vector<uint8_t> bytes) -> std::span<const uint8_t> {
        return out.buffers.emplace_back(std::move(bytes));
    };
    out.pieces.reserve(2 * fnt.files.size() + 16);
    Assembler image(out);
    image.put(keep(std::move(header)), 0);
    image.put(arm9, arm9_at);
    image.put(data.arm9_footer, arm9_at + arm9.size());
    if (arm9_overlay_count) image.put(keep(overlay_table(data.arm9_overlays, 0)), ovt9_at);
    for (id = 0; id < arm9_overlay_count; ++id) image.put(fnt.files[id], file_at[id]);
    image.put(arm7, arm7_at);
    if (arm7_overlay_count) {
        image.put(keep(overlay_table(data.arm7_overlays, static_cast<uint32_t>(arm9_overlay_count))), ovt7_at);
    }
    for (; id < arm9_overlay_count + arm7_overlay_count; ++id) image.put(fnt.files[id], file_at[id]);
    image.put(keep(std::move(fnt.bytes)), fnt_at);
    image.put(keep(std::move(fat)), fat_at);
    if (data.has_banner) image.put(keep(std::move(banner)), banner_at);
    for (; id < fnt.files.size(); ++id) image.put(fnt.files[id], file_at[id]);
    return out;
}

std::vector<uint8_t> to_bytes(const ImageLayout& layout) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(layout.size));
    for (auto piece : layout.pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

void write_file(const ImageLayout& layout, const std::filesystem::path& path) {
    auto fail = [&](const char* what) {
        throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
    };
#if defined(__unix__) || defined(__APPLE__)
    // One gathered write per batch of pieces instead of one call per file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot open the ROM file for writing");
    std::vector<iovec> batch;
    size_t next = 0;
    size_t skip = 0;  // bytes of pieces[next] already written
    while (next < layout.pieces.size()) {
        batch.clear();
        for (size_t i = next; i < layout.pieces.size() && batch.size() < 1024; ++i) {
            size_t offset = i == next ? skip : 0;
            auto piece = layout.pieces[i];
            batch.push_back({const_cast<uint8_t*>(piece.data() + offset), piece.size() - offset});
        }
        ssize_t written = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            int error = errno;
            ::close(fd);
            errno = error;
            fail("cannot write the ROM file");
        }
        size_t left = static_cast<size_t>(written);
        while (next < layout.pieces.size() && left >= layout.pieces[next].size() - skip) {
            left -= layout.pieces[next].size() - skip;
            skip = 0;
            ++next;
        }
        skip += left;
    }
    if (::close(fd) != 0) fail("cannot write the ROM file");
#else
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot open the ROM file for writing");
    for (auto piece : layout.pieces) {
        out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    }
    out.close();
    if (!out) fail("cannot write the ROM file");
#endif
}

}  // namespace nds::detail
