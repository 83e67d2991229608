/*
 * Turns a tileset's rule mappings, chunks, tiles, palettes and palette animation into an exchange
 * package made of one XML document and indexed sheet images. The constructor first finds the
 * chunks that no mapping or extra refers to. get_xml records how many such chunks there are, and
 * get_tiles draws them on the rest sheet after the extras. get_filenames gives the sheet names in
 * the order the XML lists them: the rule sheets by variation, then the rest sheet.
 */
#include <cstdio>
#include <string>

#include "grix/grix.h"
#include "grix/grix_xml.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lxgrix {

using namespace lanternox_files;

namespace {

// Writes each full r, g, b triple as six lower-case hex digits, with single blanks between them;
// one or two leftover components are dropped. For example {255, 0, 16, 1, 2, 3} gives "ff0010
// 010203".
std::string hex_colours(const std::vector<uint8_t>& components) {
    std::string text;
    text.reserve(components.size() / 3 * 7);
    char colour[8];
    for (size_t i = 0; i + 2 < components.size(); i += 3) {
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", components[i], components[i + 1], components[i + 2]);
        if (!text.empty()) text += ' ';
        text += colour;
    }
    return text;
}

// Draws chunk `chunk` at cell (column, row); a chunk number past the chunks leaves the cell blank.
void draw_cell(const Dpc& dpc, const Dpci& dpci, lximage::Image& sheet, size_t chunk, int column, int row) {
    if (chunk >= dpc.chunks.size()) return;
    dpc.draw_chunk(chunk, dpci, sheet, column * CHUNK_PX, row * CHUNK_PX);
}

}  // namespace

// Collects in unused_chunks, in ascending order, every chunk number that neither chunk_mappings
// nor extras refers to; references at or past the chunk count are ignored.
ExplorersGrix::ExplorersGrix(const Dma& dma_, const Dpc& dpc_, const Dpci& dpci_, const Dpl& dpl_, const Dpla& dpla_)
    : dma(dma_), dpc(dpc_), dpci(dpci_), dpl(dpl_), dpla(dpla_) {
    std::vector<bool> used(dpc.chunks.size(), false);
    auto use = [&used](uint16_t chunk) {
        if (chunk < used.size()) used[chunk] = true;
    };
    for (uint16_t chunk : dma.chunk_mappings) use(chunk);
    for (uint16_t chunk : dma.extras) use(chunk);
    for (size_t c = 0; c < used.size(); ++c) {
        if (!used[c]) unused_chunks.push_back(c);
    }
}

pugi::xml_document ExplorersGrix::get_xml() const {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(xml::ROOT);
    root.append_attribute("version") = xml::VERSION;
    root.append_attribute("kind") = xml::KIND;

    pugi::xml_node sheets = root.append_child(xml::SHEETS);
    const auto names = get_filenames();
    for (size_t v = 0; v < DMA_VARIATIONS; ++v) {
        pugi::xml_node rules = sheets.append_child(xml::RULES);
        rules.append_attribute("variation") = static_cast<unsigned>(v);
        rules.append_attribute("file") = names[v].c_str();
    }
    pugi::xml_node rest = sheets.append_child(xml::REST);
    rest.append_attribute("file") = names[DMA_VARIATIONS].c_str();
    // The import reads this count back to work out the rest sheet's height, so it must equal the
    // number of unused chunks that get_tiles draws.
    rest.append_attribute("chunks") = static_cast<unsigned long long>(unused_chunks.size());

    pugi::xml_node palettes = root.append_child(xml::PALETTES);
    for (size_t p = 0; p < dpl.palettes.size(); ++p) {
        pugi::xml_node palette = palettes.append_child(xml::PALETTE);
        palette.append_attribute("index") = static_cast<unsigned>(p);
        palette.text().set(hex_colours(dpl.palettes[p]).c_str());
    }

    pugi::xml_node animation = root.append_child(xml::ANIMATION);
    for (size_t a = 0; a < DPLA_ANIMATED_PALETTES; ++a) {
        pugi::xml_node animated = animation.append_child(xml::ANIMATED);
        animated.append_attribute("index") = static_cast<unsigned>(a);
        animated.append_attribute("enabled") = dpla.enabled[a];
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            // Animation data is flat, with DPLA_COLORS_PER_PALETTE entries per animated palette;
            // at() throws if the arrays are shorter.
            const size_t i = a * DPLA_COLORS_PER_PALETTE + c;
            pugi::xml_node colour = animated.append_child(xml::COLOR);
            colour.append_attribute("index") = static_cast<unsigned>(c);
            colour.append_attribute("duration") = static_cast<unsigned>(dpla.durations_per_frame_for_colors.at(i));
            colour.text().set(hex_colours(dpla.colors.at(i)).c_str());
        }
    }
    return document;
}

std::vector<lximage::Image> ExplorersGrix::get_tiles() const {
    const auto colours = joined_colour_table(dpl.palettes);
    std::vector<lximage::Image> sheets;
    sheets.reserve(DMA_VARIATIONS + 1);
    for (size_t v = 0; v < DMA_VARIATIONS; ++v) {
        auto sheet = lximage::Image::new_indexed(RULE_SHEET_WIDTH, RULE_SHEET_HEIGHT, colours);
        for (int t = 0; t < RULE_TYPES; ++t) {
            for (int key = 0; key < NEIGHBOR_KEYS; ++key) {
                // chunk_mappings is ordered by sheet type, then neighbour key, then variation.
                // Rule type t's block starts at column t * KEYS_PER_ROW, so for t = 1 and key 37
                // the cell is column 21, row 2, at pixel (504, 48).
                const size_t chunk = dma.chunk_mappings[(static_cast<size_t>(SHEET_TYPES[t]) * DMA_NEIGHBOR_KEYS +
                                                         static_cast<size_t>(key)) * DMA_VARIATIONS + v];
                draw_cell(dpc, dpci, sheet, chunk, t * KEYS_PER_ROW + key % KEYS_PER_ROW, key / KEYS_PER_ROW);
            }
        }
        sheets.push_back(std::move(sheet));
    }
    // Extras come first, then unused chunks, 16 to a row with the row count rounded up: 53 cells
    // give 4 rows, an image of 384 x 96 pixels. The import reads the cells in this same order.
    const size_t cells = dma.extras.size() + unused_chunks.size();
    const int rows = static_cast<int>((cells + REST_SHEET_COLUMNS - 1) / REST_SHEET_COLUMNS);
    auto rest = lximage::Image::new_indexed(REST_SHEET_COLUMNS * CHUNK_PX, rows * CHUNK_PX, colours);
    for (size_t i = 0; i < cells; ++i) {
        const size_t chunk = i < dma.extras.size() ? dma.extras[i] : unused_chunks[i - dma.extras.size()];
        draw_cell(dpc, dpci, rest, chunk, static_cast<int>(i % REST_SHEET_COLUMNS),
                  static_cast<int>(i / REST_SHEET_COLUMNS));
    }
    sheets.push_back(std::move(rest));
    return sheets;
}

std::vector<std::string> ExplorersGrix::get_filenames() const {
    return {VAR0_FN, VAR1_FN, VAR2_FN, REST_FN};
}

}  // namespace lxgrix
