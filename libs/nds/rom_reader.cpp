#include "nds/rom_reader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/byte_reader.h"
#include "base/crc16.h"
#include "base/hex.h"
#include "nds/banner_io.h"
#include "nds/layout.h"

namespace nds::detail {

// What the reader takes from an image (all numbers little-endian; offsets are from the start of
// the image):
//
// Header, 0x000..0x200 (fields the reader uses; the rest of the area is kept as read):
// | 0x000 | 12 | title, ASCII, NUL-padded          | 0x040 | 4+4 | FNT offset, size                |
// | 0x00C | 4  | game code                         | 0x048 | 4+4 | FAT offset, size                |
// | 0x010 | 2  | maker code                        | 0x050 | 4+4 | ARM9 overlay table offset, size |
// | 0x012 | 1  | unit code                         | 0x058 | 4+4 | ARM7 overlay table offset, size |
// | 0x014 | 1  | device capacity (128 KiB << n)    | 0x068 | 4   | banner offset (0: none)         |
// | 0x01E | 1  | ROM version                       | 0x080 | 4   | total used ROM size             |
// | 0x020 | 16 | ARM9 offset, entry, RAM, size     | 0x084 | 4   | header size                     |
// | 0x030 | 16 | ARM7 offset, entry, RAM, size     | 0x15E | 2   | CRC16 of 0x000..0x15D           |
//
// FAT: 8 bytes per file id: start offset, end offset (exclusive).
//
// Overlay table: 32 bytes per overlay: id, RAM address, RAM size, BSS size, static initialiser
// start, static initialiser end, file id, flags.
//
// FNT: a main table of 8-byte entries, one per folder (folder id 0xF000 + index):
//   sub-table offset (from the FNT start) u32, first file id u16, and u16 parent folder id
//   (for the root: the number of folders).
// A sub-table is a run of entries ended by a 0 byte; an entry starts with a byte L:
//   L = 0x01..0x7F  a file named by the next L bytes; files take consecutive ids from the
//                   folder's first file id, in table order
//   L = 0x81..0xFF  a folder named by the next L & 0x7F bytes, then its u16 folder id
//   L = 0x80        reserved (refused)
//
// Validation: only plain DS images (unit code 0) are taken: DSi-enhanced and DSi-only ones carry
// an extended area the writer does not keep. Every table must lie inside the image; every FAT
// entry must lie inside it, and the FAT may have at most 0xF000 of them (file ids stop there);
// every file id and every folder may be referenced once only (this also rules out folder
// cycles); parent ids must match the folder that lists the child. FAT entries that nothing
// references are kept by id, with their bytes; so are the ids of overlays and named files.

namespace {

using lxbase::hex;

struct Region {
    uint32_t offset = 0;
    uint32_t size = 0;
};

class ImageReader {
public:
    explicit ImageReader(std::shared_ptr<const std::vector<uint8_t>> image_ptr)
        : image(std::move(image_ptr)), bytes(*image), r(bytes, "NDS") {}

    RomData read() {
        if (bytes.size() < layout::HEADER_MIN) {
            throw StructureError("image of " + std::to_string(bytes.size()) +
                                 " bytes is shorter than the 0x200-byte header");
        }
        check_unit_code();
        data.image = image;
        read_header();
        read_fat_region();
        read_binaries();
        read_overlay_table("ARM9 overlay table", layout::ARM9_OVT_OFFSET, data.arm9_overlays,
                           data.arm9_overlay_file_ids);
        read_overlay_table("ARM7 overlay table", layout::ARM7_OVT_OFFSET, data.arm7_overlays,
                           data.arm7_overlay_file_ids);
        read_fnt();
        read_unnamed_files();
        read_banner();
        return std::move(data);
    }

private:
    Region region(const char* what, size_t offset_field, size_t size_field) {
        Region out{r.u32_at(offset_field, what), r.u32_at(size_field, what)};
        if (uint64_t{out.offset} + out.size > bytes.size()) {
            throw StructureError(std::string(what) + " at " + hex(out.offset) + " of " + hex(out.size) +
                                 " bytes runs past the end of the image (" + hex(bytes.size()) + " bytes)");
        }
        return out;
    }
    Region region(const char* what, size_t field) { return region(what, field, field + 4); }

    // DSi-enhanced and DSi-only images have an extended header and area past the DS part that the
    // writer would drop; they are refused before anything else is read. Only a header whose checksum
    // holds is taken for a cartridge header at all: any other file is not called a DSi image for
    // whatever byte it has there.
    void check_unit_code() {
        uint8_t unit = r.u8_at(layout::UNIT_CODE, "header unit code");
        if (unit == 0) return;
        const uint16_t stored = r.u16_at(layout::HEADER_CRC, "header CRC");
        if (lxbase::crc16(std::span(bytes).first(layout::HEADER_CRC)) != stored) {
            throw StructureError("header unit code " + hex(unit) + " is not that of a DS image, and the header CRC " +
                                 hex(stored) + " does not match its bytes");
        }
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", unsigned{unit});
        std::string what = unit == 2 ? std::string("a DSi-enhanced image (unit code ") + code + ")"
                           : unit == 3
                               ? std::string("a DSi-only image (unit code ") + code + ")"
                               : std::string("not a plain DS image (unit code ") + code + ", perhaps for the DSi)";
        throw UnsupportedImageError("this is " + what +
                                    "; its DSi part cannot be edited, so it is not opened (only plain DS images, "
                                    "unit code 0x00, can be edited)");
    }

    void read_header() {
        Header& h = data.header;
        r.seek(layout::TITLE, "header title");
        h.title = r.fixed_string(layout::TITLE_SIZE, "header title");
        h.game_code = r.fixed_string(layout::GAME_CODE_SIZE, "header game code");
        h.maker_code = r.fixed_string(layout::MAKER_CODE_SIZE, "header maker code");
        h.unit_code = r.u8_at(layout::UNIT_CODE, "header unit code");
        h.device_capacity = r.u8_at(layout::DEVICE_CAPACITY, "header device capacity");
        h.rom_version = r.u8_at(layout::ROM_VERSION, "header ROM version");
        h.arm9_entry = r.u32_at(layout::ARM9_ENTRY, "header ARM9 entry");
        h.arm9_ram_address = r.u32_at(layout::ARM9_RAM, "header ARM9 RAM address");
        h.arm7_entry = r.u32_at(layout::ARM7_ENTRY, "header ARM7 entry");
        h.arm7_ram_address = r.u32_at(layout::ARM7_RAM, "header ARM7 RAM address");
        // The header area runs up to the ARM9 binary (0x4000 on cartridges), at least 0x200 bytes.
        size_t arm9_offset = r.u32_at(layout::ARM9_OFFSET, "header ARM9 offset");
        size_t area = std::clamp(arm9_offset, layout::HEADER_MIN, layout::HEADER_AREA);
        area = std::min(area, bytes.size());
        h.raw.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(area));
    }

    void read_fat_region() {
        fat = region("FAT", layout::FAT_OFFSET);
        if (fat.size % layout::FAT_ENTRY != 0) {
            throw StructureError("FAT size " + hex(fat.size) + " is not a multiple of 8");
        }
        fat_count = fat.size / layout::FAT_ENTRY;
        if (fat_count > layout::MAX_FILES) {
            throw StructureError("FAT at " + hex(fat.offset) + " has " + std::to_string(fat_count) +
                                 " entries; file ids stop at 61440");
        }
        file_used.assign(fat_count, false);
        data.read_file_count = static_cast<uint32_t>(fat_count);
    }

    // The bytes of file `id`, which may be claimed once only.
    Blob claim_file(uint64_t id, const std::string& user) {
        if (id >= fat_count) {
            throw StructureError(user + " refers to file id " + std::to_string(id) + ", but the FAT at " +
                                 hex(fat.offset) + " has " + std::to_string(fat_count) + " entries");
        }
        if (file_used[id]) throw StructureError(user + " refers to file id " + std::to_string(id) + " a second time");
        file_used[id] = true;
        return fat_entry(id);
    }

    Blob fat_entry(uint64_t id) {
        size_t at = fat.offset + id * layout::FAT_ENTRY;
        uint32_t start = r.u32_at(at, "FAT entry");
        uint32_t end = r.u32_at(at + 4, "FAT entry");
        if (end < start || end > bytes.size()) {
            throw StructureError("FAT entry " + std::to_string(id) + " at " + hex(at) + " spans " + hex(start) + ".." +
                                 hex(end) + ", outside the image (" + hex(bytes.size()) + " bytes)");
        }
        return Blob(image, start, end - start);
    }

    void read_binaries() {
        Region arm9 = region("ARM9 binary", layout::ARM9_OFFSET, layout::ARM9_SIZE);
        data.arm9 = Blob(image, arm9.offset, arm9.size);
        size_t footer = size_t{arm9.offset} + arm9.size;
        if (footer + layout::ARM9_FOOTER_SIZE <= bytes.size() &&
            r.u32_at(footer, "ARM9 footer") == layout::ARM9_FOOTER_MAGIC) {
            auto span = r.span_at(footer, layout::ARM9_FOOTER_SIZE, "ARM9 footer");
            data.arm9_footer.assign(span.begin(), span.end());
        }
        Region arm7 = region("ARM7 binary", layout::ARM7_OFFSET, layout::ARM7_SIZE);
        data.arm7 = Blob(image, arm7.offset, arm7.size);
    }

    void read_overlay_table(const char* what, size_t field, std::map<uint32_t, Overlay>& out,
                            std::map<uint32_t, uint32_t>& file_ids) {
        Region table = region(what, field);
        if (table.size % layout::OVT_ENTRY != 0) {
            throw StructureError(std::string(what) + " size " + hex(table.size) + " is not a multiple of 32");
        }
        for (size_t i = 0; i < table.size / layout::OVT_ENTRY; ++i) {
            size_t at = table.offset + i * layout::OVT_ENTRY;
            Overlay overlay;
            overlay.id = r.u32_at(at, what);
            overlay.ram_address = r.u32_at(at + 4, what);
            overlay.ram_size = r.u32_at(at + 8, what);
            overlay.bss_size = r.u32_at(at + 12, what);
            overlay.static_init_start = r.u32_at(at + 16, what);
            overlay.static_init_end = r.u32_at(at + 20, what);
            uint32_t file_id = r.u32_at(at + 24, what);
            overlay.flags = r.u32_at(at + 28, what);
            std::string user = std::string(what) + " entry at " + hex(at);
            auto view = claim_file(file_id, user).view();
            overlay.data.assign(view.begin(), view.end());
            uint32_t id = overlay.id;
            if (!out.emplace(id, std::move(overlay)).second) {
                throw StructureError(user + " repeats overlay id " + std::to_string(id));
            }
            file_ids.emplace(id, file_id);
        }
    }

    void read_fnt() {
        Region fnt = region("FNT", layout::FNT_OFFSET);
        if (fnt.size < layout::FNT_DIR_ENTRY) {
            throw StructureError("FNT at " + hex(fnt.offset) + " of " + hex(fnt.size) + " bytes has no root entry");
        }
        try {
            read_fnt_tables(fnt);
        } catch (const StructureError&) {
            throw;
        } catch (const lxbase::FormatError& e) {
            // The table reader counts from the FNT start; say where that is.
            std::string message = e.what();
            if (message.rfind("NDS: ", 0) == 0) message.erase(0, 5);
            throw StructureError(message + " (offset within the FNT at " + hex(fnt.offset) + ")");
        }
    }

    void read_fnt_tables(Region fnt) {
        lxbase::ByteReader t(r.span_at(fnt.offset, fnt.size, "FNT"), "NDS");
        size_t folder_count = t.u16_at(6, "FNT folder count");
        if (folder_count == 0 || folder_count * layout::FNT_DIR_ENTRY > fnt.size) {
            throw StructureError("FNT at " + hex(fnt.offset) + " declares " + std::to_string(folder_count) +
                                 " folders, more than its " + hex(fnt.size) + " bytes hold");
        }
        auto where = [&](size_t at) { return hex(fnt.offset + at); };
        std::vector<bool> visited(folder_count, false);
        struct Pending {
            size_t folder_index;  // in the FNT
            uint32_t tree_index;
            size_t path_length;
        };
        std::vector<Pending> pending{{0, FileTree::ROOT, 0}};
        visited[0] = true;
        while (!pending.empty()) {
            Pending current = pending.back();
            pending.pop_back();
            size_t entry_at = current.folder_index * layout::FNT_DIR_ENTRY;
            uint32_t sub_table = t.u32_at(entry_at, "FNT sub-table offset");
            uint32_t file_id = t.u16_at(entry_at + 4, "FNT first file id");
            data.tree.set_read_first_id(current.tree_index, file_id);
            std::string folder_name = "folder " + hex(layout::FOLDER_ID_BASE | current.folder_index);
            t.seek(sub_table, "FNT sub-table offset");
            std::unordered_set<std::string> names;
            while (true) {
                size_t item_at = t.pos();
                uint8_t length = t.u8("FNT sub-table entry");
                if (length == 0) break;
                if (length == 0x80) {
                    throw StructureError("FNT entry of " + folder_name + " at " + where(item_at) +
                                         " has the reserved type 0x80");
                }
                auto name_bytes = t.bytes_span(length & 0x7F, "FNT name");
                std::string name(name_bytes.begin(), name_bytes.end());
                check_name(name, folder_name, where(item_at));
                if (!names.insert(name).second) {
                    throw StructureError("FNT " + folder_name + " lists '" + name + "' twice (at " + where(item_at) +
                                         ")");
                }
                size_t path_length = current.path_length + (current.path_length ? 1 : 0) + name.size();
                if (path_length > layout::MAX_PATH) {
                    throw StructureError("FNT path through " + folder_name + " is longer than 1024 bytes at " +
                                         where(item_at));
                }
                if (length & 0x80) {
                    uint16_t child_id = t.u16("FNT folder id");
                    size_t child = child_id & 0x0FFF;
                    if ((child_id & 0xF000) != layout::FOLDER_ID_BASE || child >= folder_count) {
                        throw StructureError("FNT " + folder_name + " names folder id " + hex(child_id) + " at " +
                                             where(item_at) + ", outside its " + std::to_string(folder_count) +
                                             " folders");
                    }
                    if (visited[child]) {
                        throw StructureError("FNT " + folder_name + " lists folder " + hex(child_id) + " at " +
                                             where(item_at) + ", which is already listed elsewhere (a folder cycle)");
                    }
                    visited[child] = true;
                    uint16_t parent = t.u16_at(child * layout::FNT_DIR_ENTRY + 6, "FNT parent id");
                    if (parent != (layout::FOLDER_ID_BASE | current.folder_index)) {
                        throw StructureError("FNT folder " + hex(child_id) + " names " + hex(parent) +
                                             " as its parent but is listed in " + folder_name);
                    }
                    uint32_t tree_index =
                        data.tree.add_folder(current.tree_index, std::move(name), static_cast<uint32_t>(child));
                    pending.push_back({child, tree_index, path_length});
                } else {
                    Blob blob = claim_file(file_id, "FNT entry '" + name + "' of " + folder_name);
                    data.tree.add_file(current.tree_index, std::move(name), std::move(blob), file_id);
                    ++file_id;
                }
            }
        }
        data.tree.set_next_order_key(static_cast<uint32_t>(folder_count));
    }

    // FAT entries that no overlay and no name refers to: games reach them by id, so they stay.
    void read_unnamed_files() {
        for (uint32_t id = 0; id < fat_count; ++id) {
            if (!file_used[id]) data.unnamed_files.emplace(id, fat_entry(id));
        }
    }

    // A name that would make its path ambiguous or climb out of a folder on disk.
    static void check_name(const std::string& name, const std::string& folder, const std::string& at) {
        bool bad = name == "." || name == "..";
        for (char c : name) bad = bad || c == '/' || c == '\0';
        if (bad) throw StructureError("FNT " + folder + " has the unusable name '" + name + "' at " + at);
    }

    void read_banner() {
        uint32_t offset = r.u32_at(layout::BANNER_OFFSET, "header banner offset");
        if (offset == 0) {
            data.has_banner = false;
            return;
        }
        data.banner = decode_banner(bytes, offset);
    }

    std::shared_ptr<const std::vector<uint8_t>> image;
    std::span<const uint8_t> bytes;
    lxbase::ByteReader r;
    RomData data;
    Region fat;
    size_t fat_count = 0;
    std::vector<bool> file_used;
};

}  // namespace

RomData read_rom(std::shared_ptr<const std::vector<uint8_t>> image) {
    try {
        return ImageReader(std::move(image)).read();
    } catch (const StructureError&) {
        throw;
    } catch (const lxbase::FormatError& e) {
        std::string message = e.what();
        if (message.rfind("NDS: ", 0) == 0) message.erase(0, 5);
        throw StructureError(message);
    }
}

}  // namespace nds::detail
