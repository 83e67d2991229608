#pragma once

#include <string>

#include "lanternox_files/banner/banner_icon.h"

namespace nds {
class Rom;
}

namespace lanternox_files {

// The ROM's icon and its game titles in six languages, as the ROM properties page edits them.
// Made from the container when a ROM is loaded; save_to_rom writes them back into the same
// container (the project does so on every save). Titles are UTF-8; line breaks separate the
// lines the system menu shows.
class IconBanner {
public:
    explicit IconBanner(nds::Rom& rom);

    BannerIcon icon;
    std::string title_japanese;
    std::string title_english;
    std::string title_french;
    std::string title_german;
    std::string title_italian;
    std::string title_spanish;

    // Keeps the banner's other parts (version, later titles, animated icon) as they are. A title
    // longer than the banner's field of 128 UTF-16 units is cut to it.
    void save_to_rom();

private:
    nds::Rom& rom;
};

}  // namespace lanternox_files
