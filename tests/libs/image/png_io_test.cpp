/*
 * Tests PNG reading and writing in the image library: round trips of indexed and RGBA images,
 * decoding of colour types the writer never emits, rejection of broken files with a FormatError of
 * kind "PNG", a random mutation sweep, and file errors. PngBuilder writes the signature and then
 * one chunk per call, each with its length, type, data and zlib CRC. A test calls ihdr, any extra
 * chunks, idat, and finish, which appends IEND and returns the bytes. fix_crcs walks the same
 * chunk layout after a mutation, so the decoder sees the damaged content rather than a checksum
 * mismatch.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/image.h"
#include "support/mutation_sweep.h"

namespace {

using lximage::Image;
using lximage::Rgba;

// Builds PNG files byte by byte, so tests can make colour types and broken files that our writer
// never produces.
class PngBuilder {
public:
    // Every PNG opens with these 8 signature bytes, and each chunk is appended after them.
    PngBuilder() { bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

    // A chunk is a 4-byte big-endian length counting only the data, then the type, the data and a
    // CRC. `start` marks the type so that the CRC covers type and data but not the length.
    PngBuilder& chunk(const char* type, const std::vector<uint8_t>& data) {
        put32(static_cast<uint32_t>(data.size()));
        const size_t start = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        put32(static_cast<uint32_t>(crc32(0, bytes.data() + start, static_cast<uInt>(bytes.size() - start))));
        return *this;
    }
    // IHDR data is 13 bytes: width, height, bit depth, colour type, then compression, filter and
    // interlace methods, all three written as 0.
    PngBuilder& ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t color_type) {
        std::vector<uint8_t> d;
        append32(d, w);
        append32(d, h);
        d.insert(d.end(), {depth, color_type, 0, 0, 0});
        return chunk("IHDR", d);
    }
    // `rows` are the raw scanlines without filter bytes; each gets filter type 0.
    PngBuilder& idat(const std::vector<std::vector<uint8_t>>& rows) {
        std::vector<uint8_t> raw;
        for (const auto& row : rows) {
            // Filter byte 0 means the row is stored unchanged, so the expected pixels can be
            // written directly in the tests.
            raw.push_back(0);
            raw.insert(raw.end(), row.begin(), row.end());
        }
        // compressBound gives the largest possible output. compress writes the real size back into
        // `size`, and resize trims the buffer to it.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::vector<uint8_t> packed(size);
        compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
        packed.resize(size);
        return chunk("IDAT", packed);
    }
    std::vector<uint8_t> finish() {
        chunk("IEND", {});
        return bytes;
    }

    // Big-endian, as PNG requires: 0x01020304 becomes 01 02 03 04.
    static void append32(std::vector<uint8_t>& d, uint32_t v) {
        d.insert(d.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }

private:
    void put32(uint32_t v) { append32(bytes, v); }
    std::vector<uint8_t> bytes;
};

// Recomputes every chunk's CRC so mutations reach the decoder instead of stopping at the checksum.
void fix_crcs(std::vector<uint8_t>& png) {
    // Chunks start after the 8-byte signature, and a whole chunk needs at least 12 bytes (length,
    // type, CRC) even with no data.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        // The loop condition already guarantees at + 12 <= size, so this subtraction cannot wrap.
        // A mutated length that runs past the end stops the walk, and later bytes keep their old
        // CRCs.
        if (length > png.size() - at - 12) return;
        // The CRC covers the 4 type bytes plus `length` data bytes, starting just after the length
        // field.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, length + 4));
        const size_t crc_at = at + 8 + length;
        png[crc_at] = uint8_t(crc >> 24);
        png[crc_at + 1] = uint8_t(crc >> 16);
        png[crc_at + 2] = uint8_t(crc >> 8);
        png[crc_at + 3] = uint8_t(crc);
        at = crc_at + 4;
    }
}

// Palette entry i is derived from i: red wraps modulo 256 (i = 7 gives 259, stored as 3), entry 0
// has alpha 0 so transparency is exercised, and the others get alpha 255 - i % 3. Pixel (2, 1)
// with 16 colours takes index (6 + 5) % 16 = 11, and the modulo keeps every index below `colors`.
Image gradient_indexed(int w, int h, size_t colors) {
    std::vector<Rgba> palette;
    for (size_t i = 0; i < colors; ++i)
        palette.push_back({uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11), uint8_t(i == 0 ? 0 : 255 - i % 3)});
    Image img = Image::new_indexed(w, h, palette);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set_index(x, y, uint8_t((x * 3 + y * 5) % colors));
    return img;
}

TEST(Png, IndexedRoundTripKeepsPaletteSizeAndTransparency) {
    // Sizes around each bit depth the writer picks.
    for (size_t colors : {1u, 2u, 3u, 4u, 16u, 17u, 200u, 256u}) {
        SCOPED_TRACE(colors);
        const Image img = gradient_indexed(13, 7, colors);
        const Image back = Image::read_png(img.to_png());
        ASSERT_TRUE(back.is_indexed());
        // The palette must come back with exactly the entries given, not padded up to the size of
        // the bit depth.
        EXPECT_EQ(back.palette().size(), colors);
        EXPECT_EQ(back, img);
    }
}

TEST(Png, IndexedWriteAddsEntriesForIndicesPastThePalette) {
    // A one-entry palette with pixel index 5: after the round trip the palette holds 6 entries, so
    // index 5 is covered, and both images give the same RGBA pixels.
    Image img = Image::new_indexed(2, 1, {{1, 2, 3, 255}});
    img.set_index(1, 0, 5);
    const Image back = Image::read_png(img.to_png());
    ASSERT_EQ(back.palette().size(), 6u);
    EXPECT_EQ(back.to_rgba(), img.to_rgba());
}

TEST(Png, RgbaRoundTrip) {
    Image img = Image::new_rgba(17, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            img.set_rgba(x, y, {uint8_t(x * 15), uint8_t(y * 28), uint8_t(x ^ y), uint8_t(x * y)});
    EXPECT_EQ(Image::read_png(img.to_png()), img);
    // Writing a zero-width image throws ImageError rather than producing a file.
    EXPECT_THROW(Image::new_rgba(0, 3).to_png(), lximage::ImageError);
}

TEST(Png, OtherColourTypesBecomeRgba) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        Rgba first, second;  // the two pixels of the 2x1 image
    };
    std::vector<uint8_t> trns_rgb{0, 10, 0, 20, 0, 30};
    const Case cases[] = {
        {"gray 1-bit", PngBuilder().ihdr(2, 1, 1, 0).idat({{0x40}}).finish(), {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"gray 8-bit with tRNS",
         PngBuilder().ihdr(2, 1, 8, 0).chunk("tRNS", {0, 7}).idat({{7, 9}}).finish(),
         {7, 7, 7, 0},
         {9, 9, 9, 255}},
        {"gray+alpha",
         PngBuilder().ihdr(2, 1, 8, 4).idat({{50, 60, 70, 80}}).finish(),
         {50, 50, 50, 60},
         {70, 70, 70, 80}},
        {"RGB with tRNS",
         PngBuilder().ihdr(2, 1, 8, 2).chunk("tRNS", trns_rgb).idat({{10, 20, 30, 1, 2, 3}}).finish(),
         {10, 20, 30, 0},
         {1, 2, 3, 255}},
        {"RGBA 16-bit",
         PngBuilder().ihdr(2, 1, 16, 6).idat({{255, 255, 0, 0, 128, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}}).finish(),
         {255, 0, 128, 255},
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image img = Image::read_png(c.png);
        ASSERT_EQ(img.mode(), Image::Mode::RGBA);
        ASSERT_EQ(img.width(), 2);
        EXPECT_EQ(img.get_rgba(0, 0), c.first);
        EXPECT_EQ(img.get_rgba(1, 0), c.second);
    }
}

TEST(Png, HostileFilesThrowFormatError) {
    // Six bytes make two RGB entries, so index 2 in the "index past the palette" case has no
    // colour.
    const std::vector<uint8_t> plte{1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"index past the palette", PngBuilder().ihdr(2, 1, 8, 3).chunk("PLTE", plte).idat({{0, 2}}).finish()},
        {"palette missing", PngBuilder().ihdr(2, 1, 8, 3).idat({{0, 1}}).finish()},
        {"too wide", PngBuilder().ihdr(Image::MAX_PNG_SIDE + 1, 1, 8, 0).idat({{0}}).finish()},
        // Passes the side limit, but no deflate stream of this size could hold 16384 x 16384 pixels.
        {"too big for the data", PngBuilder().ihdr(16384, 16384, 8, 6).idat({{0}}).finish()},
        {"rows missing", PngBuilder().ihdr(4, 4, 8, 0).idat({{1, 2, 3, 4}}).finish()},
        {"no IDAT", PngBuilder().ihdr(4, 4, 8, 0).finish()},
        {"bad bit depth", PngBuilder().ihdr(2, 1, 3, 0).idat({{0}}).finish()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Image::read_png(c.png);
            // ADD_FAILURE lets the remaining cases run. Any exception other than FormatError
            // escapes and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const lxbase::FormatError& e) {
            EXPECT_EQ(e.kind(), "PNG");
        }
    }
}

TEST(Png, MutationSweep) {
    const std::vector<std::vector<uint8_t>> inputs{gradient_indexed(24, 16, 16).to_png(),
                                                   gradient_indexed(24, 16, 200).to_rgba().to_png()};
    // A different seed for each input makes the two sweeps differ, while each stays reproducible.
    uint32_t seed = 1;
    for (const auto& valid : inputs) {
        auto result = lxtest::mutation_sweep(
            valid,
            [](std::vector<uint8_t> bytes) {
                // Without fixing the CRCs, almost every mutation would be rejected at the checksum
                // and never reach the decoder.
                fix_crcs(bytes);
                const Image img = Image::read_png(bytes);
                if (img.is_indexed()) {
                    // An accepted indexed image must keep every pixel index inside its palette.
                    // ASSERT_LT returns from the lambda on the first bad index.
                    for (uint8_t index : img.data()) ASSERT_LT(index, img.palette().size());
                }
            },
            3000, seed++);
        // gtest evaluates the streamed message only when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        // Both outcomes must occur, which shows the mutations hit both rejecting and tolerant
        // parts of the decoder.
        EXPECT_GT(result.rejected, 0u);
        EXPECT_GT(result.accepted, 0u);
    }
}

TEST(Png, FilesRoundTripAndMissingFilesRaiseFilesystemErrors) {
    // The process id keeps concurrent test runs from sharing the folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lx_png_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Image img = gradient_indexed(8, 8, 16);
    img.save_png(dir / "a.png");
    EXPECT_EQ(Image::read_png_file(dir / "a.png"), img);
    EXPECT_THROW(Image::read_png_file(dir / "missing.png"), std::filesystem::filesystem_error);
    // A missing parent folder must surface as filesystem_error, just as a missing input file does.
    EXPECT_THROW(img.save_png(dir / "no" / "such" / "dir.png"), std::filesystem::filesystem_error);
    std::filesystem::remove_all(dir);
}

}  // namespace
