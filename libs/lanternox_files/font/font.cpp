/*
 * Models the three character-table fonts through one class whose static FontKind record fixes cell
 * side, colour depth and extra properties. Each FontEntry keeps its values in a vector indexed in
 * key order (char, width, then the kind's extras), with absent optional values empty, plus a
 * pointer back to its owning font that copies and imports must redirect. Every change runs through
 * merged_values and then check_values before anything is stored, so a rejected edit changes
 * nothing. Fonts are exchanged as XML listing tables and characters, plus one indexed image per
 * table with code c at cell column c % 16, row c / 16.
 */
#include "lanternox_files/font/font.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/misc_graphics/pal.h"

namespace lanternox_files {

namespace {

constexpr const char* KEY_CHAR = "char";
constexpr const char* KEY_WIDTH = "width";
// Positions of "char" and "width" in an entry's values; extras follow from index 2.
constexpr size_t CHAR_INDEX = 0;
constexpr size_t WIDTH_INDEX = 1;
// Upper bound for every extra property, whatever the kind.
constexpr int64_t MAX_EXTRA_VALUE = 255;

// FONT_DAT has 12-pixel cells at 1 bit a pixel (2 colours) with an optional "bprow"; the SIR0 kind
// requires "cat" but not "padding"; the banner kind has no extras. These three objects are
// compared by address in operator==.
const FontKind FONT_DAT_KIND{FontType::FONT_DAT, 12, 1, {{"bprow", true}}, "FONT_DAT"};
const FontKind FONT_SIR0_KIND{FontType::FONT_SIR0, 16, 2, {{"cat", false}, {"padding", true}}, "FONT_SIR0"};
const FontKind BANNER_FONT_KIND{FontType::BANNER_FONT, 16, 4, {}, "BANNER_FONT"};

// Maps a value index back to its key; an index past the extras makes vector::at throw
// std::out_of_range.
std::string key_at(const FontKind& kind, size_t index) {
    if (index == CHAR_INDEX) return KEY_CHAR;
    if (index == WIDTH_INDEX) return KEY_WIDTH;
    return kind.extras.at(index - 2).key;
}

// Linear search over the kind's keys; nullopt for any key the kind lacks, which callers turn into
// UserValueError.
std::optional<size_t> index_of_key(const FontKind& kind, const std::string& key) {
    const size_t count = 2 + kind.extras.size();
    for (size_t i = 0; i < count; ++i) {
        if (key_at(kind, i) == key) return i;
    }
    return std::nullopt;
}

// char and width are never optional; only extras can be marked so.
bool key_optional(const FontKind& kind, size_t index) {
    return index >= 2 && kind.extras.at(index - 2).optional;
}

// char is capped at 255, width at the cell side (12 or 16) and extras at 255; the minimum is 0 in
// every case.
int64_t key_max(const FontKind& kind, size_t index) {
    if (index == CHAR_INDEX) return FONT_CHARS_PER_TABLE - 1;
    if (index == WIDTH_INDEX) return kind.cell;
    return MAX_EXTRA_VALUE;
}

// Evenly spaced greys from white to black by integer division: 4 levels give 255, 170, 85, 0 and 2
// give 255 and 0. The max guards a count of 1, which yields white only.
std::vector<lximage::Rgba> grey_levels(int count) {
    std::vector<lximage::Rgba> colours;
    for (int i = 0; i < count; ++i) {
        // Index 0 is the paper, the highest index the ink.
        const auto v = static_cast<uint8_t>(255 - 255 * i / std::max(1, count - 1));
        colours.push_back({v, v, v, 255});
    }
    return colours;
}

// The whole attribute text must be a decimal integer: empty text, trailing characters, a leading
// plus or space and values beyond int64 all throw UserValueError naming the place, the text and
// the attribute.
int64_t parse_xml_int(const pugi::xml_attribute& attribute, const std::string& where) {
    const std::string text = attribute.value();
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw UserValueError(where + ": \"" + text + "\" of " + attribute.name() + " is not a whole number.");
    }
    return value;
}

}  // namespace

// GRAPHIC_FONT falls out of the switch to the throw, so no CharTableFont can be built for it.
const FontKind& font_kind_of(FontType type) {
    switch (type) {
        case FontType::FONT_DAT: return FONT_DAT_KIND;
        case FontType::FONT_SIR0: return FONT_SIR0_KIND;
        case FontType::BANNER_FONT: return BANNER_FONT_KIND;
        case FontType::GRAPHIC_FONT: break;
    }
    throw Error("Graphic fonts hold no character tables.");
}

// ---- FontEntry ----

std::map<std::string, int64_t> FontEntry::get_properties() const {
    // Absent optional properties are left out of the map rather than reported as 0.
    std::map<std::string, int64_t> out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i]) out[key_at(font->font_kind(), i)] = *values[i];
    }
    return out;
}

void FontEntry::set_properties(const std::map<std::string, int64_t>& changes) {
    // Merging and checking work on a copy, and the entry takes the new values only once
    // check_values passes. Passing this lets the entry keep its own code without tripping the
    // duplicate check.
    auto merged = font->merged_values(this, changes);
    font->check_values(this, table_id, merged);
    values = std::move(merged);
}

// ---- FontXml ----

FontXml::FontXml() : document(std::make_unique<pugi::xml_document>()) {}
FontXml::~FontXml() = default;
FontXml::FontXml(FontXml&&) noexcept = default;
FontXml& FontXml::operator=(FontXml&&) noexcept = default;

pugi::xml_node FontXml::root() const {
    return document->document_element();
}

std::string font_xml_prettify(const pugi::xml_node& root) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("utf-8");
    doc.append_copy(root);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

// ---- CharTableFont ----

CharTableFont::CharTableFont(FontType type) : kind(&font_kind_of(type)) {}

// Deep copy: each entry is duplicated and its font pointer redirected to this copy, so edits to
// one font never reach the other and the duplicate check sees this font's entries.
CharTableFont::CharTableFont(const CharTableFont& other) : AbstractFont(other), kind(other.kind) {
    for (const auto& entry : other.entries) {
        auto copy = std::make_shared<FontEntry>(*entry);
        copy->font = this;
        entries.push_back(std::move(copy));
    }
}

// Self-assignment returns early because clearing entries first would empty the source before it is
// copied.
CharTableFont& CharTableFont::operator=(const CharTableFont& other) {
    if (this == &other) return *this;
    kind = other.kind;
    entries.clear();
    for (const auto& entry : other.entries) {
        auto copy = std::make_shared<FontEntry>(*entry);
        copy->font = this;
        entries.push_back(std::move(copy));
    }
    return *this;
}

std::vector<lximage::Rgba> CharTableFont::colours() const {
    // 1, 2 or 4 bits give 2, 4 or 16 grey levels.
    return grey_levels(1 << kind->bits_per_pixel);
}

std::vector<lximage::Rgba> BannerFont::colours() const {
    // Starts from the 16-level grey ramp and overwrites as many leading colours as the first
    // palette provides. A shorter palette leaves the rest grey, and alpha is 255 for every colour.
    std::vector<lximage::Rgba> out = grey_levels(16);
    if (pal && !pal->palettes.empty()) {
        const auto& first = pal->palettes.front();
        for (size_t i = 0; i < out.size() && i < first.size(); ++i) out[i] = {first[i].r, first[i].g, first[i].b, 255};
    }
    return out;
}

// Creates each table's image on first use, 16 cells a side; tables without entries get no image.
// Example for FONT_DAT, code 37: left = 37 % 16 * 12 = 60 and top = 37 / 16 * 12 = 24, in an image
// 192 pixels wide.
std::map<uint8_t, lximage::Image> CharTableFont::to_image() const {
    std::map<uint8_t, lximage::Image> images;
    const int cell = kind->cell;
    const int side = cell * FONT_CELLS_PER_ROW;
    const auto palette = colours();
    for (const auto& entry : entries) {
        auto found = images.find(entry->table_id);
        if (found == images.end()) {
            found = images.emplace(entry->table_id, lximage::Image::new_indexed(side, side, palette)).first;
        }
        lximage::Image& image = found->second;
        // "char" is never optional and every stored entry passed check_values, so this value is
        // present.
        const auto code = static_cast<int>(*entry->values[CHAR_INDEX]);
        const int left = code % FONT_CELLS_PER_ROW * cell;
        const int top = code / FONT_CELLS_PER_ROW * cell;
        auto data = image.data();
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                data[static_cast<size_t>((top + y) * side + left + x)] = entry->pixels[static_cast<size_t>(y * cell + x)];
            }
        }
    }
    return images;
}

std::vector<std::string> CharTableFont::get_entry_properties() const {
    // The order matches the indices of each entry's value vector.
    std::vector<std::string> keys{KEY_CHAR, KEY_WIDTH};
    for (const auto& extra : kind->extras) keys.emplace_back(extra.key);
    return keys;
}

std::pair<int64_t, int64_t> CharTableFont::get_property_range(const std::string& key) const {
    const auto index = index_of_key(*kind, key);
    if (!index) throw UserValueError("Characters of this font have no property \"" + key + "\".");
    // The lower bound is 0 for every key.
    return {0, key_max(*kind, *index)};
}

// Returns shared pointers, so callers edit the very entries the font holds.
std::vector<std::shared_ptr<FontEntry>> CharTableFont::get_entries_from_table(uint8_t table) const {
    std::vector<std::shared_ptr<FontEntry>> out;
    for (const auto& entry : entries) {
        if (entry->table_id == table) out.push_back(entry);
    }
    return out;
}

std::vector<std::optional<int64_t>> CharTableFont::merged_values(const FontEntry* entry,
                                                                 const std::map<std::string, int64_t>& changes) const {
    // A null entry starts from empty values sized to the kind, as add_entry needs. Keys absent
    // from changes keep their old values, and an unknown key throws before anything is returned.
    std::vector<std::optional<int64_t>> merged =
        entry ? entry->values : std::vector<std::optional<int64_t>>(2 + kind->extras.size());
    for (const auto& [key, value] : changes) {
        const auto index = index_of_key(*kind, key);
        if (!index) throw UserValueError("This font has no character property \"" + key + "\".");
        merged[*index] = value;
    }
    return merged;
}

void CharTableFont::check_values(const FontEntry* entry, uint8_t table,
                                 const std::vector<std::optional<int64_t>>& values) const {
    // First pass: each required key must be present, and each present value must lie within
    // 0..key_max.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = key_at(*kind, i);
        if (!values[i]) {
            if (!key_optional(*kind, i)) throw UserValueError("The character property \"" + key + "\" is missing.");
            continue;
        }
        if (*values[i] < 0 || *values[i] > key_max(*kind, i)) {
            throw UserValueError("The character property \"" + key + "\" must lie within 0.." +
                                 std::to_string(key_max(*kind, i)) + ", not " + std::to_string(*values[i]) + ".");
        }
    }
    // Second pass: no other entry of the same table may share the char. The entry being edited is
    // skipped by address, and a null entry is checked against all of them.
    for (const auto& other : entries) {
        if (other.get() != entry && other->table_id == table && other->values[CHAR_INDEX] == values[CHAR_INDEX]) {
            throw UserValueError("Character " + std::to_string(*values[CHAR_INDEX]) + " already exists in table " +
                                 std::to_string(table) + ".");
        }
    }
}

std::shared_ptr<FontEntry> CharTableFont::add_entry(uint8_t table, const std::map<std::string, int64_t>& values,
                                                    std::vector<uint8_t> glyph) {
    // Values are checked before the glyph, and every check finishes before the entry is appended,
    // so a failure leaves the font untouched.
    const auto merged = merged_values(nullptr, values);
    check_values(nullptr, table, merged);
    const size_t cell_pixels = static_cast<size_t>(kind->cell) * static_cast<size_t>(kind->cell);
    if (glyph.size() != cell_pixels) {
        throw UserValueError("A glyph of this font must hold " + std::to_string(cell_pixels) + " pixels.");
    }
    // For example, FONT_SIR0 has 2 bits, so 4 colours and indices 0..3.
    const int colours_count = 1 << kind->bits_per_pixel;
    for (const uint8_t index : glyph) {
        if (index >= colours_count) {
            throw UserValueError("A glyph of this font uses colour indices below " + std::to_string(colours_count) +
                                 " only.");
        }
    }
    auto entry = std::make_shared<FontEntry>();
    entry->font = this;
    entry->table_id = table;
    entry->values = merged;
    entry->pixels = std::move(glyph);
    entries.push_back(entry);
    return entry;
}

std::shared_ptr<FontEntry> CharTableFont::create_entry_for_table(uint8_t table) {
    // Picks the lowest free code: with codes 0, 1 and 3 in use, the new entry gets 2. Required
    // extras are set to 0, optional ones stay absent, and the glyph is all index 0, the paper
    // colour.
    std::set<int64_t> used;
    for (const auto& entry : entries) {
        if (entry->table_id == table) used.insert(*entry->values[CHAR_INDEX]);
    }
    for (int64_t code = 0; code < FONT_CHARS_PER_TABLE; ++code) {
        if (!used.contains(code)) {
            std::map<std::string, int64_t> values{{KEY_CHAR, code}, {KEY_WIDTH, 0}};
            for (const auto& extra : kind->extras) {
                if (!extra.optional) values[extra.key] = 0;
            }
            return add_entry(table, values,
                             std::vector<uint8_t>(static_cast<size_t>(kind->cell) * static_cast<size_t>(kind->cell)));
        }
    }
    throw UserValueError("Table " + std::to_string(table) + " already holds 256 characters.");
}

void CharTableFont::delete_entry(const std::shared_ptr<FontEntry>& entry) {
    // Removes by shared-pointer identity, so an entry of another font matches nothing; other
    // holders keep the removed entry alive.
    std::erase(entries, entry);
}

FontXml CharTableFont::export_to_xml() const {
    FontXml out;
    pugi::xml_node root = out.document->append_child("CharTables");
    root.append_attribute("kind").set_value(kind->xml_kind);
    // Table elements appear in the order of each table's first entry, not sorted by id; the map
    // only finds an element already created.
    std::map<uint8_t, pugi::xml_node> tables;
    for (const auto& entry : entries) {
        auto found = tables.find(entry->table_id);
        if (found == tables.end()) {
            pugi::xml_node table = root.append_child("Table");
            table.append_attribute("id").set_value(static_cast<unsigned>(entry->table_id));
            found = tables.emplace(entry->table_id, table).first;
        }
        pugi::xml_node node = found->second.append_child("Char");
        for (size_t i = 0; i < entry->values.size(); ++i) {
            // Absent optional properties are left out, and attributes follow the kind's key order.
            if (entry->values[i]) node.append_attribute(key_at(*kind, i).c_str()).set_value(static_cast<long long>(*entry->values[i]));
        }
    }
    out.tables = to_image();
    return out;
}

void CharTableFont::import_from_xml(const pugi::xml_node& root, const std::map<uint8_t, lximage::Image>& tables) {
    // The root's name is checked; a missing kind attribute is accepted, but a differing one is
    // rejected.
    if (!root || std::string(root.name()) != "CharTables") {
        throw UserValueError("The character tables must have the root element CharTables.");
    }
    if (const auto attribute = root.attribute("kind"); attribute && std::string(attribute.value()) != kind->xml_kind) {
        throw UserValueError(std::string("The character tables are of a font of kind ") + attribute.value() +
                             ", not " + kind->xml_kind + ".");
    }
    // Built on a fresh font, so that a rejection leaves this one untouched.
    CharTableFont built(kind->type);
    const int cell = kind->cell;
    const int side = cell * FONT_CELLS_PER_ROW;
    const int colours_count = 1 << kind->bits_per_pixel;
    // Tracks ids so that a Table listed twice is rejected.
    std::set<int64_t> seen_tables;
    for (const pugi::xml_node& table : root.children()) {
        // Text, comments and other non-element nodes are skipped.
        if (table.type() != pugi::node_element) continue;
        if (std::string(table.name()) != "Table") {
            throw UserValueError(std::string("Unexpected element ") + table.name() + " in the character tables.");
        }
        const pugi::xml_attribute id_attribute = table.attribute("id");
        if (!id_attribute) throw UserValueError("A Table element has no id.");
        const int64_t id = parse_xml_int(id_attribute, "Table");
        if (id < 0 || id > 255) throw UserValueError("Table ids lie within 0..255, not " + std::to_string(id) + ".");
        if (!seen_tables.insert(id).second) throw UserValueError("Table " + std::to_string(id) + " is listed twice.");
        // Each listed table needs an indexed image exactly 16 cells a side; images of ids not
        // listed are ignored.
        const auto image = tables.find(static_cast<uint8_t>(id));
        if (image == tables.end()) throw UserValueError("The image of table " + std::to_string(id) + " is missing.");
        if (!image->second.is_indexed()) {
            throw NotIndexedImageError("The image of table " + std::to_string(id) + " is not an indexed image.");
        }
        if (image->second.width() != side || image->second.height() != side) {
            throw UserValueError("The image of table " + std::to_string(id) + " must be " + std::to_string(side) + "x" +
                                 std::to_string(side) + " pixels.");
        }
        // A Table with no Char elements adds no entry, so that table is gone after the import.
        for (const pugi::xml_node& node : table.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string where = "Table " + std::to_string(id);
            if (std::string(node.name()) != "Char") {
                throw UserValueError(std::string("Unexpected element ") + node.name() + " in " + where + ".");
            }
            std::map<std::string, int64_t> values;
            for (const pugi::xml_attribute& attribute : node.attributes()) {
                // Attribute names are not checked here; add_entry rejects keys the kind lacks.
                values[attribute.name()] = parse_xml_int(attribute, where);
            }
            const auto code = values.find(KEY_CHAR);
            std::vector<uint8_t> glyph(static_cast<size_t>(cell) * static_cast<size_t>(cell));
            // The glyph is read only for a char within 0..255; otherwise it stays all zero and
            // add_entry reports the missing or out-of-range char.
            if (code != values.end() && code->second >= 0 && code->second < FONT_CHARS_PER_TABLE) {
                const int left = static_cast<int>(code->second) % FONT_CELLS_PER_ROW * cell;
                const int top = static_cast<int>(code->second) / FONT_CELLS_PER_ROW * cell;
                for (int y = 0; y < cell; ++y) {
                    for (int x = 0; x < cell; ++x) {
                        const uint8_t index = image->second.get_index(left + x, top + y);
                        if (index >= colours_count) {
                            throw UserValueError("The image of table " + std::to_string(id) +
                                                 " uses colour index " + std::to_string(index) +
                                                 "; this font has " + std::to_string(colours_count) + " colours.");
                        }
                        glyph[static_cast<size_t>(y * cell + x)] = index;
                    }
                }
            }
            // Errors from add_entry are rethrown with the table prefix so the message says where
            // the character was.
            try {
                built.add_entry(static_cast<uint8_t>(id), values, std::move(glyph));
            } catch (const UserValueError& error) {
                throw UserValueError(where + ": " + error.what());
            }
        }
    }
    // Reached only when every table and character has passed; the moved entries still point at the
    // temporary font, so they are redirected here.
    entries = std::move(built.entries);
    for (auto& entry : entries) entry->font = this;
}

std::string CharTableFont::to_string() const {
    return std::string("CharTableFont(") + kind->xml_kind + ", " + std::to_string(entries.size()) + " characters)";
}

bool operator==(const CharTableFont& a, const CharTableFont& b) {
    // Kinds compare by address, which works because font_kind_of hands out the three static kinds.
    // Entries compare in order, so the same characters in another order are unequal.
    if (a.kind != b.kind || a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const FontEntry& x = *a.entries[i];
        const FontEntry& y = *b.entries[i];
        if (x.table_id != y.table_id || x.values != y.values || x.pixels != y.pixels) return false;
    }
    return true;
}

}  // namespace lanternox_files
