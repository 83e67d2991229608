#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nds/blob.h"
#include "nds/file_tree.h"
#include "nds/rom.h"

namespace nds::detail {

// Everything a Rom holds; the reader fills it and the writer lays it out.
struct RomData {
    std::shared_ptr<const std::vector<uint8_t>> image;  // the image as read; views point into it
    Header header;
    Blob arm9;
    Blob arm7;
    std::vector<uint8_t> arm9_footer;
    std::map<uint32_t, Overlay> arm9_overlays;
    std::map<uint32_t, Overlay> arm7_overlays;
    FileTree tree;
    // File ids as read. The FAT had `read_file_count` entries; every one of them keeps its id on
    // write. Overlays keep theirs (overlay id -> file id); FAT entries that neither an overlay
    // nor a name refers to are kept by id with their bytes (games reach those by id alone).
    uint32_t read_file_count = 0;
    std::map<uint32_t, uint32_t> arm9_overlay_file_ids;
    std::map<uint32_t, uint32_t> arm7_overlay_file_ids;
    std::map<uint32_t, Blob> unnamed_files;
    Banner banner;
    bool has_banner = true;  // false for images read with banner offset 0, until a banner is set
};

}  // namespace nds::detail
