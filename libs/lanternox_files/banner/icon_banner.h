#pragma once

#include <array>
#include <string>

#include "lanternox_files/banner/banner_icon.h"

namespace nds {
class Rom;
}

namespace lanternox_files {

// The ROM's icon and its game titles in six languages, as the ROM properties page edits them.
// Made from the container when a ROM is loaded; save_to_rom writes them back into the same
// container (the project calls it on every save). Titles are UTF-8; line breaks separate the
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

    // Whether the icon or a title differs from what the container holds (as read, or as the last
    // save_to_rom wrote it).
    bool has_changes() const;

    // Writes the icon and the titles that changed; without changes the container is left alone, so
    // a ROM without a banner gets none and titles the editor cannot show exactly (lone UTF-16
    // surrogates, read as U+FFFD) keep their stored form until they are edited. Keeps the banner's
    // other parts (version, later titles, animated icon) as they are. A title longer than the
    // banner's field of 128 UTF-16 units is cut to it.
    void save_to_rom();

private:
    static constexpr size_t TITLE_COUNT = 6;
    std::array<const std::string*, TITLE_COUNT> titles() const;

    nds::Rom& rom;
    // What the container holds, in the editor's form.
    BannerIcon stored_icon;
    std::array<std::string, TITLE_COUNT> stored_titles;
};

}  // namespace lanternox_files
