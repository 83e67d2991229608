#include "lanternox_files/tiled_image/tiled_image.h"

#include <set>
#include <string>
#include <unordered_map>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

struct TileHash {
    size_t operator()(const Tile& tile) const {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t v : tile) h = (h ^ v) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

std::string at_text(int tile_x, int tile_y) {
    return "The 8x8 tile at pixel (" + std::to_string(tile_x * BPC_TILE_DIM) + ", " +
           std::to_string(tile_y * BPC_TILE_DIM) + ")";
}

}  // namespace

Tile flipped(const Tile& tile, bool flip_x, bool flip_y) {
    Tile out{};
    for (int y = 0; y < BPC_TILE_DIM; ++y) {
        for (int x = 0; x < BPC_TILE_DIM; ++x) {
            int sx = flip_x ? BPC_TILE_DIM - 1 - x : x;
            int sy = flip_y ? BPC_TILE_DIM - 1 - y : y;
            out[y * BPC_TILE_DIM + x] = tile[sy * BPC_TILE_DIM + sx];
        }
    }
    return out;
}

std::vector<lximage::Rgba> palette_colour_table(const Palette& palette) {
    std::vector<lximage::Rgba> colours(BPL_IMG_PAL_LEN, lximage::Rgba{0, 0, 0, 255});
    for (size_t c = 0; c < BPL_IMG_PAL_LEN && c * 3 + 2 < palette.size(); ++c) {
        colours[c] = {palette[c * 3], palette[c * 3 + 1], palette[c * 3 + 2], 255};
    }
    return colours;
}

std::vector<lximage::Rgba> joined_colour_table(const std::vector<Palette>& palettes) {
    std::vector<lximage::Rgba> colours;
    colours.reserve(256);
    for (size_t p = 0; p < BPL_MAX_PAL; ++p) {
        auto one = palette_colour_table(p < palettes.size() ? palettes[p] : Palette{});
        colours.insert(colours.end(), one.begin(), one.end());
    }
    return colours;
}

std::vector<Palette> make_palette_colors_unique(const std::vector<Palette>& palettes) {
    std::vector<Palette> out = palettes;
    std::set<uint32_t> seen;
    const auto key = [](int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); };
    for (Palette& palette : out) {
        for (size_t c = 0; c + 2 < palette.size(); c += 3) {
            const int r0 = palette[c], g0 = palette[c + 1], b0 = palette[c + 2];
            // Steps of growing size around the colour, blue first (the least visible).
            bool placed = seen.insert(key(r0, g0, b0)).second;
            for (int step = 1; !placed && step < 256; ++step) {
                for (int d : {step, -step}) {
                    for (int channel = 2; channel >= 0 && !placed; --channel) {
                        int v[3] = {r0, g0, b0};
                        v[channel] += d;
                        if (v[channel] < 0 || v[channel] > 255) continue;
                        if (seen.insert(key(v[0], v[1], v[2])).second) {
                            palette[c] = static_cast<uint8_t>(v[0]);
                            palette[c + 1] = static_cast<uint8_t>(v[1]);
                            palette[c + 2] = static_cast<uint8_t>(v[2]);
                            placed = true;
                        }
                    }
                    if (placed) break;
                }
            }
        }
    }
    return out;
}

void draw_tile_indexed(lximage::Image& image, const Tile& tile, int x, int y, bool flip_x, bool flip_y, uint8_t base,
                       bool skip_transparent) {
    if (x < 0 || y < 0 || x + BPC_TILE_DIM > image.width() || y + BPC_TILE_DIM > image.height() ||
        !image.is_indexed()) {
        throw lximage::ImageError("tile outside the image");
    }
    auto data = image.data();
    const int stride = image.width();
    for (int ty = 0; ty < BPC_TILE_DIM; ++ty) {
        const int sy = flip_y ? BPC_TILE_DIM - 1 - ty : ty;
        uint8_t* row = data.data() + static_cast<size_t>(y + ty) * stride + x;
        for (int tx = 0; tx < BPC_TILE_DIM; ++tx) {
            const uint8_t v = tile[sy * BPC_TILE_DIM + (flip_x ? BPC_TILE_DIM - 1 - tx : tx)];
            if (v == 0 && skip_transparent) continue;
            row[tx] = static_cast<uint8_t>(base + v);
        }
    }
}

TiledImage from_image(const lximage::Image& image, size_t pal_len, size_t max_pal, int tile_dim, int width, int height,
                      int chunk_w, int chunk_h) {
    if (tile_dim != BPC_TILE_DIM || pal_len != BPL_IMG_PAL_LEN || max_pal == 0 || max_pal > BPL_MAX_PAL ||
        chunk_w < 1 || chunk_h < 1) {
        throw Error("tiled image conversion: unsupported tile size, palette length or chunk size");
    }
    if (!image.is_indexed()) {
        throw UserValueError("The image must be an indexed image with a palette (256 colours in 16 palettes of 16).");
    }
    if (image.width() != width || image.height() != height) {
        throw UserValueError("The image must be " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels; it is " + std::to_string(image.width()) + "x" +
                             std::to_string(image.height()) + ".");
    }
    const int chunk_px_w = BPC_TILE_DIM * chunk_w;
    const int chunk_px_h = BPC_TILE_DIM * chunk_h;
    if (width <= 0 || height <= 0 || width % chunk_px_w != 0 || height % chunk_px_h != 0) {
        throw UserValueError("The image's width must be a multiple of " + std::to_string(chunk_px_w) +
                             " pixels and its height a multiple of " + std::to_string(chunk_px_h) + ".");
    }

    TiledImage out;
    for (size_t p = 0; p < max_pal; ++p) {
        Palette palette(pal_len * 3, 0);
        for (size_t c = 0; c < pal_len; ++c) {
            const size_t i = p * pal_len + c;
            if (i < image.palette().size()) {
                palette[c * 3] = image.palette()[i].r;
                palette[c * 3 + 1] = image.palette()[i].g;
                palette[c * 3 + 2] = image.palette()[i].b;
            }
        }
        out.palettes.push_back(std::move(palette));
    }

    std::unordered_map<Tile, uint16_t, TileHash> known;
    const auto pixels = image.data();
    const int chunks_x = width / chunk_px_w;
    const int chunks_y = height / chunk_px_h;
    out.tilemap.reserve(static_cast<size_t>(width / BPC_TILE_DIM) * (height / BPC_TILE_DIM));
    for (int cy = 0; cy < chunks_y; ++cy) {
        for (int cx = 0; cx < chunks_x; ++cx) {
            for (int ty = 0; ty < chunk_h; ++ty) {
                for (int tx = 0; tx < chunk_w; ++tx) {
                    const int tile_x = cx * chunk_w + tx;
                    const int tile_y = cy * chunk_h + ty;
                    Tile tile{};
                    std::set<uint8_t> colours;
                    for (int y = 0; y < BPC_TILE_DIM; ++y) {
                        for (int x = 0; x < BPC_TILE_DIM; ++x) {
                            const uint8_t index = pixels[static_cast<size_t>(tile_y * BPC_TILE_DIM + y) * width +
                                                         tile_x * BPC_TILE_DIM + x];
                            colours.insert(index);
                            tile[y * BPC_TILE_DIM + x] = static_cast<uint8_t>(index % pal_len);
                        }
                    }
                    if (colours.size() > pal_len) {
                        throw UserValueError(at_text(tile_x, tile_y) + " uses " + std::to_string(colours.size()) +
                                             " colours. Each tile may use at most " + std::to_string(pal_len) +
                                             " colours of one palette.");
                    }
                    int palette = -1;
                    for (uint8_t index : colours) {
                        if (index % pal_len == 0) continue;
                        const int p = static_cast<int>(index / pal_len);
                        if (palette != -1 && palette != p) {
                            throw UserValueError(at_text(tile_x, tile_y) + " uses colours of palettes " +
                                                 std::to_string(palette) + " and " + std::to_string(p) +
                                                 ". Each tile may use the colours of one palette only.");
                        }
                        palette = p;
                    }
                    if (palette < 0) palette = 0;
                    if (static_cast<size_t>(palette) >= max_pal) {
                        throw UserValueError(at_text(tile_x, tile_y) + " uses palette " + std::to_string(palette) +
                                             "; only palettes 0 to " + std::to_string(max_pal - 1) + " exist.");
                    }
                    TilemapEntry entry;
                    entry.pal_idx = static_cast<uint8_t>(palette);
                    bool found = false;
                    for (int f = 0; f < 4 && !found; ++f) {
                        const bool fx = f & 1;
                        const bool fy = f & 2;
                        auto it = known.find(f == 0 ? tile : flipped(tile, fx, fy));
                        if (it != known.end()) {
                            entry.idx = it->second;
                            entry.flip_x = fx;
                            entry.flip_y = fy;
                            found = true;
                        }
                    }
                    if (!found) {
                        if (out.tiles.size() >= MAX_TILES) {
                            throw UserValueError("The image has more than " + std::to_string(MAX_TILES) +
                                                 " distinct 8x8 tiles (counting mirrored tiles as one). "
                                                 "Reduce the detail of the image.");
                        }
                        entry.idx = static_cast<uint16_t>(out.tiles.size());
                        known.emplace(tile, entry.idx);
                        out.tiles.push_back(tile);
                    }
                    out.tilemap.push_back(entry);
                }
            }
        }
    }
    return out;
}

}  // namespace lanternox_files
