/*
 * Defines one handler object per tileset and background member kind. Each is a
 * DungeonMemberHandler over its model type, and the constructor argument is the name the handler
 * reports. dungeon_bin_member_handler hands out their addresses by member suffix.
 */
#include "lanternox_files/dungeon_bin/dungeon_member_handler.h"

#include "lanternox_files/dungeon_bin/colvec.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox_files::FileType {

const DungeonMemberHandler<Dma> DMA("DMA");
const DungeonMemberHandler<Dpc> DPC("DPC");
const DungeonMemberHandler<Dpci> DPCI("DPCI");
const DungeonMemberHandler<Dpl> DPL("DPL");
const DungeonMemberHandler<Dpla> DPLA("DPLA");
const DungeonMemberHandler<Dbg> DBG("DBG");
const DungeonMemberHandler<Colvec> COLVEC("COLVEC");

}  // namespace lanternox_files::FileType
