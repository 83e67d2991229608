/*
 * Stamps a logo picture into a map background, spread over three models: the BMA's chunk grid, the
 * chunks and tiles of one BPC layer, and the BPL palettes. process(logo) first converts the
 * picture to tiles and chunks, then runs every size, layer, tile-number, chunk-count and palette
 * check before writing anything. Only after all checks pass does it append tiles and chunks
 * through _import_to_bpc, place the new chunks on BMA layer 0, and write the logo's palettes into
 * the BPL.
 */
#include "lanternox/module/map_bg/add_created_with_logo.h"

#include <cstdint>
#include <numeric>
#include <string>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/errors.h"

namespace lanternox::map_bg {

using lanternox_files::BPC_TILE_DIM;
using lanternox_files::UserValueError;

AddCreatedWithLogo::AddCreatedWithLogo(lanternox_files::Bma& bma_, lanternox_files::Bpc& bpc_,
                                       lanternox_files::Bpl& bpl_)
    : bma(bma_), bpc(bpc_), bpl(bpl_) {}

// data_dir() is resolved again on every call, so the path follows whatever data folder is current.
std::filesystem::path AddCreatedWithLogo::logo_path() {
    return data_dir() / "created_with.png";
}

void AddCreatedWithLogo::process() {
    process(lximage::Image::read_png_file(logo_path()));
}

void AddCreatedWithLogo::process(const lximage::Image& logo) {
    // The picture is cut into tiles grouped as 3 x 3 chunks at exactly LOGO_WIDTH_CHUNKS by
    // LOGO_HEIGHT_CHUNKS chunks. A picture of any other size or colour layout is refused here,
    // before the size checks below run.
    const lanternox_files::TiledImage converted =
        lanternox_files::from_image(logo, lanternox_files::BPL_IMG_PAL_LEN, lanternox_files::BPL_MAX_PAL,
                                    BPC_TILE_DIM, LOGO_WIDTH_CHUNKS * 3 * BPC_TILE_DIM,
                                    LOGO_HEIGHT_CHUNKS * 3 * BPC_TILE_DIM, 3, 3);

    // Everything is checked before the first change, so a refused stamp leaves the map as it was.
    const int needed_width = LOGO_FIRST_COLUMN + LOGO_WIDTH_CHUNKS;
    // The logo fills columns LOGO_FIRST_COLUMN up to LOGO_FIRST_COLUMN + LOGO_WIDTH_CHUNKS - 1.
    // The map therefore needs at least 11 + 11 = 22 chunk columns and 8 chunk rows.
    if (bma.map_width_chunks < needed_width || bma.map_height_chunks < LOGO_HEIGHT_CHUNKS) {
        throw UserValueError("The logo needs a map of at least " + std::to_string(needed_width) + " x " +
                             std::to_string(LOGO_HEIGHT_CHUNKS) + " chunks; this one has " +
                             std::to_string(bma.map_width_chunks) + " x " + std::to_string(bma.map_height_chunks) +
                             ".");
    }
    // BMA layer 0 shows the chunks of BPC layer 1 when the BPC has two layers.
    const size_t layer = lanternox_files::Bma::bpc_layer_for(0, bpc);
    if (layer >= bpc.layers.size() || bpc.tiling_width != 3 || bpc.tiling_height != 3) {
        throw lanternox_files::Error("The map's tiles are not laid out in chunks of 3 x 3 tiles.");
    }
    const lanternox_files::BpcLayer& target = bpc.layers[layer];
    // bpas holds the tile count of each animated slot of this layer, so the sum is the number of
    // animated tile numbers the layer uses.
    const size_t animated = std::accumulate(target.bpas.begin(), target.bpas.end(), size_t{0});
    // The layer's own tiles take numbers up to number_tiles, the logo's tiles come next, and the
    // animated tiles come after those. For example, 500 own tiles, 300 logo tiles and 48 animated
    // tiles need 1 + 500 + 300 + 48 = 849 numbers.
    const size_t tile_numbers = 1 + size_t{target.number_tiles} + converted.tiles.size() + animated;
    if (tile_numbers > lanternox_files::MAX_TILES) {
        throw UserValueError("The map has no room for the logo's " + std::to_string(converted.tiles.size()) +
                             " tiles: it would need " + std::to_string(tile_numbers) + " tile numbers, and " +
                             std::to_string(lanternox_files::MAX_TILES) + " exist.");
    }
    const size_t new_chunks = converted.tilemap.size() / lanternox_files::BPC_CHUNK_ENTRIES;
    // chunk_tilemap_len is stored as uint16_t, so the new total must stay within 65535.
    if (size_t{target.chunk_tilemap_len} + new_chunks > UINT16_MAX) {
        throw UserValueError("The map has no room for the logo's " + std::to_string(new_chunks) + " chunks.");
    }
    if (converted.palettes.size() < LOGO_PALETTES || bpl.palettes.size() < PAL_OFFSET + LOGO_PALETTES) {
        throw lanternox_files::Error("The logo or the map lacks the palettes the logo needs.");
    }
    for (const auto& entry : converted.tilemap) {
        if (entry.pal_idx >= LOGO_PALETTES) {
            throw UserValueError("The logo uses palette " + std::to_string(entry.pal_idx) + "; it may use 0 to " +
                                 std::to_string(LOGO_PALETTES - 1) + ".");
        }
    }

    // The logo's first chunk gets the number the layer's chunk count has before the import.
    const size_t start_chunk = target.chunk_tilemap_len;
    const std::vector<lanternox_files::Palette> palettes = _import_to_bpc(layer, converted);
    for (int x = 0; x < LOGO_WIDTH_CHUNKS; ++x) {
        for (int y = 0; y < LOGO_HEIGHT_CHUNKS; ++y) {
            // Chunk y * LOGO_WIDTH_CHUNKS + x of the logo. For example, with start_chunk 40, the
            // cell x = 2, y = 1 gets 40 + 11 + 2 = 53 and lands in BMA column 13, row 1.
            size_t chunk = static_cast<size_t>(y * LOGO_WIDTH_CHUNKS + x) + start_chunk;
            // Chunk number 0 is never placed. This only happens when the layer had no chunks and
            // the cell is the top-left one, which then shows chunk 1.
            if (chunk == 0) chunk = 1;
            bma.place_chunk(0, static_cast<size_t>(x + LOGO_FIRST_COLUMN), static_cast<size_t>(y),
                            static_cast<uint16_t>(chunk));
        }
    }
    // Only the LOGO_PALETTES slots starting at PAL_OFFSET change; all other palettes are copied
    // over unchanged.
    std::vector<lanternox_files::Palette> new_palettes = bpl.palettes;
    for (size_t p = 0; p < LOGO_PALETTES; ++p) new_palettes[PAL_OFFSET + p] = palettes[p];
    bpl.set_palettes(new_palettes);
}

std::vector<lanternox_files::Palette> AddCreatedWithLogo::_import_to_bpc(size_t layer,
                                                                         const lanternox_files::TiledImage& image) {
    lanternox_files::BpcLayer& target = bpc.layers[layer];
    const auto added_tiles = static_cast<uint16_t>(image.tiles.size());
    // Animated tiles are numbered after the layer's own tiles: the entries that show them move
    // along with the new tiles.
    for (auto& entry : target.tilemap) {
        // Entries above number_tiles point at animated tiles. This shift must run before the new
        // entries are appended, so the logo's own entries are not shifted twice. For example, with
        // 100 tiles and 20 added, entry 105 becomes 125.
        if (entry.idx > target.number_tiles) entry.idx = static_cast<uint16_t>(entry.idx + added_tiles);
    }
    const auto first_new = static_cast<uint16_t>(target.number_tiles + 1);
    for (lanternox_files::TilemapEntry entry : image.tilemap) {
        // The picture's tile 0 becomes number_tiles + 1, so logo tile numbers follow straight
        // after the layer's old ones. Its palette indices move up into the slots the logo's
        // palettes are written to.
        entry.idx = static_cast<uint16_t>(entry.idx + first_new);
        entry.pal_idx = static_cast<uint8_t>(entry.pal_idx + PAL_OFFSET);
        target.tilemap.push_back(entry);
    }
    target.tiles.insert(target.tiles.end(), image.tiles.begin(), image.tiles.end());
    // The count grows only after both loops, which compared and offset against the old value.
    target.number_tiles = static_cast<uint16_t>(target.number_tiles + added_tiles);
    // One chunk per tiling_width * tiling_height entries. This is 9 here, since process() only
    // accepts a 3 x 3 tiling.
    target.chunk_tilemap_len = static_cast<uint16_t>(
        target.chunk_tilemap_len + image.tilemap.size() / bpc.tiling_width / bpc.tiling_height);
    return image.palettes;
}

}  // namespace lanternox::map_bg
