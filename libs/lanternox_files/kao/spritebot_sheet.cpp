/*
 * Converts between the portraits of one Kao index and an RGBA sheet of 40 cells in 8 columns and 5
 * rows, 320 x 200 pixels. load decodes a PNG file and passes it to load_image, which checks the
 * sheet size, crops each cell and keeps only the cells that have a visible pixel. create does the
 * reverse, pasting every stored slot's image into a new RGBA sheet at the same cell position.
 */
#include "lanternox_files/kao/spritebot_sheet.h"

#include "base/error.h"

namespace lanternox_files {

std::vector<std::pair<int, lximage::Image>> SpriteBotSheet::load(const std::filesystem::path& file,
                                                                 const std::function<std::string(int)>& name_fn) {
    return load_image(lximage::Image::read_png_file(file), name_fn);
}

std::vector<std::pair<int, lximage::Image>> SpriteBotSheet::load_image(const lximage::Image& sheet,
                                                                       const std::function<std::string(int)>&) {
    if (sheet.width() != SHEET_WIDTH || sheet.height() != SHEET_HEIGHT) {
        throw lxbase::FormatError("portrait sheet", "is " + std::to_string(sheet.width()) + "x" +
                                                        std::to_string(sheet.height()) + " pixels, not " +
                                                        std::to_string(SHEET_WIDTH) + "x" +
                                                        std::to_string(SHEET_HEIGHT));
    }
    const auto rgba = sheet.to_rgba();
    std::vector<std::pair<int, lximage::Image>> out;
    for (int slot = 0; slot < KAO_SUBENTRIES; ++slot) {
        // Slot 13 sits in column 5, row 1, so its cell starts at x 200, y 40.
        auto cell = rgba.crop(slot % SHEET_COLUMNS * KAO_IMG_DIM, slot / SHEET_COLUMNS * KAO_IMG_DIM, KAO_IMG_DIM,
                              KAO_IMG_DIM);
        const auto data = cell.data();
        bool visible = false;
        // Byte 3 of each 4-byte RGBA pixel is alpha. The scan stops at the first non-zero alpha,
        // and a fully transparent cell counts as an empty slot that is skipped.
        for (size_t i = 3; i < data.size() && !visible; i += 4) visible = data[i] != 0;
        if (!visible) continue;
        out.emplace_back(slot, std::move(cell));
    }
    return out;
}

lximage::Image SpriteBotSheet::create(const Kao& kao, int64_t index) {
    auto sheet = lximage::Image::new_rgba(SHEET_WIDTH, SHEET_HEIGHT);
    for (int slot = 0; slot < KAO_SUBENTRIES; ++slot) {
        if (const KaoImage* image = kao.get(index, slot)) {
            sheet.paste(image->get().to_rgba(), slot % SHEET_COLUMNS * KAO_IMG_DIM, slot / SHEET_COLUMNS * KAO_IMG_DIM);
        }
    }
    return sheet;
}

}  // namespace lanternox_files
