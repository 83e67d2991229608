#pragma once

#include <filesystem>
#include <vector>

#include "image/image.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {
class Bma;
class Bpc;
class Bpl;
}  // namespace lanternox_files

namespace lanternox::map_bg {

// Stamps the "created with" logo (created_with.png in the data folder, 11 x 8 chunks) into a map
// background: its tiles and chunks are appended to BPC layer 0, placed on BMA layer 0 at chunk
// columns 11 to 21 and rows 0 to 7, and its eight palettes replace palettes 6 to 13.
class AddCreatedWithLogo {
public:
    // Logo size in chunks, and the chunk column it starts at.
    static constexpr int LOGO_WIDTH_CHUNKS = 11;
    static constexpr int LOGO_HEIGHT_CHUNKS = 8;
    static constexpr int LOGO_FIRST_COLUMN = 11;
    static constexpr size_t LOGO_PALETTES = 8;

    AddCreatedWithLogo(lanternox_files::Bma& bma, lanternox_files::Bpc& bpc, lanternox_files::Bpl& bpl);

    // Checks everything first: a logo that cannot be read or converted, a map smaller than 22 x 8
    // chunks on layer 0, or tiles or chunks that would not fit throw (UserValueError for what the
    // map lacks), and the models stay as they were. Stamping twice appends a second copy.
    void process();
    // The same with another picture (tests).
    void process(const lximage::Image& logo);

    // The logo file of the data folder.
    static std::filesystem::path logo_path();

private:
    // Appends the picture's tiles and chunks to BPC layer `layer`; returns its palettes.
    std::vector<lanternox_files::Palette> _import_to_bpc(size_t layer, const lanternox_files::TiledImage& image);

    lanternox_files::Bma& bma;
    lanternox_files::Bpc& bpc;
    lanternox_files::Bpl& bpl;
};

}  // namespace lanternox::map_bg
