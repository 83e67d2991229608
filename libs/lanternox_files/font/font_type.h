#pragma once

namespace lanternox_files {

// The kinds of font files; GRAPHIC_FONT has its own model (GraphicFont), the others are
// character-table fonts (AbstractFont).
enum class FontType { FONT_DAT, FONT_SIR0, BANNER_FONT, GRAPHIC_FONT };

}  // namespace lanternox_files
