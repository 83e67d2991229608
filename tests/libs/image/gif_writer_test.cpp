/*
 * Checks save_animated_gif by reading its files back through giflib. read_gif opens and slurps a
 * file into a handle that GifCloser closes; colour_at turns one pixel of one frame into a colour
 * by way of the frame's control block and colour map. The tests cover frame size, delay, per-pixel
 * transparency from RGBA and indexed frames, the loop-forever block, colour reduction of a rich
 * frame, and refusal of bad input without leaving a file.
 */
#include "image/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lximage {
namespace {

struct GifCloser {
    // The close error code is collected and ignored, since the deleter runs only at cleanup.
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using ReadGif = std::unique_ptr<GifFileType, GifCloser>;

ReadGif read_gif(const std::filesystem::path& path) {
    int error = 0;
    ReadGif gif(DGifOpenFileName(path.c_str(), &error));
    // Returns null when either opening or reading all frames fails, so callers test the handle
    // before use.
    if (!gif || DGifSlurp(gif.get()) != GIF_OK) return nullptr;
    return gif;
}

// The colour the reader sees at (x, y) of frame `f`, or nothing for a transparent pixel.
std::optional<Rgba> colour_at(GifFileType* gif, int f, int x, int y) {
    const SavedImage& image = gif->SavedImages[f];
    GraphicsControlBlock control;
    // Fills the frame's graphics control block; TransparentColor is the index the reader treats as
    // see-through.
    DGifSavedExtensionToGCB(gif, f, &control);
    const int index = image.RasterBits[y * image.ImageDesc.Width + x];
    if (index == control.TransparentColor) return std::nullopt;
    // A frame's own colour map takes precedence over the file's global one.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifColorType c = map->Colors[index];
    return Rgba{c.Red, c.Green, c.Blue, 255};
}

// A folder of each test's own: CTest runs the tests of this program side by side.
class GifWriterTest : public ::testing::Test {
protected:
    lxtest::TempDir temp;
    // Declared after temp so it binds to a path that already exists; members are built in order of
    // declaration.
    const std::filesystem::path& dir = temp.path();
};

TEST_F(GifWriterTest, FramesKeepTheirColoursDurationAndLoopForever) {
    // Opaque fill with one fully transparent pixel at (1, 0), which must come out as the
    // transparent index.
    Image first = Image::new_rgba(3, 2, {10, 20, 30, 255});
    first.set_rgba(1, 0, {0, 0, 0, 0});
    // Palette entry 0 is transparent and the fill index is 1; pixel (2, 1) is then set back to
    // entry 0.
    Image second = Image::new_indexed(3, 2, {{0, 0, 0, 0}, {200, 100, 50, 255}}, 1);
    second.set_index(2, 1, 0);
    const auto path = dir / "map.gif";
    // A duration of 100 is stored as 10 hundredths of a second, so the unit passed in is
    // milliseconds.
    save_animated_gif(path, {first, second}, 100);

    auto gif = read_gif(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 3);
    EXPECT_EQ(gif->SHeight, 2);
    ASSERT_EQ(gif->ImageCount, 2);
    for (int f = 0; f < 2; ++f) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), f, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 10) << f;  // hundredths of a second
    }
    EXPECT_EQ(colour_at(gif.get(), 0, 0, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(colour_at(gif.get(), 0, 1, 0), std::nullopt);
    EXPECT_EQ(colour_at(gif.get(), 1, 0, 1), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(colour_at(gif.get(), 1, 2, 1), std::nullopt);

    // The loop block: repeat count 0.
    bool loops_forever = false;
    const auto& blocks = gif->SavedImages[0];
    // Stops one short of the end because the loop count lives in the block after the application
    // block.
    for (int i = 0; i + 1 < blocks.ExtensionBlockCount; ++i) {
        const ExtensionBlock& b = blocks.ExtensionBlocks[i];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0") {
            const ExtensionBlock& data = blocks.ExtensionBlocks[i + 1];
            // The data sub-block is id 1 followed by a 16-bit little-endian repeat count; 0, 0
            // means repeat without end.
            loops_forever = data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
    }
    EXPECT_TRUE(loops_forever);
}

TEST_F(GifWriterTest, AFrameOfManyColoursIsReducedNotRefused) {
    Image rich = Image::new_rgba(32, 32);
    for (int y = 0; y < 32; ++y) {
        // Steps of 8 on red and green give 32 x 32 = 1024 different colours, more than one GIF
        // colour table holds, so the writer must reduce them.
        for (int x = 0; x < 32; ++x) rich.set_rgba(x, y, {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 255, 255});
    }
    const auto path = dir / "rich.gif";
    save_animated_gif(path, {rich}, 1000);
    auto gif = read_gif(path);
    ASSERT_TRUE(gif);
    GraphicsControlBlock control;
    DGifSavedExtensionToGCB(gif.get(), 0, &control);
    EXPECT_EQ(control.DelayTime, 100);
    const auto corner = colour_at(gif.get(), 0, 31, 31);
    ASSERT_TRUE(corner);
    // The pixel at (31, 31) was 248, 248, 255; the tolerance of 36 leaves room for the reduced
    // palette.
    EXPECT_NEAR(corner->r, 248, 36);
    EXPECT_NEAR(corner->g, 248, 36);
}

TEST_F(GifWriterTest, BadInputIsRefusedWithoutAFileLeft) {
    // An empty frame list and frames of different sizes both throw ImageError before a file is
    // left behind; a missing parent folder throws filesystem_error.
    EXPECT_THROW(save_animated_gif(dir / "none.gif", {}, 100), ImageError);
    EXPECT_THROW(save_animated_gif(dir / "sizes.gif", {Image::new_rgba(2, 2), Image::new_rgba(3, 2)}, 100), ImageError);
    EXPECT_FALSE(std::filesystem::exists(dir / "sizes.gif"));
    EXPECT_THROW(save_animated_gif(dir / "missing" / "x.gif", {Image::new_rgba(2, 2)}, 100),
                 std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace lximage
