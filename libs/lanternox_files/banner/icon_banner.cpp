#include "lanternox_files/banner/icon_banner.h"

#include "nds/rom.h"

namespace lanternox_files {

IconBanner::IconBanner(nds::Rom& container) : rom(container) {
    const nds::Banner& banner = rom.banner();
    icon = BannerIcon(banner.icon_bitmap, banner.icon_palette);
    title_japanese = banner.title_utf8(nds::Banner::JAPANESE);
    title_english = banner.title_utf8(nds::Banner::ENGLISH);
    title_french = banner.title_utf8(nds::Banner::FRENCH);
    title_german = banner.title_utf8(nds::Banner::GERMAN);
    title_italian = banner.title_utf8(nds::Banner::ITALIAN);
    title_spanish = banner.title_utf8(nds::Banner::SPANISH);
}

void IconBanner::save_to_rom() {
    nds::Banner banner = rom.banner();
    banner.icon_bitmap = icon.bitmap();
    banner.icon_palette = icon.palette();
    banner.set_title_utf8(nds::Banner::JAPANESE, title_japanese);
    banner.set_title_utf8(nds::Banner::ENGLISH, title_english);
    banner.set_title_utf8(nds::Banner::FRENCH, title_french);
    banner.set_title_utf8(nds::Banner::GERMAN, title_german);
    banner.set_title_utf8(nds::Banner::ITALIAN, title_italian);
    banner.set_title_utf8(nds::Banner::SPANISH, title_spanish);
    rom.set_banner(std::move(banner));
}

}  // namespace lanternox_files
