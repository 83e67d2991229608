#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

namespace lanternox_files {

using ItemCategories = std::map<uint16_t, Pmd2DungeonItemCategory>;

// Which parts of a floor its XML holds; every part unless told otherwise.
struct FloorXmlParts {
    bool export_layout = true;
    bool export_monsters = true;
    bool export_traps = true;
    bool export_floor_items = true;
    bool export_shop_items = true;
    bool export_monster_house_items = true;
    bool export_buried_items = true;
    bool export_unk1_items = true;
    bool export_unk2_items = true;
};

// A floor as XML: a <Floor> root holding <FloorLayout>, <MonsterList>, <TrapList> and one
// <ItemList type="..."> per item list, each only when asked for. Item categories are written and
// read by name (`categories`, the static data's), so files move between editions.
pugi::xml_document mappa_floor_to_xml(const MappaFloor& floor, const ItemCategories& categories,
                                      const FloorXmlParts& parts = {});
// A new floor from XML; parts the XML lacks keep their defaults. FormatError ("floor XML") for a
// root that is not <Floor>, an unknown category or enumeration name, or a value out of range.
MappaFloor mappa_floor_from_xml(const pugi::xml_node& xml, const ItemCategories& categories);
// Replaces the parts of `floor` that the XML holds, leaving the others. Every part is read before
// anything changes: on failure (as mappa_floor_from_xml) the floor is as it was.
void mappa_floor_xml_import(const pugi::xml_node& xml, MappaFloor& floor, const ItemCategories& categories);
// The XML as indented text with its declaration.
std::string prettify(const pugi::xml_node& xml);

}  // namespace lanternox_files
