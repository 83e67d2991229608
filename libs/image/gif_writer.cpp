/*
 * Writes equally sized images as a looping animated GIF through giflib. to_gif_frame converts each
 * frame on its own into indices and a local colour table whose entry 0 is transparent.
 * save_animated_gif writes the screen descriptor and a loop extension, then for each frame a
 * graphics control block, an image descriptor and the pixel rows. A giflib failure closes the
 * file, removes it and throws a filesystem_error.
 */
#include "image/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace lximage {

namespace {

constexpr int TRANSPARENT_INDEX = 0;

// Packs red, green and blue into one 24-bit key and drops alpha: (255, 128, 0) gives 0xff8000.
uint32_t key_of(Rgba c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// One frame as colour indices and its colour table (index 0 transparent).
struct GifFrame {
    std::vector<GifByteType> indices;
    std::vector<GifColorType> colours{GifColorType{0, 0, 0}};
};

GifFrame to_gif_frame(const Image& frame) {
    const Image rgba = frame.is_indexed() ? frame.to_rgba() : frame;
    const auto px = rgba.data();
    const size_t count = static_cast<size_t>(rgba.width()) * static_cast<size_t>(rgba.height());
    std::map<uint32_t, int> table;
    for (size_t i = 0; i < count; ++i) {
        // Pixels with alpha below 128 become transparent and take no table entry.
        if (px[i * 4 + 3] < 128) continue;
        table.emplace(key_of({px[i * 4], px[i * 4 + 1], px[i * 4 + 2], 255}), 0);
        // Scanning stops at 256 distinct colours, one more than the 255 entries left beside the
        // transparent one.
        if (table.size() > 255) break;
    }
    GifFrame out;
    const bool reduced = table.size() > 255;
    if (reduced) {
        // A fixed table: 3 bits of red and green, 2 of blue; entry 0 stays transparent, so black
        // takes the last entry's place next to it.
        for (int i = 1; i < 256; ++i) {
            // The index bits are rrrgggbb: index 200 gives r 6, g 2, b 0, which is colour (218,
            // 72, 0).
            const int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
            out.colours.push_back(GifColorType{static_cast<GifByteType>(r * 255 / 7),
                                               static_cast<GifByteType>(g * 255 / 7),
                                               static_cast<GifByteType>(b * 255 / 3)});
        }
    } else {
        for (auto& [key, index] : table) {
            // Colours are numbered from 1 in ascending key order, because the table already starts
            // with the transparent entry.
            index = static_cast<int>(out.colours.size());
            out.colours.push_back(GifColorType{static_cast<GifByteType>(key >> 16), static_cast<GifByteType>(key >> 8),
                                               static_cast<GifByteType>(key)});
        }
    }
    out.indices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &px[i * 4];
        if (p[3] < 128) {
            out.indices[i] = TRANSPARENT_INDEX;
        } else if (reduced) {
            // A pixel maps to the fixed table through its top bits: (255, 128, 64) gives 7 << 5 |
            // 4 << 2 | 1 = 241. Black, which packs to 0, moves to 1.
            const int packed = ((p[0] >> 5) << 5) | ((p[1] >> 5) << 2) | (p[2] >> 6);
            out.indices[i] = static_cast<GifByteType>(packed == 0 ? 1 : packed);
        } else {
            out.indices[i] = static_cast<GifByteType>(table.at(key_of({p[0], p[1], p[2], 255})));
        }
    }
    // Colour tables hold a power of two of entries.
    size_t size = 2;
    while (size < out.colours.size()) size *= 2;
    // The padding is black: 6 used entries grow to 8.
    out.colours.resize(size, GifColorType{0, 0, 0});
    return out;
}

// Turns a giflib error code into a filesystem_error that carries the path and io_error.
[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(std::string("Cannot write the GIF: ") + GifErrorString(error), path,
                                            std::make_error_code(std::errc::io_error));
}

}  // namespace

void save_animated_gif(const std::filesystem::path& path, const std::vector<Image>& frames, int frame_duration_ms) {
    if (frames.empty()) throw ImageError("An animated GIF needs at least one frame.");
    const int width = frames.front().width(), height = frames.front().height();
    // GIF sizes are 16-bit fields, so each side must be 1 to 65535, and every frame must match the
    // first frame's size.
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff) throw ImageError("Unsupported GIF size.");
    for (const auto& frame : frames) {
        if (frame.width() != width || frame.height() != height) {
            throw ImageError("All frames of an animated GIF must have one size.");
        }
    }
    // Delays are counted in hundredths of a second, rounded to the nearest: 75 ms gives 8, and 0
    // ms is raised to 1.
    const int delay = std::clamp((frame_duration_ms + 5) / 10, 1, 0xffff);

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) fail(path, error);
    bool closed = false;
    // Closes the file once, removes what was written so far and throws; it never returns.
    const auto abandon = [&](int code) {
        if (!closed) EGifCloseFile(gif, &error);
        closed = true;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        fail(path, code);
    };
    EGifSetGifVersion(gif, true);
    // Sets 8 bits of colour resolution and no global colour table, since every frame brings its
    // own.
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR) abandon(gif->Error);
    // Repeat forever.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block 1, then a little-endian loop count of 0.
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        abandon(gif->Error);
    }
    for (const auto& frame : frames) {
        GifFrame converted = to_gif_frame(frame);
        GraphicsControlBlock control{};
        // Each frame's area is cleared to the background before the next frame, so transparent
        // pixels do not show the frame before.
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = TRANSPARENT_INDEX;
        GifByteType extension[4];
        const size_t extension_len = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_len), extension) == GIF_ERROR) {
            abandon(gif->Error);
        }
        // The table's size is a power of two, as to_gif_frame pads it; the map object is freed
        // with GifFreeMapObject when the iteration ends.
        std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> map(
            GifMakeMapObject(static_cast<int>(converted.colours.size()), converted.colours.data()), &GifFreeMapObject);
        if (!map || EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) == GIF_ERROR) abandon(gif->Error);
        for (int y = 0; y < height; ++y) {
            if (EGifPutLine(gif, converted.indices.data() + static_cast<size_t>(y) * width, width) == GIF_ERROR) {
                abandon(gif->Error);
            }
        }
    }
    closed = true;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        fail(path, error);
    }
}

}  // namespace lximage
