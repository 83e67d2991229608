#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* WTE_FILE_EXT = "wte";
// Canvas sides are powers of two from 8 to this many pixels.
inline constexpr int WTE_MAX_SIDE = 1024;
inline constexpr size_t WTE_MAX_COLOURS = 256;

// An image using a colour index its texture type cannot hold; a user error, kept apart from a
// wrong size so that the two can be told apart.
class WteColourIndexError : public UserValueError {
public:
    using UserValueError::UserValueError;
};

// How a texture's pixels are encoded: the number of colours one palette variant holds.
struct WteImageType {
    int value;
    const char* name;
    const char* explanation;
    int colours;
    friend bool operator==(const WteImageType& a, const WteImageType& b) { return a.value == b.value; }

    // Every type, in the order they are offered.
    static const std::vector<WteImageType>& members();
    // The type of that value; FormatError-free lookup for callers: Error for an unknown value.
    static const WteImageType& of_value(int value);
};

// A texture: a canvas (power-of-two sides) holding image data of up to its size in its top left
// corner, in one of several palette variants. Image data or palette may each be absent.
class Wte : public Model {
public:
    int width = 8;
    int height = 8;
    int image_type_value = 2;
    int actual_width = 0;  // 0 x 0: no image data
    int actual_height = 0;
    std::vector<uint8_t> pixels;          // actual_width x actual_height indices, row by row
    std::vector<lximage::Rgba> palette;   // all variants one after the other, opaque

    const WteImageType& image_type() const { return WteImageType::of_value(image_type_value); }
    bool has_image() const { return actual_width > 0 && actual_height > 0; }
    bool has_palette() const { return !palette.empty(); }
    // Palette variants: the palette's colours in groups of the type's colours (0 without one).
    size_t nb_palette_variants() const;
    std::pair<int, int> actual_dimensions() const { return {actual_width, actual_height}; }
    // The mode the texture's rectangle table carries: the image type's value, 0 without image data.
    uint32_t get_mode() const { return has_image() ? static_cast<uint32_t>(image_type_value) : 0; }
    // The canvas as an indexed image in palette variant `variant` (a grey ramp without a
    // palette); the part outside the image data is index 0. Error for a variant past the last.
    lximage::Image to_image_canvas(size_t variant = 0) const;
    // The palette alone: 8 x 8 pixels a colour, 16 colours a row, all variants in order.
    lximage::Image to_image_palette() const;
    // Takes an indexed image as the image data of `type`, the canvas the smallest power-of-two
    // sides around it, and its palette (padded to whole variants) unless `discard_palette`, which
    // leaves the texture without a palette. NotIndexedImageError for a direct-colour image,
    // UserValueError for sides above 1024, WteColourIndexError for indices the type cannot hold;
    // all three change nothing.
    void from_image(const lximage::Image& image, const WteImageType& type, bool discard_palette);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Wte>(*this); }
    friend bool operator==(const Wte& a, const Wte& b) {
        return a.width == b.width && a.height == b.height && a.image_type_value == b.image_type_value &&
               a.actual_width == b.actual_width && a.actual_height == b.actual_height && a.pixels == b.pixels &&
               a.palette == b.palette;
    }
};

// Textures (*.wte), as ROM files and as members of DUNGEON/dungeon.bin.
class WteHandler : public TypedHandler<Wte> {
public:
    const char* name() const override { return "WTE"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const WteHandler WTE;
}

}  // namespace lanternox_files
