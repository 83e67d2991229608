#pragma once

// The names of the package document's elements and attributes, shared by export and import.

namespace lxgrix::xml {

inline constexpr const char* ROOT = "grix";
inline constexpr const char* KIND = "dungeon-tileset";
inline constexpr int VERSION = 1;
inline constexpr const char* SHEETS = "sheets";
inline constexpr const char* RULES = "rules";
inline constexpr const char* REST = "rest";
inline constexpr const char* PALETTES = "palettes";
inline constexpr const char* PALETTE = "palette";
inline constexpr const char* ANIMATION = "animation";
inline constexpr const char* ANIMATED = "animated";
inline constexpr const char* COLOR = "color";

}  // namespace lxgrix::xml
