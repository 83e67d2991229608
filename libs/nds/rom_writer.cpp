#include "nds/rom_writer.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "base/byte_writer.h"
#include "base/crc16.h"
#include "base/hex.h"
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
//   every other file (named or not) in file id order
//
// Bytes that two file ids share (the same bytes of the image as read, or of one file) are laid
// out once and both FAT entries point at them.
//
// File ids. The image as read had N FAT entries; ids 0..N-1 stay with what held them: each
// overlay keeps its id, each named file keeps its id, and FAT entries that nothing names keep
// theirs with their bytes. So saving an unedited image gives the same FAT, in the same order,
// and editing, growing or shrinking a file moves no id. New ids start at N, in this order: new
// files of the folder whose ids ended at N-1 (it can grow in place), then new ARM9 and ARM7
// overlays, then every folder whose files need new ids, in folder id order, its files in table
// order. A new Rom has N = 0, so its ids are overlays first, then the files folder by folder.
//
// The file name table gives each folder one run of consecutive ids, in table order. A file
// created in a folder whose run does not end at N-1 therefore cannot take a new id behind that
// run without moving some other id: instead the folder's files all take new ids at the end,
// and the ids they leave keep pointing at their bytes (FAT entries that no name refers to
// any more), so a game that reaches them by id still finds the same files.
//
// Folders keep the order of the ids they were read with; created folders come after them.
//
// Header fields rewritten: title, game code, maker code, unit code, device capacity (smallest
// n with 128 KiB << n >= image size), ROM version, ARM9/ARM7 offset, entry, RAM address and
// size, FNT/FAT/overlay table offsets and sizes, banner offset, total used ROM size (the image
// size: nothing follows the last file), header size (0x4000) and header CRC.

namespace {

using lxbase::hex;
constexpr uint32_t NO_ID = FileTree::NO_ID;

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

// Where the bytes of a file id are laid out.
enum class Region : uint8_t { FILES, ARM9_OVERLAYS, ARM7_OVERLAYS };

struct Numbering {
    std::vector<std::span<const uint8_t>> files;     // by file id
    std::vector<Region> region;                      // by file id
    std::vector<uint32_t> folder_first;              // by tree folder index: the folder's first file id
    std::map<uint32_t, uint32_t> arm9_overlay_file;  // overlay id -> file id
    std::map<uint32_t, uint32_t> arm7_overlay_file;
};

std::vector<uint32_t> files_of(const FileTree& tree, uint32_t folder) {
    std::vector<uint32_t> out;
    for (const auto& entry : tree.folder_at(folder).entries) {
        if (!entry.is_folder) out.push_back(entry.index);
    }
    return out;
}

// Gives every file its id; see the comment at the top.
Numbering number_files(const RomData& data, const std::vector<uint32_t>& folder_order) {
    const FileTree& tree = data.tree;
    const uint32_t read_count = data.read_file_count;
    Numbering out;
    out.files.resize(read_count);
    out.region.resize(read_count, Region::FILES);
    out.folder_first.assign(tree.folder_count(), 0);
    auto put = [&](uint32_t id, std::span<const uint8_t> bytes, Region region) {
        out.files[id] = bytes;
        out.region[id] = region;
    };
    uint32_t next = read_count;
    auto fresh = [&](std::span<const uint8_t> bytes, Region region) {
        if (next >= layout::MAX_FILES) throw RomError("the ROM has more files than the 61440 the format can number");
        out.files.push_back(bytes);
        out.region.push_back(region);
        return next++;
    };
    auto read_id = [&](uint32_t id) { return id < read_count ? id : NO_ID; };

    // Ids as read.
    auto keep_overlays = [&](const std::map<uint32_t, Overlay>& overlays, const std::map<uint32_t, uint32_t>& ids,
                             std::map<uint32_t, uint32_t>& file_of, Region region) {
        for (const auto& [id, overlay] : overlays) {
            auto found = ids.find(id);
            if (found == ids.end() || read_id(found->second) == NO_ID) continue;
            file_of[id] = found->second;
            put(found->second, overlay.data, region);
        }
    };
    keep_overlays(data.arm9_overlays, data.arm9_overlay_file_ids, out.arm9_overlay_file, Region::ARM9_OVERLAYS);
    keep_overlays(data.arm7_overlays, data.arm7_overlay_file_ids, out.arm7_overlay_file, Region::ARM7_OVERLAYS);
    for (const auto& [id, blob] : data.unnamed_files) {
        if (read_id(id) != NO_ID) put(id, blob.view(), Region::FILES);
    }
    std::vector<uint32_t> renumbered;  // folders whose files take new ids, in folder order
    std::optional<uint32_t> growing;   // the folder whose run ends at read_count and gains files
    size_t growing_kept = 0;
    for (uint32_t f : folder_order) {
        std::vector<uint32_t> files = files_of(tree, f);
        uint32_t first = files.empty() ? NO_ID : read_id(tree.read_id_at(files[0]));
        // A folder read without files keeps whatever first id the image gave it.
        if (first == NO_ID) first = tree.folder_at(f).read_first_id;
        size_t kept = 0;
        while (first != NO_ID && kept < files.size() && tree.read_id_at(files[kept]) == first + kept) ++kept;
        bool rest_new = std::all_of(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end(),
                                    [&](uint32_t file) { return read_id(tree.read_id_at(file)) == NO_ID; });
        if (first != NO_ID && kept == files.size()) {
            out.folder_first[f] = first;
        } else if (first != NO_ID && rest_new && first + kept == read_count && !growing) {
            out.folder_first[f] = first;
            growing = f;
            growing_kept = kept;
        } else {
            renumbered.push_back(f);
            for (uint32_t file : files) {
                if (uint32_t id = read_id(tree.read_id_at(file)); id != NO_ID)
                    put(id, tree.file_at(file).view(), Region::FILES);
            }
            continue;
        }
        for (size_t i = 0; i < kept; ++i)
            put(first + static_cast<uint32_t>(i), tree.file_at(files[i]).view(), Region::FILES);
    }

    // New ids.
    if (growing) {
        std::vector<uint32_t> files = files_of(tree, *growing);
        for (size_t i = growing_kept; i < files.size(); ++i) fresh(tree.file_at(files[i]).view(), Region::FILES);
    }
    for (const auto& [id, overlay] : data.arm9_overlays) {
        if (!out.arm9_overlay_file.contains(id)) out.arm9_overlay_file[id] = fresh(overlay.data, Region::ARM9_OVERLAYS);
    }
    for (const auto& [id, overlay] : data.arm7_overlays) {
        if (!out.arm7_overlay_file.contains(id)) out.arm7_overlay_file[id] = fresh(overlay.data, Region::ARM7_OVERLAYS);
    }
    for (uint32_t f : renumbered) {
        out.folder_first[f] = next;
        for (uint32_t file : files_of(tree, f)) fresh(tree.file_at(file).view(), Region::FILES);
    }
    return out;
}

// Folders in the order of their ids: as read, then created ones.
std::vector<uint32_t> folder_order(const FileTree& tree) {
    size_t count = tree.folder_count();
    if (count > layout::MAX_FOLDERS) {
        throw RomError("the ROM has " + std::to_string(count) + " folders; the file name table holds 4096");
    }
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return tree.folder_at(a).order_key < tree.folder_at(b).order_key; });
    return order;
}

std::vector<uint8_t> build_fnt(const FileTree& tree, const std::vector<uint32_t>& order,
                               const std::vector<uint32_t>& folder_first) {
    size_t count = order.size();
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
        w.patch_u32(k * layout::FNT_DIR_ENTRY, static_cast<uint32_t>(w.size()));
        w.patch_u16(k * layout::FNT_DIR_ENTRY + 4, static_cast<uint16_t>(folder_first[f]));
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
            }
        }
        w.u8(0);
    }
    return w.take();
}

std::vector<uint8_t> overlay_table(const std::map<uint32_t, Overlay>& overlays,
                                   const std::map<uint32_t, uint32_t>& file_ids) {
    lxbase::ByteWriter w(overlays.size() * layout::OVT_ENTRY);
    for (const auto& [id, overlay] : overlays) {
        w.u32(overlay.id);
        w.u32(overlay.ram_address);
        w.u32(overlay.ram_size);
        w.u32(overlay.bss_size);
        w.u32(overlay.static_init_start);
        w.u32(overlay.static_init_end);
        w.u32(file_ids.at(id));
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
    std::vector<uint32_t> order = folder_order(data.tree);
    Numbering ids = number_files(data, order);
    std::vector<uint8_t> fnt = build_fnt(data.tree, order, ids.folder_first);
    std::vector<uint8_t> banner;
    if (data.has_banner) banner = encode_banner(data.banner);
    auto arm9 = data.arm9.view();
    auto arm7 = data.arm7.view();
    size_t arm9_overlay_count = data.arm9_overlays.size();
    size_t arm7_overlay_count = data.arm7_overlays.size();
    size_t file_count = ids.files.size();

    // Offsets first: the header, FAT and tables point at everything else.
    uint64_t cursor = layout::HEADER_AREA;
    auto place = [&](uint64_t size) {
        uint64_t at = align(cursor);
        cursor = at + size;
        return at;
    };
    std::vector<uint64_t> file_at(file_count);
    std::vector<bool> laid_out(file_count, false);  // false for ids that share bytes laid out before
    std::map<std::pair<const uint8_t*, size_t>, uint64_t> placed;
    auto place_file = [&](uint32_t id) {
        auto bytes = ids.files[id];
        if (!bytes.empty()) {
            auto [found, added] = placed.try_emplace({bytes.data(), bytes.size()}, 0);
            if (!added) {
                file_at[id] = found->second;
                return;
            }
            found->second = file_at[id] = place(bytes.size());
        } else {
            file_at[id] = place(0);
        }
        laid_out[id] = true;
    };
    uint64_t arm9_at = place(arm9.size() + data.arm9_footer.size());
    uint64_t ovt9_at = arm9_overlay_count ? place(arm9_overlay_count * layout::OVT_ENTRY) : 0;
    for (const auto& [overlay, id] : ids.arm9_overlay_file) place_file(id);
    uint64_t arm7_at = place(arm7.size());
    uint64_t ovt7_at = arm7_overlay_count ? place(arm7_overlay_count * layout::OVT_ENTRY) : 0;
    for (const auto& [overlay, id] : ids.arm7_overlay_file) place_file(id);
    uint64_t fnt_at = place(fnt.size());
    uint64_t fat_at = place(file_count * layout::FAT_ENTRY);
    uint64_t banner_at = data.has_banner ? place(banner.size()) : 0;
    for (uint32_t id = 0; id < file_count; ++id) {
        if (ids.region[id] == Region::FILES) place_file(id);
    }
    uint64_t total = cursor;
    if (total > UINT32_MAX) throw RomError("the image would take " + hex(total) + " bytes, more than 4 GiB");
    auto u32 = [](uint64_t value) { return static_cast<uint32_t>(value); };

    std::vector<uint8_t> fat(file_count * layout::FAT_ENTRY);
    for (size_t i = 0; i < file_count; ++i) {
        lxbase::put_u32(fat, i * layout::FAT_ENTRY, u32(file_at[i]));
        lxbase::put_u32(fat, i * layout::FAT_ENTRY + 4, u32(file_at[i] + ids.files[i].size()));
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
    lxbase::put_u32(header, layout::FNT_SIZE, u32(fnt.size()));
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
    out.pieces.reserve(2 * file_count + 16);
    Assembler image(out);
    auto put_file = [&](uint32_t id) {
        if (laid_out[id]) image.put(ids.files[id], file_at[id]);
    };
    image.put(keep(std::move(header)), 0);
    image.put(arm9, arm9_at);
    image.put(data.arm9_footer, arm9_at + arm9.size());
    if (arm9_overlay_count) image.put(keep(overlay_table(data.arm9_overlays, ids.arm9_overlay_file)), ovt9_at);
    for (const auto& [overlay, id] : ids.arm9_overlay_file) put_file(id);
    image.put(arm7, arm7_at);
    if (arm7_overlay_count) image.put(keep(overlay_table(data.arm7_overlays, ids.arm7_overlay_file)), ovt7_at);
    for (const auto& [overlay, id] : ids.arm7_overlay_file) put_file(id);
    image.put(keep(std::move(fnt)), fnt_at);
    image.put(keep(std::move(fat)), fat_at);
    if (data.has_banner) image.put(keep(std::move(banner)), banner_at);
    for (uint32_t id = 0; id < file_count; ++id) {
        if (ids.region[id] == Region::FILES) put_file(id);
    }
    return out;
}

std::vector<uint8_t> to_bytes(const ImageLayout& layout) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(layout.size));
    for (auto piece : layout.pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

}  // namespace nds::detail
