#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/misc_graphics/indexed16.h"

namespace lanternox_files {

inline constexpr const char* W16_FILE_EXT = "w16";
// Sides of W16 images are whole tiles of 8 pixels, at most this many pixels.
inline constexpr int W16_MAX_SIDE = 256;

// How the game places one image of a W16 collection; new images get four zeros.
struct W16TocEntry {
    uint8_t x_offset = 0;
    uint8_t y_offset = 0;
    uint8_t priority = 0;
    uint8_t flags = 0;
    friend bool operator==(const W16TocEntry&, const W16TocEntry&) = default;
};

// One image of a W16 collection: its placement record and a picture of up to 16 colours.
class W16AtImage {
public:
    // UserValueError for sides that are not multiples of 8 within 8..256 or more than 16 colours.
    static W16AtImage new_image(W16TocEntry entry, const lximage::Image& image);

    lximage::Image get() const;
    // Same checks as new_image; a refused image leaves this one as it was.
    void set(const lximage::Image& image);

    W16TocEntry entry;
    int width = 8;
    int height = 8;
    Indexed16 data{std::vector<lximage::Rgba>(16, {0, 0, 0, 255}), std::vector<uint8_t>(64)};

    friend bool operator==(const W16AtImage& a, const W16AtImage& b) {
        return a.entry == b.entry && a.width == b.width && a.height == b.height &&
               a.data.palette == b.data.palette && a.data.pixels == b.data.pixels;
    }
};

// An ordered, growable collection of small images.
class W16 : public Model {
public:
    std::vector<W16AtImage> images;

    size_t size() const { return images.size(); }
    W16AtImage& operator[](size_t index) { return images.at(index); }
    const W16AtImage& operator[](size_t index) const { return images.at(index); }
    void append(W16AtImage image) { images.push_back(std::move(image)); }

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<W16>(*this); }
    friend bool operator==(const W16& a, const W16& b) { return a.images == b.images; }
};

}  // namespace lanternox_files
