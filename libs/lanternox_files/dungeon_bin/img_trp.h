#pragma once

#include "lanternox_files/dungeon_bin/img_icons.h"

namespace lanternox_files {

// The trap icons (member "traps.trp.img" of dungeon.bin), 24 x 24 pixels.
class ImgTrp : public ImgIcons {
public:
    static constexpr int ICON_SIZE = 24;
    ImgTrp() : ImgIcons(ICON_SIZE, ICON_SIZE) {}
    std::unique_ptr<Model> clone() const override { return std::make_unique<ImgTrp>(*this); }

protected:
    const char* kind_name() const override { return "Traps"; }
};

}  // namespace lanternox_files
