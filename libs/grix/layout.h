#pragma once

// The layout of the sheets of a tileset exchange package. Kept free of other headers: the
// program that draws the template image at build time uses it without the game-file library.

namespace lxgrix {

inline constexpr int TILE_PX = 8;
inline constexpr int CHUNK_TILES = 3;
inline constexpr int CHUNK_PX = TILE_PX * CHUNK_TILES;
// A rule sheet has one block of 16 x 16 chunks per rule type (wall, water, floor) side by side;
// the chunk of neighbour key k sits in column k mod 16 and row k div 16 of its block.
inline constexpr int RULE_TYPES = 3;
inline constexpr int KEYS_PER_ROW = 16;
inline constexpr int NEIGHBOR_KEYS = 256;
inline constexpr int RULE_SHEET_COLUMNS = KEYS_PER_ROW * RULE_TYPES;
inline constexpr int RULE_SHEET_ROWS = NEIGHBOR_KEYS / KEYS_PER_ROW;
inline constexpr int RULE_SHEET_WIDTH = RULE_SHEET_COLUMNS * CHUNK_PX;
inline constexpr int RULE_SHEET_HEIGHT = RULE_SHEET_ROWS * CHUNK_PX;
// The rest sheet is 16 chunks wide: first the extra rules (a row of 16 per extra type), then the
// chunks no rule uses, row by row.
inline constexpr int REST_SHEET_COLUMNS = 16;
inline constexpr int EXTRA_ROWS = 3;

// Which of the eight neighbours a bit of a neighbour key stands for, as (column, row) offsets
// in the 3 x 3 neighbourhood: south, south-east, east, north-east, north, north-west, west,
// south-west for bits 0 to 7.
inline constexpr int NEIGHBOR_OFFSETS[8][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                               {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

}  // namespace lxgrix
