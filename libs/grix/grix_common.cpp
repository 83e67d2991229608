/*
 * Holds the helpers that export and import share, plus compile-time checks that the layout
 * constants agree with the game-format constants.
 */
#include <sstream>

#include "grix/grix.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lxgrix {

static_assert(TILE_PX == lanternox_files::BPC_TILE_DIM);
static_assert(CHUNK_PX == lanternox_files::DPC_CHUNK_PX);
static_assert(RULE_TYPES == static_cast<int>(lanternox_files::DMA_TYPES));
static_assert(NEIGHBOR_KEYS == static_cast<int>(lanternox_files::DMA_NEIGHBOR_KEYS));
static_assert(EXTRA_ROWS == static_cast<int>(lanternox_files::DMA_EXTRA_TYPES));
static_assert(REST_SHEET_COLUMNS == static_cast<int>(lanternox_files::DMA_EXTRA_COUNT));
// All palettes laid end to end must fit the 256 entries of an indexed image's colour table.
static_assert(SHEET_PALETTES * lanternox_files::DPL_PAL_LEN <= 256);

std::filesystem::path get_template_file() {
    // The folder is fixed at compile time by LANTERNOX_GRIX_DATA_DIR, and nothing checks that the
    // file exists.
    return std::filesystem::path(LANTERNOX_GRIX_DATA_DIR) / "template.png";
}

std::string prettify(const pugi::xml_node& node) {
    std::ostringstream out;
    // The declaration is written by hand, and format_no_declaration keeps pugixml from printing a
    // second one. Children are indented by two spaces.
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    node.print(out, "  ", pugi::format_default | pugi::format_no_declaration);
    return out.str();
}

}  // namespace lxgrix
