#pragma once

#include "lanternox_files/dungeon_bin/img_icons.h"

namespace lanternox_files {

// The item icons (member "items.itm.img" of dungeon.bin), 16 x 16 pixels.
class ImgItm : public ImgIcons {
public:
    static constexpr int ICON_SIZE = 16;
    ImgItm() : ImgIcons(ICON_SIZE, ICON_SIZE) {}
    std::unique_ptr<Model> clone() const override { return std::make_unique<ImgItm>(*this); }

protected:
    const char* kind_name() const override { return "Items"; }
};

}  // namespace lanternox_files
