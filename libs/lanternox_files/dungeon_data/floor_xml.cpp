/*
 * Converts a MappaFloor to and from a pugixml tree whose <Floor> root has one child per part of
 * the floor. Writing appends each wanted part in turn. Reading first parses every part it finds
 * into a FloorXmlContent and only then applies the present parts to the target floor, so an error
 * thrown through fail leaves that floor untouched. Enumerations and item categories are written
 * and read by name, and numbers are accepted for enumeration values that have no name. Every
 * numeric attribute is range-checked against the type it fills.
 */
#include "lanternox_files/dungeon_data/floor_xml.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

constexpr const char* FLOOR_XML_KIND = "floor XML";
// The order matches item_list_of and part_wanted, so one index names the same list in all three.
constexpr const char* ITEM_LIST_TYPES[6] = {"floor_items",  "shop_items", "monster_house_items",
                                            "buried_items", "unk_items1", "unk_items2"};
// The order matches the bool fields listed in write_layout and read_layout.
constexpr const char* TERRAIN_FIELDS[8] = {"has_secondary_terrain", "unk1", "generate_imperfect_rooms", "unk3",
                                           "unk4",                  "unk5", "unk6",                     "unk7"};

[[noreturn]] void fail(const std::string& what) {
    throw FormatError(FLOOR_XML_KIND, what);
}

// The attribute must exist, and its whole text must be a decimal number within [min, max].
// from_chars rejects leading spaces, a plus sign and trailing text, so "12 " and "+12" fail, and
// so does "300" for a byte.
long long read_int(const pugi::xml_node& node, const char* attribute, long long min, long long max) {
    const auto attr = node.attribute(attribute);
    if (!attr) fail(std::string("<") + node.name() + "> has no " + attribute);
    const char* text = attr.value();
    long long value = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) {
        fail(std::string("<") + node.name() + "> " + attribute + " \"" + text + "\" is not a number from " +
             std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

template <typename T>
T read_num(const pugi::xml_node& node, const char* attribute) {
    // The bounds come from T, so a uint8_t field accepts 0..255 and a uint16_t field accepts
    // 0..65535.
    return static_cast<T>(read_int(node, attribute, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A member name is tried first. Any other text must be a number from 0 to 255, so values without a
// name still round-trip as numbers.
uint8_t read_enum(const pugi::xml_node& node, const char* attribute,
                  const std::vector<std::pair<uint8_t, const char*>>& members) {
    const auto attr = node.attribute(attribute);
    if (!attr) fail(std::string("<") + node.name() + "> has no " + attribute);
    for (const auto& [value, name] : members) {
        if (std::strcmp(name, attr.value()) == 0) return value;
    }
    return read_num<uint8_t>(node, attribute);
}

// Mirrors read_enum: writes the member's name when the value has one, otherwise the bare number.
void write_enum(pugi::xml_node& node, const char* attribute, uint8_t value,
                const std::vector<std::pair<uint8_t, const char*>>& members) {
    for (const auto& [member, name] : members) {
        if (member == value) {
            node.append_attribute(attribute) = name;
            return;
        }
    }
    node.append_attribute(attribute) = value;
}

// index must be below 6; the order is that of ITEM_LIST_TYPES.
MappaItemList* item_list_of(MappaFloor& floor, size_t index) {
    MappaItemList* lists[6] = {&floor.floor_items,  &floor.shop_items, &floor.monster_house_items,
                               &floor.buried_items, &floor.unk_items1, &floor.unk_items2};
    return lists[index];
}

bool part_wanted(const FloorXmlParts& parts, size_t item_list) {
    const bool wanted[6] = {parts.export_floor_items,  parts.export_shop_items, parts.export_monster_house_items,
                            parts.export_buried_items, parts.export_unk1_items, parts.export_unk2_items};
    return wanted[item_list];
}

// The byte fields of the layout, read and written by name.
#define LX_LAYOUT_FIELDS(X)                                                                                        \
    X(room_density) X(tileset_id) X(music_id) X(floor_connectivity) X(initial_enemy_density) X(kecleon_shop_chance) \
    X(monster_house_chance) X(unused_chance) X(sticky_item_chance) X(secondary_terrain) X(item_density)            \
    X(trap_density) X(floor_number) X(fixed_floor_id) X(extra_hallway_density) X(buried_item_density)             \
    X(water_density) X(max_coin_amount) X(kecleon_shop_item_positions) X(empty_monster_house_chance)              \
    X(unk_hidden_stairs) X(hidden_stairs_spawn_chance) X(enemy_iq) X(iq_booster_boost)

void write_layout(pugi::xml_node parent, const MappaFloorLayout& l) {
    auto node = parent.append_child("FloorLayout");
    write_enum(node, "structure", static_cast<uint8_t>(l.structure), mappa_floor_structure_type_members());
// The cast writes every field as one plain integer type, whatever the field's own type.
#define LX_WRITE(field) node.append_attribute(#field) = static_cast<long long>(l.field);
    LX_LAYOUT_FIELDS(LX_WRITE)
#undef LX_WRITE
    write_enum(node, "weather", static_cast<uint8_t>(l.weather), mappa_floor_weather_members());
    write_enum(node, "darkness_level", static_cast<uint8_t>(l.darkness_level), mappa_floor_darkness_level_members());
    // Booleans are written as 1 or 0, the only values read_int accepts for them when reading back.
    node.append_attribute("dead_ends") = l.dead_ends ? 1 : 0;
    node.append_attribute("unk_e") = l.unk_e ? 1 : 0;
    auto terrain = node.append_child("TerrainSettings");
    const auto& t = l.terrain_settings;
    const bool values[8] = {t.has_secondary_terrain, t.unk1, t.generate_imperfect_rooms, t.unk3,
                            t.unk4,                  t.unk5, t.unk6,                     t.unk7};
    for (int i = 0; i < 8; ++i) terrain.append_attribute(TERRAIN_FIELDS[i]) = values[i] ? 1 : 0;
}

MappaFloorLayout read_layout(const pugi::xml_node& node) {
    MappaFloorLayout l;
    l.structure = static_cast<MappaFloorStructureType>(
        read_enum(node, "structure", mappa_floor_structure_type_members()));
// Each field is read with the range of its own declared type. The field list is the same one the
// writer uses, so attribute names match both ways.
#define LX_READ(field) l.field = read_num<decltype(l.field)>(node, #field);
    LX_LAYOUT_FIELDS(LX_READ)
#undef LX_READ
    l.weather = static_cast<MappaFloorWeather>(read_enum(node, "weather", mappa_floor_weather_members()));
    l.darkness_level =
        static_cast<MappaFloorDarknessLevel>(read_enum(node, "darkness_level", mappa_floor_darkness_level_members()));
    l.dead_ends = read_int(node, "dead_ends", 0, 1) == 1;
    l.unk_e = read_int(node, "unk_e", 0, 1) == 1;
    const auto terrain = node.child("TerrainSettings");
    // TerrainSettings is required whenever a FloorLayout is present, and so are all eight of its
    // flags.
    if (!terrain) fail("<FloorLayout> has no <TerrainSettings>");
    auto& t = l.terrain_settings;
    bool* values[8] = {&t.has_secondary_terrain, &t.unk1, &t.generate_imperfect_rooms, &t.unk3,
                       &t.unk4,                  &t.unk5, &t.unk6,                     &t.unk7};
    for (int i = 0; i < 8; ++i) *values[i] = read_int(terrain, TERRAIN_FIELDS[i], 0, 1) == 1;
    return l;
}

void write_weight(pugi::xml_node& node, uint16_t weight) {
    // The GUARANTEED marker is written as text rather than as its number.
    if (weight == GUARANTEED) {
        node.append_attribute("weight") = "GUARANTEED";
    } else {
        node.append_attribute("weight") = weight;
    }
}

uint16_t read_weight(const pugi::xml_node& node) {
    // A missing weight attribute gives an empty value, which falls through to read_num, and
    // read_num reports the attribute as absent by name.
    if (std::strcmp(node.attribute("weight").value(), "GUARANTEED") == 0) return GUARANTEED;
    return read_num<uint16_t>(node, "weight");
}

void write_item_list(pugi::xml_node parent, const char* type, const MappaItemList& list,
                     const ItemCategories& categories) {
    auto node = parent.append_child("ItemList");
    node.append_attribute("type") = type;
    for (const auto& [id, weight] : list.categories) {
        auto category = node.append_child("Category");
        const auto found = categories.find(id);
        // A category id with no entry in `categories` cannot be named, so writing stops with Error
        // rather than FormatError.
        if (found == categories.end()) throw Error("Item category " + std::to_string(id) + " has no name.");
        category.append_attribute("name") = found->second.name.c_str();
        write_weight(category, weight);
    }
    for (const auto& [id, weight] : list.items) {
        auto item = node.append_child("Item");
        item.append_attribute("id") = id;
        write_weight(item, weight);
    }
}

// Entries keep their document order. This matters because spawn sampling picks the first entry
// whose weight clears the draw.
MappaItemList read_item_list(const pugi::xml_node& node, const ItemCategories& categories) {
    MappaItemList list;
    for (const auto& child : node.children()) {
        if (std::strcmp(child.name(), "Category") == 0) {
            const std::string name = child.attribute("name").value();
            std::optional<uint16_t> id;
            // The scan runs over all categories, so if two share a name, the one with the highest
            // id wins.
            for (const auto& [category_id, category] : categories) {
                if (category.name == name) id = category_id;
            }
            if (!id) fail("unknown item category \"" + name + "\"");
            list.categories.emplace_back(*id, read_weight(child));
        } else if (std::strcmp(child.name(), "Item") == 0) {
            list.items.emplace_back(read_num<uint16_t>(child, "id"), read_weight(child));
        } else if (child.type() == pugi::node_element) {
            fail(std::string("unexpected <") + child.name() + "> in <ItemList>");
        }
    }
    return list;
}

// The parts an XML holds, each read completely.
struct FloorXmlContent {
    // An empty optional means the XML had no such part, and apply leaves that part of the floor
    // alone.
    std::optional<MappaFloorLayout> layout;
    std::optional<std::vector<MappaMonster>> monsters;
    std::optional<MappaTrapList> traps;
    // Indexed like ITEM_LIST_TYPES.
    std::optional<MappaItemList> item_lists[6];
};

FloorXmlContent read_content(const pugi::xml_node& xml, const ItemCategories& categories) {
    if (std::strcmp(xml.name(), "Floor") != 0) fail(std::string("the root is <") + xml.name() + ">, not <Floor>");
    FloorXmlContent content;
    // Only the first FloorLayout, MonsterList and TrapList child is read; any later ones are
    // ignored.
    if (const auto node = xml.child("FloorLayout")) content.layout = read_layout(node);
    if (const auto node = xml.child("MonsterList")) {
        content.monsters.emplace();
        for (const auto& monster : node.children("Monster")) {
            // All four attributes are required for each monster. An empty MonsterList still yields
            // an empty list, which replaces the floor's monsters.
            content.monsters->push_back({read_num<uint16_t>(monster, "md_index"), read_num<uint8_t>(monster, "level"),
                                         read_num<uint16_t>(monster, "main_spawn_weight"),
                                         read_num<uint16_t>(monster, "monster_house_spawn_weight")});
        }
    }
    if (const auto node = xml.child("TrapList")) {
        // Trap types missing from the list keep the weight of the default-constructed list. A type
        // listed twice keeps the later weight.
        content.traps.emplace();
        for (const auto& trap : node.children("Trap")) {
            const std::string type = trap.attribute("type").value();
            std::optional<size_t> index;
            // Each name is compared against every trap type, so an unknown name fails rather than
            // being skipped.
            for (size_t i = 0; i < MAPPA_TRAP_TYPE_COUNT; ++i) {
                if (type == mappa_trap_type_name(static_cast<MappaTrapType>(i))) index = i;
            }
            if (!index) fail("unknown trap type \"" + type + "\"");
            content.traps->weights[*index] = read_num<uint16_t>(trap, "weight");
        }
    }
    // Every ItemList child is read. When a type appears twice, the later list replaces the earlier
    // one.
    for (const auto& node : xml.children("ItemList")) {
        const std::string type = node.attribute("type").value();
        bool known = false;
        for (size_t i = 0; i < 6; ++i) {
            if (type == ITEM_LIST_TYPES[i]) {
                content.item_lists[i] = read_item_list(node, categories);
                known = true;
            }
        }
        if (!known) fail("unknown item list type \"" + type + "\"");
    }
    return content;
}

// Runs only after read_content has returned, which is what keeps a failing import from changing
// the floor.
void apply(FloorXmlContent&& content, MappaFloor& floor) {
    if (content.layout) floor.layout = *content.layout;
    if (content.monsters) floor.monsters = std::move(*content.monsters);
    if (content.traps) floor.traps = *content.traps;
    for (size_t i = 0; i < 6; ++i) {
        if (content.item_lists[i]) *item_list_of(floor, i) = std::move(*content.item_lists[i]);
    }
}

}  // namespace

// Parts are appended in a fixed order: layout, monsters, traps, then the six item lists in
// ITEM_LIST_TYPES order.
pugi::xml_document mappa_floor_to_xml(const MappaFloor& floor, const ItemCategories& categories,
                                      const FloorXmlParts& parts) {
    pugi::xml_document doc;
    auto root = doc.append_child("Floor");
    if (parts.export_layout) write_layout(root, floor.layout);
    if (parts.export_monsters) {
        auto list = root.append_child("MonsterList");
        for (const auto& m : floor.monsters) {
            auto node = list.append_child("Monster");
            node.append_attribute("md_index") = m.md_index;
            node.append_attribute("level") = m.level;
            node.append_attribute("main_spawn_weight") = m.main_spawn_weight;
            node.append_attribute("monster_house_spawn_weight") = m.monster_house_spawn_weight;
        }
    }
    if (parts.export_traps) {
        auto list = root.append_child("TrapList");
        // Every trap type is written, including those of weight 0, so reading back restores all
        // weights.
        for (size_t i = 0; i < MAPPA_TRAP_TYPE_COUNT; ++i) {
            auto node = list.append_child("Trap");
            node.append_attribute("type") = mappa_trap_type_name(static_cast<MappaTrapType>(i));
            node.append_attribute("weight") = floor.traps.weights[i];
        }
    }
    for (size_t i = 0; i < 6; ++i) {
        if (part_wanted(parts, i)) {
            // The const_cast only lets item_list_of be reused. write_item_list takes the list by
            // const reference, so the floor is not modified.
            write_item_list(root, ITEM_LIST_TYPES[i], *item_list_of(const_cast<MappaFloor&>(floor), i), categories);
        }
    }
    return doc;
}

MappaFloor mappa_floor_from_xml(const pugi::xml_node& xml, const ItemCategories& categories) {
    // Parts missing from the XML keep the values of a default MappaFloor.
    MappaFloor floor;
    apply(read_content(xml, categories), floor);
    return floor;
}

void mappa_floor_xml_import(const pugi::xml_node& xml, MappaFloor& floor, const ItemCategories& categories) {
    apply(read_content(xml, categories), floor);
}

// A document node is not placed under another node, so its children are copied one by one. Any
// other node becomes the new document's single root.
std::string prettify(const pugi::xml_node& xml) {
    pugi::xml_document doc;
    if (xml.type() == pugi::node_document) {
        for (const auto& child : xml.children()) doc.append_copy(child);
    } else {
        doc.append_copy(xml);
    }
    std::ostringstream out;
    // Indents with two spaces and writes UTF-8. Without format_no_declaration, pugixml adds the
    // XML declaration when the copy has none.
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

}  // namespace lanternox_files
