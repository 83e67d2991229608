/*
 * Tests the LXAT container behind FileType::COMMON_AT with four payload kinds: uncompressed, RLE,
 * LZ and ATUPX. Compression of each kind is gated by process-wide switches, so the fixture saves
 * and restores them. Inputs from random_bytes and sprite_like drive round trips and size bounds.
 * The container helper builds raw containers for hostile and handcrafted cases that must decode or
 * fail with lxbase::FormatError. A mutation sweep checks that damaged containers never fail in any
 * other way.
 */
#include "lanternox_files/common_at/common_at_handler.h"

#include <gtest/gtest.h>

#include <random>

#include "base/byte_writer.h"
#include "lanternox_files/common_at/compression_not_allowed_error.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// The fixture stores one saved switch per entry in this order, and TearDown restores by the same
// index.
const CommonAtType ALL_KINDS[] = {CommonAtType::UNCOMPRESSED, CommonAtType::RLE, CommonAtType::LZ, CommonAtType::ATUPX};

// Every test leaves the process-wide switches as it found them.
class CommonAtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The allow switches live on the shared FileType::COMMON_AT, so changes would leak into
        // later tests without this.
        for (auto kind : ALL_KINDS) saved.push_back(FileType::COMMON_AT.is_allowed(kind));
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                FileType::COMMON_AT.allow(ALL_KINDS[i]);
            else
                FileType::COMMON_AT.disallow(ALL_KINDS[i]);
        }
    }
    std::vector<bool> saved;
};

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    // The same seed always gives the same bytes; each byte is the low 8 bits of one generator
    // output.
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Sprite-like data: rows of runs with a few distinct rows repeating far apart, so every codec
// path (literals, short runs, near and far references) is taken.
std::vector<uint8_t> sprite_like(size_t n) {
    std::vector<uint8_t> out;
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 12; ++r) {
        std::vector<uint8_t> row(64);
        size_t x = 0;
        while (x < row.size()) {
            // Runs are 1 to 9 bytes long. One value in five is a full random byte and the rest are
            // 0 to 3, which gives RLE runs and LZ literals.
            size_t run = 1 + rng() % 9;
            uint8_t v = static_cast<uint8_t>(rng() % 5 == 0 ? rng() : rng() % 4);
            for (size_t k = 0; k < run && x < row.size(); ++k) row[x++] = v;
        }
        rows.push_back(row);
    }
    // Whole 64-byte rows are appended until at least n bytes exist, then cut to n. The 12 distinct
    // rows recur at near and far distances.
    while (out.size() < n) {
        const auto& row = rows[rng() % rows.size()];
        out.insert(out.end(), row.begin(), row.end());
    }
    out.resize(n);
    return out;
}

struct Input {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<Input> inputs() {
    std::vector<uint8_t> long_distance = random_bytes(6000, 3);
    auto repeat = long_distance;
    // The second half repeats the first exactly 6000 bytes back, beyond a 4 KiB window.
    long_distance.insert(long_distance.end(), repeat.begin(), repeat.end());
    return {
        {"empty", {}},
        {"one byte", {0x42}},
        {"two equal bytes", {9, 9}},
        {"zeros", std::vector<uint8_t>(5000, 0)},
        {"random", random_bytes(3001, 1)},
        {"sprite-like", sprite_like(20000)},
        {"repeat beyond 4 KiB", long_distance},
        {"128 literals then a run",
         [] {
             auto v = random_bytes(128, 5);
             // 128 random bytes, then a run of 300 0xAB.
             v.insert(v.end(), 300, 0xAB);
             return v;
         }()},
    };
}

TEST_F(CommonAtTest, EveryKindRoundTripsThroughTheContainer) {
    // ATUPX is switched on for the whole test; TearDown puts back the saved state.
    FileType::COMMON_AT.allow(CommonAtType::ATUPX);
    for (auto kind : ALL_KINDS) {
        for (const auto& input : inputs()) {
            SCOPED_TRACE(std::string(common_at_type_name(kind)) + " / " + input.name);
            CommonAt at = FileType::COMMON_AT.compress(input.data, kind);
            EXPECT_EQ(at.type, kind);
            EXPECT_EQ(at.decompressed_size, input.data.size());
            auto bytes = FileType::COMMON_AT.serialize(at);
            auto read = FileType::COMMON_AT.deserialize(bytes);
            // The container must survive a serialize and deserialize unchanged, and then
            // decompress to the input.
            EXPECT_EQ(*read, at);
            EXPECT_EQ(read->decompress(), input.data);
        }
    }
}

TEST_F(CommonAtTest, CompressingKindsShrinkRepetitiveData) {
    FileType::COMMON_AT.allow(CommonAtType::ATUPX);
    const auto zeros = std::vector<uint8_t>(8192, 0);
    const auto sprite = sprite_like(20000);
    for (auto kind : {CommonAtType::RLE, CommonAtType::LZ, CommonAtType::ATUPX}) {
        SCOPED_TRACE(common_at_type_name(kind));
        // 8192 zeros must shrink below 1024 bytes, and sprite-like data below three quarters of
        // its size.
        EXPECT_LT(FileType::COMMON_AT.compress(zeros, kind).payload.size(), zeros.size() / 8);
        EXPECT_LT(FileType::COMMON_AT.compress(sprite, kind).payload.size(), sprite.size() * 3 / 4);
    }
    // Only the wide window reaches a repeat 6000 bytes back.
    auto far = random_bytes(6000, 3);
    far.insert(far.end(), far.begin(), far.end());
    // 12000 bytes of which half repeats. ATUPX reaches the repeat and stays under 7000 bytes,
    // while LZ cannot and grows past 13000 on the random data.
    EXPECT_LT(FileType::COMMON_AT.compress(far, CommonAtType::ATUPX).payload.size(), 7000u);
    EXPECT_GT(FileType::COMMON_AT.compress(far, CommonAtType::LZ).payload.size(), 13000u);
}

TEST_F(CommonAtTest, AtupxIsGuardedForWritingOnly) {
    FileType::COMMON_AT.disallow(CommonAtType::ATUPX);
    const auto data = sprite_like(3000);
    EXPECT_THROW(FileType::COMMON_AT.compress(data, CommonAtType::ATUPX), CompressionNotAllowedError);

    FileType::COMMON_AT.allow(CommonAtType::ATUPX);
    // The bytes are made while ATUPX is allowed, so they can be read back after it is switched
    // off.
    auto bytes = FileType::COMMON_AT.serialize(FileType::COMMON_AT.compress(data, CommonAtType::ATUPX));

    FileType::COMMON_AT.disallow(CommonAtType::ATUPX);
    EXPECT_FALSE(FileType::COMMON_AT.is_allowed(CommonAtType::ATUPX));
    EXPECT_THROW(FileType::COMMON_AT.compress(data, CommonAtType::ATUPX), CompressionNotAllowedError);
    // A ROM that already holds ATUPX containers stays readable.
    EXPECT_EQ(FileType::COMMON_AT.deserialize(bytes)->decompress(), data);
    // The other kinds are unaffected.
    EXPECT_TRUE(FileType::COMMON_AT.is_allowed(CommonAtType::LZ));
}

TEST_F(CommonAtTest, BestCompressionChoosesAmongAllowedKindsOnly) {
    auto far = random_bytes(6000, 3);
    far.insert(far.end(), far.begin(), far.end());

    FileType::COMMON_AT.disallow(CommonAtType::ATUPX);
    // With no kind given, compress picks among allowed kinds, so ATUPX cannot be chosen here even
    // though it suits this data best.
    CommonAt without = FileType::COMMON_AT.compress(far);
    EXPECT_NE(without.type, CommonAtType::ATUPX);
    EXPECT_EQ(without.decompress(), far);

    FileType::COMMON_AT.allow(CommonAtType::ATUPX);
    CommonAt with = FileType::COMMON_AT.compress(far);
    // Once allowed, ATUPX wins on data whose only repeat lies 6000 bytes back.
    EXPECT_EQ(with.type, CommonAtType::ATUPX);
    EXPECT_EQ(with.decompress(), far);

    for (auto kind : ALL_KINDS) FileType::COMMON_AT.disallow(kind);
    // With every kind disallowed, nothing can be chosen and compress throws.
    EXPECT_THROW(FileType::COMMON_AT.compress(far), CompressionNotAllowedError);
}

// Kind numbers follow the case names below: 0 uncompressed, 1 RLE, 2 LZ, 3 ATUPX.
std::vector<uint8_t> container(uint8_t kind, uint32_t size, const std::vector<uint8_t>& payload,
                               const char* magic = "LXAT", uint8_t version = 1) {
    lxbase::ByteWriter w;
    // The header is the 4-byte magic, version, kind, a zero u16, the declared decompressed size
    // and the payload length, followed by the payload.
    w.bytes({reinterpret_cast<const uint8_t*>(magic), 4});
    w.u8(version);
    w.u8(kind);
    w.u16(0);
    w.u32(size);
    w.u32(static_cast<uint32_t>(payload.size()));
    w.bytes(payload);
    return w.take();
}

TEST_F(CommonAtTest, HostileContainersFailWithFormatError) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // An LZ container whose declared payload is followed by one extra byte.
    auto with_stray_byte = container(2, 1, {0x00, 0x41});
    with_stray_byte.push_back(0);
    const std::vector<Case> cases = {
        {"wrong magic", container(0, 1, {1}, "LXAX")},
        {"future version", container(0, 1, {1}, "LXAT", 2)},
        {"unknown kind", container(9, 1, {1})},
        {"declared size above the maximum", container(1, CommonAt::MAX_DECOMPRESSED_SIZE + 1, {0xFF, 0})},
        {"payload size past the end",
         [] {
             auto v = container(0, 4, {1, 2, 3, 4});
             v.resize(v.size() - 2);
             return v;
         }()},
        {"bytes after the payload", with_stray_byte},
        {"uncompressed size mismatch", container(0, 5, {1, 2, 3, 4})},
        {"RLE run past the declared size", container(1, 4, {0x85, 7})},
        {"RLE literals past the payload", container(1, 10, {0x09, 1, 2})},
        {"RLE payload ends early", container(1, 16 << 20, {0xFF, 0})},
        {"RLE bytes after the declared size", container(1, 1, {0x00, 5, 0x00, 6})},
        {"LZ reference before the start", container(2, 8, {0x01, 0x00, 0x00})},
        {"LZ reference past the declared size", container(2, 4, {0x02, 7, 0x00, 0xF0})},
        {"LZ flags without items", container(2, 3, {0x00, 1})},
        {"LZ bytes after the declared size", container(2, 1, {0x00, 1, 2})},
        {"ATUPX reference before the start", container(3, 8, {0x02, 1, 0xFF, 0xFF, 0})},
        {"ATUPX length past the declared size", container(3, 10, {0x02, 1, 0, 0, 200})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Either deserialize or decompress may throw, but the error must be lxbase::FormatError.
        EXPECT_THROW(FileType::COMMON_AT.deserialize(c.bytes)->decompress(), lxbase::FormatError);
    }
}

TEST_F(CommonAtTest, HandcraftedPayloadsDecodeAsDocumented) {
    // A literal, then a reference one byte back for 5 bytes: runs are overlapping copies.
    EXPECT_EQ(FileType::COMMON_AT.deserialize(container(2, 6, {0x02, 'a', 0x00, 0x20}))->decompress(),
              std::vector<uint8_t>(6, 'a'));
    // RLE: two literals, then 'z' three times.
    EXPECT_EQ(FileType::COMMON_AT.deserialize(container(1, 5, {0x01, 'x', 'y', 0x80, 'z'}))->decompress(),
              (std::vector<uint8_t>{'x', 'y', 'z', 'z', 'z'}));
    // ATUPX: a reference of length 3 + 255 two bytes back.
    auto out = FileType::COMMON_AT.deserialize(container(3, 260, {0x04, 'p', 'q', 0x01, 0x00, 0xFF}))->decompress();
    ASSERT_EQ(out.size(), 260u);
    // Even positions hold 'p' and odd positions hold 'q'.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 2 ? 'q' : 'p');
}

TEST_F(CommonAtTest, MutatedContainersNeverEscapeFormatError) {
    FileType::COMMON_AT.allow(CommonAtType::ATUPX);
    const auto data = sprite_like(6000);
    for (auto kind : ALL_KINDS) {
        SCOPED_TRACE(common_at_type_name(kind));
        auto bytes = FileType::COMMON_AT.serialize(FileType::COMMON_AT.compress(data, kind));
        auto result = lxtest::mutation_sweep(
            bytes, [](std::vector<uint8_t> input) { FileType::COMMON_AT.deserialize(input)->decompress(); }, 3000,
            static_cast<uint32_t>(kind) + 11);
        // Any failure other than FormatError lands in unexpected; front() only runs when the
        // expectation fails.
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        EXPECT_GT(result.rejected, 0u);
    }
}

}  // namespace
}  // namespace lanternox_files
