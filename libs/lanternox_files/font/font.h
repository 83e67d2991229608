#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/font/font_type.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace lanternox_files {

class Pal;
class CharTableFont;

// Character tables hold at most this many characters, codes 0..255, drawn 16 cells a row.
inline constexpr int FONT_CHARS_PER_TABLE = 256;
inline constexpr int FONT_CELLS_PER_ROW = 16;

// One character of a character table: its code ("char"), the glyph width and the kind's further
// properties, and its glyph (one colour index a pixel, a square cell row by row).
class FontEntry {
public:
    uint8_t table() const { return table_id; }
    // Property key to value, for the keys this entry has ("char" and "width" always).
    std::map<std::string, int64_t> get_properties() const;
    // Sets the given keys. UserValueError for a key the font kind does not have, a value outside
    // its range, or a "char" another entry of the table already holds; nothing changes then.
    void set_properties(const std::map<std::string, int64_t>& values);
    const std::vector<uint8_t>& glyph() const { return pixels; }

private:
    friend class CharTableFont;
    friend bool operator==(const CharTableFont& a, const CharTableFont& b);
    const CharTableFont* font = nullptr;
    uint8_t table_id = 0;
    std::vector<std::optional<int64_t>> values;  // by the kind's key order
    std::vector<uint8_t> pixels;
};

// The XML root element of a font's character tables and the image of each table, as exported
// and imported through a folder.
struct FontXml {
    FontXml();
    ~FontXml();
    FontXml(FontXml&&) noexcept;
    FontXml& operator=(FontXml&&) noexcept;
    pugi::xml_node root() const;
    std::unique_ptr<pugi::xml_document> document;
    std::map<uint8_t, lximage::Image> tables;
};

// A character-table font of any kind, as the font page sees it.
class AbstractFont : public Model {
public:
    virtual FontType font_type() const = 0;
    // Table id to the image of that table: 16 cells a row, the cell of code c at column c % 16,
    // row c / 16; tables in ascending id order.
    virtual std::map<uint8_t, lximage::Image> to_image() const = 0;
    // The ordered property keys of the entries, among "char", "width", "bprow", "cat", "padding".
    virtual std::vector<std::string> get_entry_properties() const = 0;
    // The lowest and highest value a property of the entries may take; UserValueError for a key
    // the font kind does not have.
    virtual std::pair<int64_t, int64_t> get_property_range(const std::string& key) const = 0;
    // The entries of one table, in the font's order.
    virtual std::vector<std::shared_ptr<FontEntry>> get_entries_from_table(uint8_t table) const = 0;
    // A new entry appended to that table, with the lowest code the table does not hold yet, width
    // and further properties 0 (optional ones absent) and an empty glyph. UserValueError when the table is full.
    virtual std::shared_ptr<FontEntry> create_entry_for_table(uint8_t table) = 0;
    // Removes the entry from the font; an entry of another font is ignored.
    virtual void delete_entry(const std::shared_ptr<FontEntry>& entry) = 0;
    // The side of one character cell in pixels.
    virtual int get_entry_image_size() const = 0;
    virtual FontXml export_to_xml() const = 0;
    // Replaces every table and entry by those of the XML and the table images. Everything is
    // checked before anything changes: UserValueError (or NotIndexedImageError for a direct-colour
    // image) leaves the font as it was.
    virtual void import_from_xml(const pugi::xml_node& root, const std::map<uint8_t, lximage::Image>& tables) = 0;
};

// How one kind of character-table font is laid out: cell side, bits a pixel and the properties
// of its entries beyond "char" and "width".
struct FontKind {
    struct Extra {
        const char* key;
        bool optional;
    };
    FontType type;
    int cell;
    int bits_per_pixel;
    std::vector<Extra> extras;
    const char* xml_kind;
};
const FontKind& font_kind_of(FontType type);

// The one implementation of the three character-table kinds.
class CharTableFont : public AbstractFont {
public:
    explicit CharTableFont(FontType type);
    CharTableFont(const CharTableFont& other);
    CharTableFont& operator=(const CharTableFont& other);

    FontType font_type() const override { return kind->type; }
    std::map<uint8_t, lximage::Image> to_image() const override;
    std::vector<std::string> get_entry_properties() const override;
    std::pair<int64_t, int64_t> get_property_range(const std::string& key) const override;
    std::vector<std::shared_ptr<FontEntry>> get_entries_from_table(uint8_t table) const override;
    std::shared_ptr<FontEntry> create_entry_for_table(uint8_t table) override;
    void delete_entry(const std::shared_ptr<FontEntry>& entry) override;
    int get_entry_image_size() const override { return kind->cell; }
    FontXml export_to_xml() const override;
    void import_from_xml(const pugi::xml_node& root, const std::map<uint8_t, lximage::Image>& tables) override;

    const FontKind& font_kind() const { return *kind; }
    const std::vector<std::shared_ptr<FontEntry>>& all_entries() const { return entries; }
    // For readers and the demo: an entry of the given values (keys of the kind; absent optional
    // keys allowed) and glyph. Same checks as set_properties; the glyph must fill one cell with
    // indices the kind can hold.
    std::shared_ptr<FontEntry> add_entry(uint8_t table, const std::map<std::string, int64_t>& values,
                                         std::vector<uint8_t> glyph);
    // The colours the table images are drawn in.
    virtual std::vector<lximage::Rgba> colours() const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<CharTableFont>(*this); }
    friend bool operator==(const CharTableFont& a, const CharTableFont& b);

private:
    friend class FontEntry;
    void check_values(const FontEntry* entry, uint8_t table, const std::vector<std::optional<int64_t>>& values) const;
    std::vector<std::optional<int64_t>> merged_values(const FontEntry* entry,
                                                      const std::map<std::string, int64_t>& values) const;

    const FontKind* kind;
    std::vector<std::shared_ptr<FontEntry>> entries;
};

// FileType::FONT_DAT: 12-pixel cells of 2 colours; "char", "width", "bprow" (optional).
class FontDat : public CharTableFont {
public:
    FontDat() : CharTableFont(FontType::FONT_DAT) {}
    std::unique_ptr<Model> clone() const override { return std::make_unique<FontDat>(*this); }
};

// FileType::FONT_SIR0: 16-pixel cells of 4 colours; "char", "width", "cat", "padding" (optional).
class FontSir0 : public CharTableFont {
public:
    FontSir0() : CharTableFont(FontType::FONT_SIR0) {}
    std::unique_ptr<Model> clone() const override { return std::make_unique<FontSir0>(*this); }
};

// FileType::BANNER_FONT: 16-pixel cells of 16 colours taken from a palette file; "char", "width".
class BannerFont : public CharTableFont {
public:
    BannerFont() : CharTableFont(FontType::BANNER_FONT) {}
    std::unique_ptr<Model> clone() const override { return std::make_unique<BannerFont>(*this); }
    // The palette list whose first palette the tables are drawn in (a grey ramp without one);
    // shared with the palette file's model. Null removes it.
    void set_palette(std::shared_ptr<const Pal> palette_list) { pal = std::move(palette_list); }
    const std::shared_ptr<const Pal>& palette() const { return pal; }
    std::vector<lximage::Rgba> colours() const override;

private:
    std::shared_ptr<const Pal> pal;
};

// The XML as indented text with its declaration.
std::string font_xml_prettify(const pugi::xml_node& root);

}  // namespace lanternox_files
