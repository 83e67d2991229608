// The cartridge-removed picture inside ARM9 (block CartRemovedImage, type u8[n]):
// | offset | size | field                                                        |
// |--------|------|--------------------------------------------------------------|
// | 0      | c    | COMMON_AT container; its payload size says where it ends     |
// | c      | n-c  | zeros                                                        |
// Decompressed (24624 bytes): 16 colours of R, G, B (48 bytes), then 256 x 192 pixels row by
// row, 4 bits each, low nibble first.
#include "lanternox_files/hardcoded/hardcoded_cart_removed.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/binary_table.h"
#include "lanternox_files/misc_graphics/indexed16.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// 16 colours of three bytes (R, G, B) each.
constexpr size_t CART_COLOUR_BYTES = 48;
// Two pixels per byte: 256 * 192 / 2 = 24576 bytes, so a whole decompressed picture is 48 + 24576
// = 24624 bytes.
constexpr size_t CART_PIXEL_BYTES = size_t{CART_REMOVED_WIDTH} * CART_REMOVED_HEIGHT / 2;
// Container header bytes before the payload. The payload size sits at byte 12 of this header.
constexpr size_t CART_CONTAINER_HEADER = 16;

// The block's place; its type must be a byte array of any length.
std::pair<size_t, size_t> cart_removed_block(const Pmd2Data& data) {
    const auto* binary = data.bin_sections.find("arm9");
    const auto* block = binary ? binary->blocks.find("CartRemovedImage") : nullptr;
    if (block == nullptr) throw Error("The static data has no block CartRemovedImage in arm9.");
    const TableType type = TableType::parse(block->type);
    // Unlike BinaryTable::find, any element count is accepted here. The declared length must still
    // equal the parsed type's byte length, so a mismatched data file is refused.
    if (type.element != TableElement::U8 || type.byte_length() != block->length) {
        throw Error("The block CartRemovedImage of arm9 is not a byte array of its length.");
    }
    return {block->offset, block->length};
}

}  // namespace

lximage::Image HardcodedCartRemoved::get_cart_removed_data(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    const auto [offset, length] = cart_removed_block(data);
    lxbase::ByteReader block_reader(arm9, "CartRemovedImage");
    const auto block = block_reader.span_at(offset, length, "block");
    lxbase::ByteReader r(block, "CartRemovedImage");
    const uint32_t payload = r.u32_at(12, "payload size");
    // Keeps the container inside the block: a 400-byte block allows a payload of at most 384
    // bytes.
    if (payload > block.size() - CART_CONTAINER_HEADER) r.fail("payload size", 12, "runs past the block");
    // Only the header plus the payload is deserialized; the zero padding after it is left out.
    const auto container = FileType::COMMON_AT.deserialize(block.first(CART_CONTAINER_HEADER + payload));
    // Checked before decompressing, so raw is known to hold 48 palette bytes and 24576 pixel
    // bytes, which the indexing below relies on.
    if (container->decompressed_size != CART_COLOUR_BYTES + CART_PIXEL_BYTES) {
        r.fail("decompressed size", 8, "is not that of a 256x192 picture of 16 colours");
    }
    const std::vector<uint8_t> raw = container->decompress();
    Indexed16 indexed;
    // Colours are stored without alpha, so every palette entry is read back as opaque, with alpha
    // 255.
    for (size_t i = 0; i < 16; ++i) indexed.palette.push_back({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2], 255});
    // Each byte yields two pixel indices, low nibble first.
    indexed.pixels = unpack_nibbles(std::span(raw).subspan(CART_COLOUR_BYTES));
    return from_indexed16(CART_REMOVED_WIDTH, CART_REMOVED_HEIGHT, indexed);
}

void HardcodedCartRemoved::set_cart_removed_data(const lximage::Image& image, std::vector<uint8_t>& arm9,
                                                 const Pmd2Data& data) {
    const auto [offset, length] = cart_removed_block(data);
    // The size is checked first so the packed pixels come to exactly 24576 bytes.
    if (image.width() != CART_REMOVED_WIDTH || image.height() != CART_REMOVED_HEIGHT) {
        throw UserValueError("The image must be " + std::to_string(CART_REMOVED_WIDTH) + "x" +
                             std::to_string(CART_REMOVED_HEIGHT) + " pixels, not " + std::to_string(image.width()) +
                             "x" + std::to_string(image.height()) + ".");
    }
    const Indexed16 indexed = to_indexed16(image);
    std::vector<uint8_t> raw;
    raw.reserve(CART_COLOUR_BYTES + CART_PIXEL_BYTES);
    // The palette is written as R, G, B with alpha dropped, the layout get_cart_removed_data reads
    // back.
    for (const auto& colour : indexed.palette) raw.insert(raw.end(), {colour.r, colour.g, colour.b});
    const auto packed = pack_nibbles(indexed.pixels);
    raw.insert(raw.end(), packed.begin(), packed.end());
    // Compression happens before any write, so a result too large for the block throws while arm9
    // is still unchanged.
    const auto bytes = FileType::COMMON_AT.serialize(FileType::COMMON_AT.compress(raw));
    if (bytes.size() > length) {
        throw UserValueError("The image is too complex: compressed it takes " + std::to_string(bytes.size()) +
                             " bytes, but the game has room for " + std::to_string(length) + ".");
    }
    // The test is written so that offset + length cannot wrap around. It runs before the copy.
    if (offset > arm9.size() || length > arm9.size() - offset) {
        throw FormatError("CartRemovedImage", "block runs past the end of arm9");
    }
    std::copy(bytes.begin(), bytes.end(), arm9.begin() + static_cast<std::ptrdiff_t>(offset));
    // Zeros the rest of the block, so no bytes of an earlier, longer container remain behind the
    // new one.
    std::fill(arm9.begin() + static_cast<std::ptrdiff_t>(offset + bytes.size()),
              arm9.begin() + static_cast<std::ptrdiff_t>(offset + length), 0);
}

}  // namespace lanternox_files
