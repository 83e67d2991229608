// Imports a map background's chunk layers from images.
#include <algorithm>
#include <string>

#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpc/bpc_image_import.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// The result of converting one layer's image, kept apart from the models so that from_image can
// drop it if a later step throws.
struct ImportedLayer {
    BpcLayer bpc_layer;
    std::vector<uint16_t> cells;
    std::vector<Palette> palettes;
    size_t palettes_used = 0;  // the highest palette number a tile uses, plus one
};

// The whole image is cut into tiles and grouped into chunks of BPC_TILING by BPC_TILING tiles.
// Blank tiles are put first, palette use is checked, and duplicate chunks are merged. The new BPC
// layer is built from `old` plus the new tiles and chunks. `which` only names the layer in the
// error message.
ImportedLayer import_layer(const lximage::Image& image, const BpcLayer& old, size_t first_pal, size_t end_pal,
                           const char* which) {
    TiledImage converted = from_image(image, BPL_IMG_PAL_LEN, BPL_MAX_PAL, BPC_TILE_DIM, image.width(), image.height(),
                                      BPC_TILING, BPC_TILING);
    put_blank_tile_first(converted);
    ImportedLayer out;
    for (const auto& entry : converted.tilemap) {
        // Entries showing tile 0 are neither range-checked nor counted, so blank areas never
        // demand a palette of the layer.
        if (entry.idx == 0) continue;
        // The allowed range is half-open. For example, with first_pal 0 and end_pal 4, palette 4
        // throws and the message reads "0 to 3".
        if (entry.pal_idx < first_pal || entry.pal_idx >= end_pal) {
            throw UserValueError(std::string("The image for the ") + which + " layer uses palette " +
                                 std::to_string(entry.pal_idx) + "; it may only use palettes " +
                                 std::to_string(first_pal) + " to " + std::to_string(end_pal - 1) + ".");
        }
        // For example, tiles using palettes 0 and 2 give palettes_used 3.
        out.palettes_used = std::max<size_t>(out.palettes_used, entry.pal_idx + 1u);
    }
    // numbers holds each map cell's chunk number and becomes the BMA layer; chunk_entries holds
    // each distinct chunk once for the BPC layer.
    DedupedChunks chunks = dedupe_chunks(converted.tilemap);
    out.bpc_layer = layer_with(old, std::move(converted.tiles), std::move(chunks.chunk_entries));
    out.cells = std::move(chunks.numbers);
    out.palettes = std::move(converted.palettes);
    return out;
}

}  // namespace

void Bma::from_image(Bpc& bpc, Bpl& bpl, const lximage::Image* lower, const lximage::Image* upper,
                     bool resize_to_image, size_t how_many_palettes_lower_layer) {
    // Without any image nothing changes, even when resize_to_image is set.
    if (!lower && !upper) return;
    if (upper && number_of_layers < 2) throw UserValueError("This map has no second layer.");
    // `first` alone decides the map size; when both images are given, the next check makes them
    // agree.
    const lximage::Image& first = lower ? *lower : *upper;
    if (lower && upper && (lower->width() != upper->width() || lower->height() != upper->height())) {
        throw UserValueError("The images of the two layers must have the same size.");
    }
    if (first.width() <= 0 || first.height() <= 0 || first.width() % BPC_CHUNK_PX != 0 ||
        first.height() % BPC_CHUNK_PX != 0) {
        throw UserValueError("The image's width and height must be multiples of " + std::to_string(BPC_CHUNK_PX) +
                             " pixels (one chunk).");
    }
    // For example, an image two chunks wide and three high gives width_chunks 2 and height_chunks
    // 3.
    const int width_chunks = first.width() / BPC_CHUNK_PX;
    const int height_chunks = first.height() / BPC_CHUNK_PX;
    // All work happens on copies of the BMA, BPC and BPL, so a throw anywhere below leaves the
    // three models untouched.
    Bma new_bma = *this;
    if (width_chunks != map_width_chunks || height_chunks != map_height_chunks) {
        if (!resize_to_image) {
            throw UserValueError("The image must be " + std::to_string(map_width_chunks * BPC_CHUNK_PX) + "x" +
                                 std::to_string(map_height_chunks * BPC_CHUNK_PX) + " pixels.");
        }
        // The camera area is set to BPC_TILING tiles per chunk on each side. resize may throw for
        // more than BMA_MAX_SIDE chunks, which still happens on the copy.
        new_bma.resize(width_chunks, height_chunks, width_chunks * BPC_TILING, height_chunks * BPC_TILING);
    }
    // For example, a value of 5 gives layer 0 palettes 0 to 4 and layer 1 palettes 5 up to
    // BPL_PAL_COUNT - 1. Values of BPL_PAL_COUNT or more make the palettes shared.
    const size_t split = std::min(how_many_palettes_lower_layer, BPL_PAL_COUNT);
    const bool shared = split >= BPL_PAL_COUNT;
    Bpc new_bpc = bpc;
    Bpl new_bpl = bpl;
    const auto store = [&](const lximage::Image& image, size_t bma_layer, size_t first_pal, size_t end_pal,
                           const char* which) {
        // The mapping is taken from the copy's layer count: with two BPC layers, BMA layer 0
        // writes BPC layer 1.
        const size_t bpc_layer = bpc_layer_for(bma_layer, new_bpc);
        ImportedLayer imported = import_layer(image, new_bpc.layers.at(bpc_layer), first_pal, end_pal, which);
        new_bpc.layers[bpc_layer] = std::move(imported.bpc_layer);
        (bma_layer == 0 ? new_bma.layer0 : *new_bma.layer1) = std::move(imported.cells);
        for (size_t p = first_pal; p < end_pal; ++p) new_bpl.palettes.at(p) = imported.palettes.at(p);
        // number_palettes only ever grows here, so an import using fewer palettes keeps the old
        // count.
        new_bpl.number_palettes =
            static_cast<uint16_t>(std::max<size_t>(new_bpl.number_palettes, imported.palettes_used));
    };
    if (lower) store(*lower, 0, 0, shared ? BPL_PAL_COUNT : split, "first");
    // With shared palettes the first layer's image decides them.
    if (upper) {
        // The BPL palettes are saved before the upper import and restored after it, so only the
        // upper layer's palettes_used survives in the BPL.
        if (shared && lower) {
            const auto palettes = new_bpl.palettes;
            store(*upper, 1, 0, BPL_PAL_COUNT, "second");
            new_bpl.palettes = palettes;
        } else {
            store(*upper, 1, shared ? 0 : split, BPL_PAL_COUNT, "second");
        }
    }
    *this = std::move(new_bma);
    // The models are assigned only after every import succeeded.
    bpc = std::move(new_bpc);
    bpl = std::move(new_bpl);
}

}  // namespace lanternox_files
