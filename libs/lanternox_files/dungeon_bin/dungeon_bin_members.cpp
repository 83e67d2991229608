/*
 * Maps a dungeon.bin member name to the handler that decodes it by testing the name's ending
 * against a fixed table of suffixes. DungeonBinPack uses the result to read, check and write
 * member models, and a name that matches no suffix gets nullptr.
 */
#include "lanternox_files/dungeon_bin/dungeon_bin_members.h"

#include <array>
#include <utility>

#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_bin/dungeon_member_handler.h"
#include "lanternox_files/dungeon_bin/img_icons_handler.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"
#include "lanternox_files/wte/zmappat.h"

namespace lanternox_files {

const Handler* dungeon_bin_member_handler(std::string_view name) {
    // One line per member kind, matched by the end of the member's name.
    const std::array<std::pair<std::string_view, const Handler*>, 12> kinds = {{
        {".trp.img", &FileType::IMG_TRP},
        {".itm.img", &FileType::IMG_ITM},
        {".dma", &FileType::DMA},
        {".dpc", &FileType::DPC},
        {".dpci", &FileType::DPCI},
        {".dpl", &FileType::DPL},
        {".dpla", &FileType::DPLA},
        {".dbg", &FileType::DBG},
        {".wte", &FileType::WTE},
        {".wtu", &FileType::WTU},
        {".zmappat", &FileType::ZMAPPAT},
        {".colvec", &FileType::COLVEC},
    }};
    // The first suffix that matches wins. Whole suffixes are compared, so "x.dpla" matches ".dpla"
    // and not ".dpl", and "x.img" matches neither icon kind.
    for (const auto& [suffix, handler] : kinds) {
        if (name.ends_with(suffix)) return handler;
    }
    return nullptr;
}

}  // namespace lanternox_files
