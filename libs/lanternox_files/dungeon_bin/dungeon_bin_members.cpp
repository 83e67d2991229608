#include "lanternox_files/dungeon_bin/dungeon_bin_members.h"

#include <array>
#include <utility>

#include "lanternox_files/dungeon_bin/img_icons_handler.h"

namespace lanternox_files {

const Handler* dungeon_bin_member_handler(std::string_view name) {
    // One line per member kind, matched by the end of the member's name.
    const std::array<std::pair<std::string_view, const Handler*>, 2> kinds = {{
        {".trp.img", &FileType::IMG_TRP},
        {".itm.img", &FileType::IMG_ITM},
    }};
    for (const auto& [suffix, handler] : kinds) {
        if (name.ends_with(suffix)) return handler;
    }
    return nullptr;
}

}  // namespace lanternox_files
