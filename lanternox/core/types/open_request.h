#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "lanternox/core/types/item_data.h"

namespace lanternox {

// The request types, with the identifier each one carries.
inline constexpr std::string_view REQUEST_TYPE_SCENE = "scene";                              // map name
inline constexpr std::string_view REQUEST_TYPE_SCENE_SSE = "sse";                            // map name
inline constexpr std::string_view REQUEST_TYPE_SCENE_SSA = "ssa";                            // (map name, file name)
inline constexpr std::string_view REQUEST_TYPE_SCENE_SSS = "sss";                            // (map name, file name)
inline constexpr std::string_view REQUEST_TYPE_MAP_BG = "map_bg";                            // level index
inline constexpr std::string_view REQUEST_TYPE_DUNGEONS = "dungeon_list";                    // none
inline constexpr std::string_view REQUEST_TYPE_DUNGEON_FIXED_FLOOR = "dungeon_fixed_floor";  // room number
inline constexpr std::string_view REQUEST_TYPE_DUNGEON_FLOOR = "dungeon_floor";  // (dungeon number, floor number)
inline constexpr std::string_view REQUEST_TYPE_DUNGEON_FIXED_FLOOR_ENTITY = "dungeon_fixed_floor_entity";  // entity
inline constexpr std::string_view REQUEST_TYPE_DUNGEON_TILESET = "dungeon_tileset";  // tileset index
inline constexpr std::string_view REQUEST_TYPE_DUNGEON_MUSIC = "dungeon_music";      // none

// A view asks for another editor's resource with one of these; the project hands it to the modules
// in registry order (RomProject::request_open) and opens the first entry one of them answers.
class OpenRequest {
public:
    OpenRequest(std::string_view request_type, ItemData request_identifier = {})
        : type(request_type), identifier(std::move(request_identifier)) {}

    std::string type;
    ItemData identifier;
};

}  // namespace lanternox
