#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "lanternox_files/kao/kao.h"

namespace lanternox_files {

// Portrait sheets: every slot of one portrait index in one PNG, a grid of SHEET_COLUMNS x
// SHEET_ROWS cells of KAO_IMG_DIM pixels, slot s in column s % SHEET_COLUMNS of row
// s / SHEET_COLUMNS. An empty slot is a cell with no visible pixel.
class SpriteBotSheet {
public:
    static constexpr int SHEET_COLUMNS = 8;
    static constexpr int SHEET_ROWS = KAO_SUBENTRIES / SHEET_COLUMNS;
    static constexpr int SHEET_WIDTH = SHEET_COLUMNS * KAO_IMG_DIM;  // 320
    static constexpr int SHEET_HEIGHT = SHEET_ROWS * KAO_IMG_DIM;    // 200

    // The (slot, image) pairs of a sheet's filled cells in slot order. `name_fn` (slot -> display
    // name) is for layouts that find cells by name; this one places them by slot. Only the sheet is checked here (a PNG of the sheet's size: FormatError
    // otherwise; a file that cannot be read: std::filesystem::filesystem_error); each image is
    // checked when it is stored.
    static std::vector<std::pair<int, lximage::Image>> load(const std::filesystem::path& file,
                                                            const std::function<std::string(int)>& name_fn);
    static std::vector<std::pair<int, lximage::Image>> load_image(const lximage::Image& sheet,
                                                                  const std::function<std::string(int)>& name_fn);
    // The RGBA sheet of portrait index `index` (all cells empty for an index without portraits).
    static lximage::Image create(const Kao& kao, int64_t index);
};

}  // namespace lanternox_files
