#pragma once

#include <memory>
#include <optional>

#include "lanternox_files/monster/monster_xml.h"

namespace lanternox::monster {

// Everything that belongs to one monster, gathered for the XML exchange. Md entries and
// learnsets are the live models; the level-up entry and the portrait slot lists are copies.
struct MonsterExportData {
    lanternox_files::MonsterNames names;
    lanternox_files::MdEntry* md_gender1 = nullptr;
    lanternox_files::MdEntry* md_gender2 = nullptr;
    lanternox_files::MoveLearnset* moveset = nullptr;
    lanternox_files::MoveLearnset* moveset2 = nullptr;
    std::shared_ptr<lanternox_files::LevelBinEntry> stats;
    std::optional<lanternox_files::PortraitSlots> portraits;
    std::optional<lanternox_files::PortraitSlots> portraits2;
    std::optional<int> personality1, personality2;
    std::optional<int> idle_anim1, idle_anim2;

    // The parts as the XML writer takes them.
    lanternox_files::MonsterXmlParts parts() const;
};

}  // namespace lanternox::monster
