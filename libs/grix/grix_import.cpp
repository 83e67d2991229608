/*
 * Reads an exchange package back into a tileset: the XML document, three rule sheets and a rest
 * sheet. read_document checks the document and keeps the palettes, the palette animation, and the
 * rest sheet's name and chunk count. read_sheet loads and checks each indexed PNG. Collector then
 * cuts every chunk cell into tiles and stores each distinct tile (mirror images counted once) and
 * each distinct chunk once; do_import fills the rule mappings with the numbers it hands out. Every
 * problem is thrown as UserValueError, and the tileset's models are replaced only after all new
 * ones have been built and written successfully.
 */
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "grix/grix.h"
#include "grix/grix_xml.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lxgrix {

using namespace lanternox_files;
namespace fs = std::filesystem;

namespace {

// Every rejection of the package goes through here, so callers see one error type carrying a
// message meant for the user.
[[noreturn]] void refuse(const std::string& message) {
    throw UserValueError(message);
}

// ---- The document -------------------------------------------------------------------------------

struct Document {
    std::vector<Palette> palettes;
    Dpla dpla;
    std::string rest_file;
    // The number of unused chunks on the rest sheet after the extras; it decides the sheet's
    // expected height.
    size_t rest_chunks = 0;
};

// A missing required child is refused with a message naming both it and its parent.
pugi::xml_node child(const pugi::xml_node& parent, const char* name) {
    pugi::xml_node found = parent.child(name);
    if (!found) refuse(std::string("The package document has no <") + name + "> in <" + parent.name() + ">.");
    return found;
}

// Accepts only a non-empty run of decimal digits no greater than max. A missing attribute reads as
// empty and is refused, as are signs, blanks and more than 19 digits; the digit limit keeps
// std::stoull from overflowing, since nineteen nines are below 2^64. "007" gives 7.
unsigned long long number(const pugi::xml_node& node, const char* name, unsigned long long max) {
    const pugi::xml_attribute attribute = node.attribute(name);
    const std::string text = attribute ? attribute.value() : "";
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stoull(text) > max) {
        refuse(std::string("The attribute \"") + name + "\" of <" + node.name() + "> must be a number from 0 to " +
               std::to_string(max) + ".");
    }
    return std::stoull(text);
}

// Colours as written by the export: "rrggbb" hex triples separated by blanks.
std::vector<uint8_t> colours(const pugi::xml_node& node) {
    // Each blank-separated word must be exactly six hex digits and becomes three bytes: "FF8000"
    // gives 255, 128, 0. Empty text gives no components, and the number of colours is left to the
    // caller.
    std::vector<uint8_t> components;
    const std::string_view text = node.text().get();
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view word = text.substr(i, end - i);
        if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
            refuse("<" + std::string(node.name()) + "> holds \"" + std::string(word) +
                   "\", which is no colour (six hex digits, rrggbb).");
        }
        for (size_t k = 0; k < 6; k += 2) {
            components.push_back(static_cast<uint8_t>(std::stoi(std::string(word.substr(k, 2)), nullptr, 16)));
        }
        i = end;
    }
    return components;
}

// Whether `name` names a file inside the folder: no path, no parent, not empty.
bool is_plain_name(const std::string& name) {
    // do_import joins this name to the package folder, so a separator or a parent reference would
    // point outside it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Checks run in a fixed order: the file exists, the XML parses, the root and kind match, the
// version matches, then the sheets, palettes and animation. The first failure ends the import with
// its message.
Document read_document(const fs::path& path) {
    if (!fs::is_regular_file(path)) refuse("The package document " + path.string() + " does not exist.");
    pugi::xml_document xml;
    // Default parsing: no document type is read and no entity but the five predefined is expanded.
    const pugi::xml_parse_result parsed = xml.load_file(path.c_str(), pugi::parse_default);
    if (!parsed) {
        refuse("The package document " + path.filename().string() + " is not well-formed XML: " +
               parsed.description() + " (at byte " + std::to_string(parsed.offset) + ").");
    }
    const pugi::xml_node root = xml.child(xml::ROOT);
    if (!root || std::strcmp(root.attribute("kind").value(), xml::KIND) != 0) {
        refuse("The document " + path.filename().string() + " is no dungeon tileset package.");
    }
    // The version goes through number first, so a non-numeric or oversized value is refused as a
    // bad attribute before it is compared.
    if (number(root, "version", 0xffff) != xml::VERSION) {
        refuse("The package is of version " + std::string(root.attribute("version").value()) +
               "; this version of Lanternox reads version " + std::to_string(xml::VERSION) + ".");
    }

    Document document;
    // Only <rest> is read from <sheets>; the rule sheets' paths reach do_import as arguments.
    const pugi::xml_node rest = child(child(root, xml::SHEETS), xml::REST);
    document.rest_file = rest.attribute("file").value();
    if (!is_plain_name(document.rest_file)) {
        refuse("The sheet name \"" + document.rest_file + "\" is no plain file name inside the package's folder.");
    }
    document.rest_chunks = number(rest, "chunks", DPC_MAX_CHUNKS);

    // Palette indices must run 0, 1, 2 ... in document order. For indices 0 then 2, the second is
    // refused, because only one palette is held when it is checked.
    for (const pugi::xml_node palette : child(root, xml::PALETTES).children(xml::PALETTE)) {
        if (number(palette, "index", 255) != document.palettes.size()) {
            refuse("The palettes of the package must be numbered 0, 1, 2 ... in order.");
        }
        Palette colours_of = colours(palette);
        if (colours_of.size() != DPL_PAL_LEN * 3) {
            refuse("Palette " + std::to_string(document.palettes.size()) + " must have " +
                   std::to_string(DPL_PAL_LEN) + " colours.");
        }
        document.palettes.push_back(std::move(colours_of));
    }
    // With zero palettes the Collector would accept no pixel at all, so the count must lie from 1
    // to BPL_MAX_PAL.
    if (document.palettes.empty() || document.palettes.size() > BPL_MAX_PAL) {
        refuse("The package must have 1 to " + std::to_string(BPL_MAX_PAL) + " palettes.");
    }

    // Unlike palettes, animated palettes may come in any order, but each index must appear exactly
    // once. seen catches duplicates here and gaps after the loop; colour_seen does the same for
    // each palette's colours.
    std::array<bool, DPLA_ANIMATED_PALETTES> seen{};
    for (const pugi::xml_node animated : child(root, xml::ANIMATION).children(xml::ANIMATED)) {
        const size_t a = number(animated, "index", DPLA_ANIMATED_PALETTES - 1);
        if (seen[a]) refuse("The animated palette " + std::to_string(a) + " is given twice.");
        seen[a] = true;
        // Only the two words pugixml writes for a boolean attribute are accepted, which matches
        // what the export writes.
        const std::string enabled = animated.attribute("enabled").value();
        if (enabled != "true" && enabled != "false") {
            refuse("The attribute \"enabled\" of <animated> must be true or false.");
        }
        document.dpla.enabled[a] = enabled == "true";
        std::array<bool, DPLA_COLORS_PER_PALETTE> colour_seen{};
        for (const pugi::xml_node colour : animated.children(xml::COLOR)) {
            const size_t c = number(colour, "index", DPLA_COLORS_PER_PALETTE - 1);
            if (colour_seen[c]) refuse("A colour of animated palette " + std::to_string(a) + " is given twice.");
            colour_seen[c] = true;
            // The layout is the export's: colour c of animated palette a sits at a *
            // DPLA_COLORS_PER_PALETTE + c. The duration is bounded by 0xffff, so it fits uint16_t.
            const size_t i = a * DPLA_COLORS_PER_PALETTE + c;
            document.dpla.durations_per_frame_for_colors[i] = static_cast<uint16_t>(number(colour, "duration", 0xffff));
            document.dpla.colors[i] = colours(colour);
        }
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            if (!colour_seen[c]) refuse("Animated palette " + std::to_string(a) + " lacks colour " + std::to_string(c) + ".");
        }
    }
    for (size_t a = 0; a < DPLA_ANIMATED_PALETTES; ++a) {
        if (!seen[a]) refuse("The package lacks animated palette " + std::to_string(a) + ".");
    }
    return document;
}

// ---- The sheets ---------------------------------------------------------------------------------

struct Sheet {
    std::string name;
    lximage::Image image;
};

// The sheet must exist, decode as PNG, be indexed and have exactly the given size. It must be
// indexed because tile_at reads both palette and colour from each pixel's index. A decoding
// exception becomes a user error naming the file.
Sheet read_sheet(const fs::path& path, int width, int height) {
    Sheet sheet{path.filename().string(), {}};
    if (!fs::is_regular_file(path)) refuse("The sheet " + path.string() + " does not exist.");
    try {
        sheet.image = lximage::Image::read_png_file(path);
    } catch (const std::exception& error) {
        refuse("The sheet " + sheet.name + " cannot be read: " + error.what());
    }
    if (!sheet.image.is_indexed()) {
        refuse("The sheet " + sheet.name + " is not an indexed (palette) image. Keep the sheets in indexed colour.");
    }
    if (sheet.image.width() != width || sheet.image.height() != height) {
        refuse("The sheet " + sheet.name + " is " + std::to_string(sheet.image.width()) + " x " +
               std::to_string(sheet.image.height()) + " pixels; it must be " + std::to_string(width) + " x " +
               std::to_string(height) + ".");
    }
    return sheet;
}

// Hashes the raw element bytes as one string_view, so equal values hash alike; equality itself
// comes from the map's default comparison.
template <typename Array>
struct BytesHash {
    size_t operator()(const Array& value) const {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(value.data()), sizeof(typename Array::value_type) * value.size()));
    }
};

using ChunkKey = std::array<uint16_t, DPC_TILING_DIM * DPC_TILING_DIM>;

// Cuts chunks out of the sheets and stores each tile and chunk once.
class Collector {
public:
    // At most SHEET_PALETTES palettes are usable, however many the document holds. Number 0 of the
    // tiles and of the chunks goes to a default-valued Tile and DpcChunk before any sheet is read.
    explicit Collector(size_t palette_count) : palettes(std::min(palette_count, SHEET_PALETTES)) {
        tiles.push_back(Tile{});
        tile_numbers.emplace(Tile{}, 0);
        chunks.push_back(DpcChunk{});
        chunk_numbers.emplace(ChunkKey{}, 0);
    }

    // Reads the 3 x 3 tiles of the cell at (column, row) row by row and identifies the chunk by
    // its tilemap entries, palette and flips included. For column 21, row 2, the middle tile (i =
    // 4) starts at pixel (512, 56). A chunk seen before gets its old number and a new one gets the
    // next; more than DPC_MAX_CHUNKS distinct chunks are refused.
    uint16_t chunk_at(const Sheet& sheet, int column, int row) {
        DpcChunk chunk;
        ChunkKey key;
        for (int i = 0; i < CHUNK_TILES * CHUNK_TILES; ++i) {
            chunk[static_cast<size_t>(i)] = tile_at(sheet, column * CHUNK_PX + (i % CHUNK_TILES) * TILE_PX,
                                                    row * CHUNK_PX + (i / CHUNK_TILES) * TILE_PX);
            key[static_cast<size_t>(i)] = chunk[static_cast<size_t>(i)].to_int();
        }
        // The current count is the number a new key receives; for a known key, emplace changes
        // nothing and found points at the earlier number.
        const auto [found, added] = chunk_numbers.emplace(key, chunks.size());
        if (added) {
            if (chunks.size() >= DPC_MAX_CHUNKS) {
                refuse("The package has more than " + std::to_string(DPC_MAX_CHUNKS) + " different chunks.");
            }
            chunks.push_back(chunk);
        }
        return static_cast<uint16_t>(found->second);
    }

    // Public so that do_import can move them out once all sheets are read.
    std::vector<Tile> tiles;
    std::vector<DpcChunk> chunks;

private:
    // Splits each pixel index into palette (index / DPL_PAL_LEN) and colour (index % DPL_PAL_LEN).
    // All non-zero colours of a tile must share one palette, and a palette at or past the usable
    // count is refused.
    TilemapEntry tile_at(const Sheet& sheet, int x0, int y0) {
        Tile tile{};
        const auto data = sheet.image.data();
        const size_t stride = static_cast<size_t>(sheet.image.width());
        int palette = -1;
        int first_palette = -1;
        for (int y = 0; y < TILE_PX; ++y) {
            for (int x = 0; x < TILE_PX; ++x) {
                const uint8_t index = data[static_cast<size_t>(y0 + y) * stride + static_cast<size_t>(x0 + x)];
                const int p = index / static_cast<int>(DPL_PAL_LEN);
                if (static_cast<size_t>(p) >= palettes) {
                    refuse(where(sheet, x0, y0) + " uses palette " + std::to_string(p) + " (colour index " +
                           std::to_string(index) + "); the tileset has palettes 0 to " +
                           std::to_string(palettes - 1) + ".");
                }
                const uint8_t colour = index % DPL_PAL_LEN;
                // Kept for a tile made only of colour 0, whose entry still needs a palette.
                if (first_palette < 0) first_palette = p;
                // Colour 0 is transparent in every palette and fits any tile.
                if (colour != 0) {
                    if (palette >= 0 && palette != p) {
                        refuse(where(sheet, x0, y0) + " mixes colours of palettes " + std::to_string(palette) +
                               " and " + std::to_string(p) + "; every tile must use one palette.");
                    }
                    palette = p;
                }
                tile[static_cast<size_t>(y * TILE_PX + x)] = colour;
            }
        }
        TilemapEntry entry;
        entry.pal_idx = static_cast<uint8_t>(palette >= 0 ? palette : first_palette);
        // Tries the tile as it is, mirrored left to right, upside down, and both. On the first
        // stored match, the entry points at that stored tile with the flips needed to draw it, so
        // mirror images share one tile.
        for (const auto& [flip_x, flip_y] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            const auto found = tile_numbers.find(flip_x || flip_y ? flipped(tile, flip_x, flip_y) : tile);
            if (found != tile_numbers.end()) {
                entry.idx = found->second;
                entry.flip_x = flip_x;
                entry.flip_y = flip_y;
                return entry;
            }
        }
        if (tiles.size() >= MAX_TILES) {
            refuse("The package has more than " + std::to_string(MAX_TILES) +
                   " different tiles (mirrored tiles count once); a tileset holds at most that many.");
        }
        // A new tile takes the next number and is stored as read, unflipped.
        entry.idx = static_cast<uint16_t>(tiles.size());
        tile_numbers.emplace(tile, entry.idx);
        tiles.push_back(tile);
        return entry;
    }

    static std::string where(const Sheet& sheet, int x, int y) {
        return "The tile at (" + std::to_string(x) + ", " + std::to_string(y) + ") of " + sheet.name;
    }

    size_t palettes;
    std::unordered_map<Tile, uint16_t, BytesHash<Tile>> tile_numbers;
    // Keyed by the entries' integer form, so chunks that differ only in palette or flips count as
    // different.
    std::unordered_map<ChunkKey, size_t, BytesHash<ChunkKey>> chunk_numbers;
};

// Writes the model into bytes as it would be saved, turning a refusal into the user's error.
template <typename M>
void check_storable(const M& model, const char* what) {
    // The bytes from write are discarded; only whether writing succeeds matters.
    try {
        (void)model.write();
    } catch (const std::exception& error) {
        refuse(std::string("The package's ") + what + " cannot be stored: " + error.what());
    }
}

}  // namespace

ExplorersGrixImporter::ExplorersGrixImporter(Dma& dma_, Dpc& dpc_, Dpci& dpci_, Dpl& dpl_, Dpla& dpla_)
    : dma(dma_), dpc(dpc_), dpci(dpci_), dpl(dpl_), dpla(dpla_) {}

// Reads the document and all sheets first, then collects chunks in a fixed order: rule sheets for
// variations 0, 1 and 2, each by rule type and key, then the rest sheet cell by cell. Tile and
// chunk numbers follow that order.
void ExplorersGrixImporter::do_import(const fs::path& folder, const fs::path& xml, const fs::path& var0,
                                      const fs::path& var1, const fs::path& var2) {
    Document document = read_document(xml);
    const std::array<Sheet, DMA_VARIATIONS> rules = {read_sheet(var0, RULE_SHEET_WIDTH, RULE_SHEET_HEIGHT),
                                                     read_sheet(var1, RULE_SHEET_WIDTH, RULE_SHEET_HEIGHT),
                                                     read_sheet(var2, RULE_SHEET_WIDTH, RULE_SHEET_HEIGHT)};
    // The extra cells come first, then the document's rest_chunks, 16 per row with the row count
    // rounded up: 53 cells would need 4 rows, a 384 x 96 image.
    const size_t rest_cells = DMA_EXTRA_TYPES * DMA_EXTRA_COUNT + document.rest_chunks;
    const int rest_rows = static_cast<int>((rest_cells + REST_SHEET_COLUMNS - 1) / REST_SHEET_COLUMNS);
    const Sheet rest = read_sheet(folder / document.rest_file, REST_SHEET_COLUMNS * CHUNK_PX, rest_rows * CHUNK_PX);

    Collector collector(document.palettes.size());
    Dma new_dma;
    for (size_t v = 0; v < DMA_VARIATIONS; ++v) {
        for (int t = 0; t < RULE_TYPES; ++t) {
            for (int key = 0; key < NEIGHBOR_KEYS; ++key) {
                new_dma.set(SHEET_TYPES[t], static_cast<unsigned>(key), v,
                            collector.chunk_at(rules[v], t * KEYS_PER_ROW + key % KEYS_PER_ROW, key / KEYS_PER_ROW));
            }
        }
    }
    for (size_t i = 0; i < rest_cells; ++i) {
        const uint16_t chunk = collector.chunk_at(rest, static_cast<int>(i % REST_SHEET_COLUMNS),
                                                  static_cast<int>(i / REST_SHEET_COLUMNS));
        // Cells past the extras are still collected, so chunks that no rule uses keep a place in
        // the new chunk list; only the extras go into the mappings.
        if (i < new_dma.extras.size()) new_dma.extras[i] = chunk;
    }

    Dpc new_dpc;
    new_dpc.chunks = std::move(collector.chunks);
    Dpci new_dpci;
    new_dpci.tiles = std::move(collector.tiles);
    Dpl new_dpl;
    new_dpl.palettes = std::move(document.palettes);
    // Every new model must be writable before any is assigned, so a failure here leaves the
    // tileset untouched.
    check_storable(new_dma, "rules");
    check_storable(new_dpc, "chunks");
    check_storable(new_dpci, "tiles");
    check_storable(new_dpl, "palettes");
    check_storable(document.dpla, "palette animation");

    // Everything is read: only now do the tileset's models change.
    dma = std::move(new_dma);
    dpc = std::move(new_dpc);
    dpci = std::move(new_dpci);
    dpl = std::move(new_dpl);
    dpla = std::move(document.dpla);
}

}  // namespace lxgrix
