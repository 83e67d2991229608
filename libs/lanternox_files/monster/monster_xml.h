#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "lanternox_files/kao/kao.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"

namespace lanternox_files {

// Everything of one monster, moved between ROMs and monsters as one XML document (layout in
// docs/formats.md). Every part may be missing: the export leaves it out, the import leaves the
// model of a missing part alone.

// Per language name: (monster name, category).
using MonsterNames = std::map<std::string, std::pair<std::string, std::string>>;
// The KAO_SUBENTRIES slots of one portrait index; none for an empty slot.
using PortraitSlots = std::vector<std::optional<KaoImage>>;

// One gender form for the import: its md entry (null to leave the form out), its personality and
// the number of its idle animation; the import changes what it is given.
struct GenderedConvertEntry {
    MdEntry* md_entry = nullptr;
    std::optional<int> personality;
    std::optional<int> idle_anim;
};

struct MonsterXmlParts {
    const MdEntry* md_gender1 = nullptr;
    const MdEntry* md_gender2 = nullptr;
    const MonsterNames* names = nullptr;
    const MoveLearnset* moveset = nullptr;
    const MoveLearnset* moveset2 = nullptr;
    const LevelBinEntry* stats = nullptr;
    const PortraitSlots* portraits = nullptr;
    const PortraitSlots* portraits2 = nullptr;
    std::optional<int> personality1, personality2;
    std::optional<int> idle_anim1, idle_anim2;
};

// The document of the parts given; its root is the <Pokemon> element.
pugi::xml_document monster_xml_export(const std::string& game_version, const MonsterXmlParts& parts);

// Applies the document below `element` (the <Pokemon> root) to what it is given. The whole
// document is read and checked first (its root, every number against its field's range, every
// required value present, and the number of levels of <Stats> equal to that of the `stats` it
// would replace); a document that fails throws FormatError and changes nothing.
// Parts given as null are left alone, and so are parts the document does not hold. A form's
// personality and idle animation are only set when the document holds them for that form.
void monster_xml_import(const pugi::xml_node& element, GenderedConvertEntry& gender1, GenderedConvertEntry& gender2,
                        MonsterNames* names, MoveLearnset* moveset, MoveLearnset* moveset2, LevelBinEntry* stats,
                        PortraitSlots* portraits, PortraitSlots* portraits2);

// The element as indented text with an XML declaration (shared with the floor XML, defined in
// dungeon_data/floor_xml.cpp).
std::string prettify(const pugi::xml_node& xml);

}  // namespace lanternox_files
