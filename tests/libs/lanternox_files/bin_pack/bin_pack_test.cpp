/*
 * Tests the BIN_PACK container. A pack of nine items of varied lengths must write and read back
 * equal. Replaced and appended items must survive a write. An index past the end must raise
 * BinPackIndexError rather than a format error. Hand-built files with bad counts, offsets,
 * versions or magic must be refused with FormatError, and random mutations must end in either
 * refused or accepted input. sample_pack builds the shared items and pack_bytes builds the raw
 * hostile files.
 */
#include "lanternox_files/bin_pack/bin_pack_handler.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "base/byte_writer.h"
#include "lanternox_files/bin_pack/bin_pack_index_error.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

BinPack sample_pack() {
    std::vector<std::vector<uint8_t>> items;
    for (size_t i = 0; i < 9; ++i) {
        // Lengths 0, 1, 3 ... exercise the padding between items; contents tell items apart.
        std::vector<uint8_t> item(i * i % 7 + (i == 0 ? 0 : 1));
        // Byte k of item i is i*31+k cut to 8 bits. Item 2, for example, holds 62 to 66, and the
        // nine first bytes 0, 31, ... 248 are all different.
        for (size_t k = 0; k < item.size(); ++k) item[k] = static_cast<uint8_t>(i * 31 + k);
        items.push_back(item);
    }
    return BinPack(items);
}

TEST(BinPack, RoundTripKeepsEveryItem) {
    const BinPack pack = sample_pack();
    auto bytes = FileType::BIN_PACK.serialize(pack);
    auto read = FileType::BIN_PACK.deserialize(bytes);
    // Both directions must agree: reading gives an equal pack, and writing that pack reproduces
    // the same bytes.
    EXPECT_EQ(*read, pack);
    EXPECT_EQ(FileType::BIN_PACK.serialize(*read), bytes);

    BinPack empty;
    // A pack with no items must still write a file that reads back with size 0.
    EXPECT_EQ(FileType::BIN_PACK.deserialize(FileType::BIN_PACK.serialize(empty))->size(), 0u);
}

TEST(BinPack, ReplacingAndAppendingItemsIsWrittenBack) {
    BinPack pack = sample_pack();
    // set replaces item 2 in place and append adds item 9, so the read pack has 10 items while
    // item 1 keeps its sample contents.
    pack.set(2, {0xAA, 0xBB});
    pack.append({1, 2, 3, 4, 5});
    auto read = FileType::BIN_PACK.deserialize(FileType::BIN_PACK.serialize(pack));
    ASSERT_EQ(read->size(), 10u);
    EXPECT_EQ(read->get(2), (std::vector<uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(read->get(9), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(read->get(1), sample_pack().get(1));
}

TEST(BinPack, IndexOutsideThePackIsItsOwnError) {
    BinPack pack = sample_pack();
    // The sample has 9 items, indices 0 to 8, so 9 is the first index out of range for get,
    // operator[] and set.
    EXPECT_THROW(pack.get(9), BinPackIndexError);
    EXPECT_THROW(pack[100], BinPackIndexError);
    EXPECT_THROW(pack.set(9, {}), BinPackIndexError);
    // The pack itself is sound, so callers can tell a bad index from a damaged file.
    static_assert(!std::is_base_of_v<lxbase::FormatError, BinPackIndexError>);
}

// Builds a raw pack: magic LXPK, a u16 of 1 and a u16 of 0, the u32 count, a u32 offset and u32
// size for each table entry, then data_size zero bytes. The fixed header is 12 bytes, so with one
// entry the data starts at 20, and with two entries at 28.
std::vector<uint8_t> pack_bytes(uint32_t count, const std::vector<std::pair<uint32_t, uint32_t>>& table,
                                size_t data_size) {
    lxbase::ByteWriter w;
    w.bytes({reinterpret_cast<const uint8_t*>("LXPK"), 4});
    w.u16(1);
    w.u16(0);
    w.u32(count);
    for (auto [offset, size] : table) {
        w.u32(offset);
        w.u32(size);
    }
    w.zeros(data_size);
    return w.take();
}

TEST(BinPack, HostilePacksFailWithFormatError) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Worked numbers: count 0x10000000 would need a 2 GiB table in a 12-byte file; {20,8} ends at
    // 28 in a 24-byte file; {12,4} lies inside the table at 12 to 20; {28,8} and {30,2} share
    // bytes 30 and 31; and 20 + 0xFFFFFFFF wraps to 19 in 32 bits.
    const std::vector<Case> cases = {
        {"count larger than the file", pack_bytes(0x10000000, {}, 0)},
        {"item past the end", pack_bytes(1, {{20, 8}}, 4)},
        {"item overlapping the table", pack_bytes(1, {{12, 4}}, 8)},
        {"items overlapping each other", pack_bytes(2, {{28, 8}, {30, 2}}, 16)},
        {"offset and size overflowing", pack_bytes(1, {{20, 0xFFFFFFFF}}, 4)},
        {"wrong version",
         [] {
             auto v = pack_bytes(0, {}, 0);
             // Byte 4 lies in the first u16 after the magic, which this case treats as the
             // version.
             v[4] = 2;
             return v;
         }()},
        {"wrong magic",
         [] {
             auto v = pack_bytes(0, {}, 0);
             v[0] = 'X';
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must throw FormatError specifically, not another exception type.
        EXPECT_THROW(FileType::BIN_PACK.deserialize(c.bytes), lxbase::FormatError);
    }
}

TEST(BinPack, MutatedPacksNeverEscapeFormatError) {
    auto bytes = FileType::BIN_PACK.serialize(sample_pack());
    // The test needs both rejected and accepted mutations, so the sweep has to reach both
    // outcomes.
    auto result = lxtest::mutation_sweep(
        bytes, [](std::vector<uint8_t> input) { FileType::BIN_PACK.deserialize(input); }, 3000, 5);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);
}

}  // namespace
}  // namespace lanternox_files
