#pragma once

#include <optional>
#include <string>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/font/font_type.h"

namespace lanternox::misc_graphics {

// The item data of a font or graphic font row: the font file, its palette file if it has one,
// and the kind of font.
class FontOpenDescription : public ItemRecord {
public:
    FontOpenDescription(std::string font, std::optional<std::string> pal, lanternox_files::FontType type)
        : font_filename(std::move(font)), pal_filename(std::move(pal)), font_type(type) {}

    std::string font_filename;
    std::optional<std::string> pal_filename;
    lanternox_files::FontType font_type;

    // The row's label and its key among the module's rows: "font:palette" for a banner font with
    // a palette, the font path alone otherwise.
    std::string get_row_name() const {
        if (font_type == lanternox_files::FontType::BANNER_FONT && pal_filename) return font_filename + ":" + *pal_filename;
        return font_filename;
    }
    bool equals(const ItemRecord& other) const override {
        const auto& description = static_cast<const FontOpenDescription&>(other);
        return font_filename == description.font_filename && pal_filename == description.pal_filename &&
               font_type == description.font_type;
    }
    std::string to_string() const override { return "FontOpenDescription(" + get_row_name() + ")"; }
};

}  // namespace lanternox::misc_graphics
