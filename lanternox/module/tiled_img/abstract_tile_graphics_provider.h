#pragma once

#include <cstddef>
#include <vector>

#include "image/image.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::tiled_img {

// Where an editor's tiles come from, for dialogs that must not know the file formats.
class AbstractTileGraphicsProvider {
public:
    virtual ~AbstractTileGraphicsProvider() = default;

    // The tiles coloured with palette `pal_idx` of `palettes`: indexed images 8 pixels wide, tile n
    // on rows 8n to 8n + 7. A provider of static tiles gives one image whose colour table is all
    // `palettes` laid end to end (its pixels index that table, so a caller may recolour it by
    // swapping the table); a provider of animated tiles gives one image per animation frame.
    virtual std::vector<lximage::Image> get_image(const std::vector<lanternox_files::Palette>& palettes,
                                                  size_t pal_idx) = 0;
    // Tiles of the layer or tile set; for animated tiles, tiles per frame.
    virtual size_t count() = 0;
};

}  // namespace lanternox::tiled_img
