#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nds/rom_data.h"

namespace nds::detail {

// A new image as a sequence of byte ranges: the header area, tables and banner are built into
// `buffers`; binaries and files are referenced where they already are, so saving copies each
// file's bytes once (into the output vector or the file), not twice.
struct ImageLayout {
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<std::span<const uint8_t>> pieces;  // the image in order, padding included
    uint64_t size = 0;
};

// Lays every part out anew, keeping every file id of the image as read (FAT entries that nothing
// names included) and giving new files new ids after the last; a file created in a folder whose
// ids are not the last ones moves that folder's files to new ids and leaves their old ids
// pointing at the same bytes (rom_writer.cpp says why). Throws RomError when the content exceeds
// the format's limits. The pieces stay valid while `data` is alive and unchanged.
ImageLayout lay_out(const RomData& data);

std::vector<uint8_t> to_bytes(const ImageLayout& layout);

}  // namespace nds::detail
