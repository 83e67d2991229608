#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

// A container of small 4-bit icons (trap or item icons of dungeon.bin) with a shared set of
// 16-colour palettes: any icon can be drawn with any palette.
class ImgIcons : public Model {
public:
    static constexpr size_t COLORS_PER_PALETTE = 16;
    static constexpr size_t MAX_PALETTES = 16;  // all palettes fit one 256-colour image palette
    static constexpr int MAX_ICON_SIDE = 64;

    int icon_width = 0;
    int icon_height = 0;
    // Colour indices (0..15) row-major, icon_width * icon_height of them; an empty vector is an
    // empty entry.
    std::vector<std::vector<uint8_t>> sprites;
    // COLORS_PER_PALETTE colours each; alpha is not stored.
    std::vector<std::vector<lximage::Rgba>> palettes;

    // Icon `index` drawn with palette `palette`: an indexed image whose palette holds every
    // palette of the container one after the other, with pixel value palette * 16 + colour.
    // Colour 0 of each palette (every index that is a multiple of 16) is transparent. Nothing for
    // an empty entry; Error for an index or palette outside the container.
    std::optional<lximage::Image> to_image(size_t index, size_t palette) const;

    // Replaces icon `index` by an indexed image of the icons' size (pixel value palette * 16 +
    // colour; only the colour is kept) and, with `import_palette`, the palettes by the image's
    // colour table cut into palettes of 16 (colours the table lacks stay). All or nothing:
    // UserValueError for an image that is not indexed, has another size, or has more colours (in
    // its table or as pixel values) than the palettes hold; Error for an index outside the icons.
    void from_image(size_t index, const lximage::Image& image, bool import_palette);

    std::string to_string() const override;

    friend bool operator==(const ImgIcons& a, const ImgIcons& b) {
        return a.icon_width == b.icon_width && a.icon_height == b.icon_height && a.sprites == b.sprites &&
               a.palettes == b.palettes;
    }

protected:
    ImgIcons(int width, int height) : icon_width(width), icon_height(height) {}
    ImgIcons(const ImgIcons&) = default;
    ImgIcons& operator=(const ImgIcons&) = default;
    // "Traps" or "Items", for texts.
    virtual const char* kind_name() const = 0;
};

// Reading and writing shared by the two icon containers; `kind` names the format in errors.
void read_img_icons(std::span<const uint8_t> data, const char* kind, ImgIcons& into);
std::vector<uint8_t> write_img_icons(const ImgIcons& icons);

}  // namespace lanternox_files
