/*
 * Keeps an editable copy of a ROM banner's icon and six titles and writes back only what changed.
 * The constructor also takes a snapshot in stored_icon and stored_titles. has_changes compares the
 * live fields against that snapshot. save_to_rom patches a copy of the ROM's banner, hands it back
 * with set_banner, and then refreshes the snapshot.
 */
#include "lanternox_files/banner/icon_banner.h"

#include "nds/rom.h"

namespace lanternox_files {

namespace {

// The banner's title slots, in the order of IconBanner::titles().
constexpr nds::Banner::Title TITLE_SLOTS[] = {
    nds::Banner::JAPANESE, nds::Banner::ENGLISH, nds::Banner::FRENCH,
    nds::Banner::GERMAN,   nds::Banner::ITALIAN, nds::Banner::SPANISH,
};

}  // namespace

IconBanner::IconBanner(nds::Rom& container) : rom(container) {
    const nds::Banner& banner = rom.banner();
    icon = BannerIcon(banner.icon_bitmap, banner.icon_palette);
    title_japanese = banner.title_utf8(nds::Banner::JAPANESE);
    title_english = banner.title_utf8(nds::Banner::ENGLISH);
    title_french = banner.title_utf8(nds::Banner::FRENCH);
    title_german = banner.title_utf8(nds::Banner::GERMAN);
    title_italian = banner.title_utf8(nds::Banner::ITALIAN);
    title_spanish = banner.title_utf8(nds::Banner::SPANISH);
    stored_icon = icon;
    // The snapshot is taken through titles(), so the stored order matches the live one and
    // TITLE_SLOTS.
    for (size_t i = 0; i < TITLE_COUNT; ++i) stored_titles[i] = *titles()[i];
}

// Pointers to the live fields in TITLE_SLOTS order. save_to_rom pairs them with slots by index.
std::array<const std::string*, IconBanner::TITLE_COUNT> IconBanner::titles() const {
    return {&title_japanese, &title_english, &title_french, &title_german, &title_italian, &title_spanish};
}

bool IconBanner::has_changes() const {
    if (icon != stored_icon) return true;
    for (size_t i = 0; i < TITLE_COUNT; ++i) {
        if (*titles()[i] != stored_titles[i]) return true;
    }
    return false;
}

void IconBanner::save_to_rom() {
    if (!has_changes()) return;
    // Starting from the ROM's current banner keeps the fields not edited here. An unchanged title
    // is not rewritten, so its stored form stays as it was.
    nds::Banner banner = rom.banner();
    if (icon != stored_icon) {
        banner.icon_bitmap = icon.bitmap();
        banner.icon_palette = icon.palette();
    }
    const auto current = titles();
    for (size_t i = 0; i < TITLE_COUNT; ++i) {
        if (*current[i] != stored_titles[i]) banner.set_title_utf8(TITLE_SLOTS[i], *current[i]);
    }
    rom.set_banner(std::move(banner));
    // The snapshot is refreshed only after set_banner returns, so if it throws, the edits still
    // count as changes.
    stored_icon = icon;
    for (size_t i = 0; i < TITLE_COUNT; ++i) stored_titles[i] = *current[i];
}

}  // namespace lanternox_files
