#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

class Pal;

// Sides of graphic font entries, in pixels.
inline constexpr int GRAPHIC_FONT_MAX_SIDE = 256;
inline constexpr size_t GRAPHIC_FONT_MAX_ENTRIES = 0xFFFF;

// A numbered list of small pictures of 256-colour indices, each present or empty, drawn in the
// first palette of the same-stem palette file (a grey ramp without one).
class GraphicFont : public Model {
public:
    struct Entry {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;  // row by row, one index a pixel
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    size_t get_nb_entries() const { return entries.size(); }
    // The picture of entry `index`, or nothing for an empty entry. Error past the last entry.
    std::optional<lximage::Image> get_entry(size_t index) const;
    // Replaces every entry; the list's length is the new number of entries, nothing stands for an
    // empty entry. NotIndexedImageError for a direct-colour picture, UserValueError for sides
    // outside 1..256 or more than 65535 entries; all are checked first and a refusal changes
    // nothing.
    void set_entries(const std::vector<std::optional<lximage::Image>>& images);
    void set_palette(std::shared_ptr<const Pal> palette_list) { pal = std::move(palette_list); }
    const std::shared_ptr<const Pal>& palette() const { return pal; }

    std::vector<std::optional<Entry>> entries;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<GraphicFont>(*this); }
    // The palette is not part of the file, so it is not compared.
    friend bool operator==(const GraphicFont& a, const GraphicFont& b) { return a.entries == b.entries; }

private:
    std::shared_ptr<const Pal> pal;
};

// Graphic fonts (FONT/staffont.dat, FONT/markfont.dat).
class GraphicFontHandler : public TypedHandler<GraphicFont> {
public:
    const char* name() const override { return "GRAPHIC_FONT"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const GraphicFontHandler GRAPHIC_FONT;
}

}  // namespace lanternox_files
