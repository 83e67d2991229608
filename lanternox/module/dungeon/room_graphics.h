#pragma once

#include <memory>

#include "image/image.h"

namespace lanternox_files {
class Dbg;
class Dma;
class Dpc;
class Dpci;
class Dpl;
}  // namespace lanternox_files

namespace lanternox::dungeon {

// The models of a dungeon tileset, taken out of DUNGEON/dungeon.bin: they stay the container's
// (edits made elsewhere show through) but are used without its lock.
struct DungeonTilesetModels {
    std::shared_ptr<lanternox_files::Dma> dma;
    std::shared_ptr<lanternox_files::Dpci> dpci;
    std::shared_ptr<lanternox_files::Dpc> dpc;
    std::shared_ptr<lanternox_files::Dpl> dpl;
};

// The models of a dungeon background.
struct DungeonBackgroundModels {
    std::shared_ptr<lanternox_files::Dbg> dbg;
    std::shared_ptr<lanternox_files::Dpci> dpci;
    std::shared_ptr<lanternox_files::Dpc> dpc;
    std::shared_ptr<lanternox_files::Dpl> dpl;
};

// The stand-in tileset drawn over a background: its rules and its sheet of chunks (any number of
// chunks a row, chunk i at column i mod (width / chunk edge)).
struct DummyTileset {
    std::shared_ptr<lanternox_files::Dma> dma;
    lximage::Image chunks;
};

}  // namespace lanternox::dungeon
