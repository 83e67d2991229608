#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <utility>

namespace lanternox {

// Actor id (position in the game's actor list) -> monster data index of the monster drawn for
// actors that have no monster of their own.
using StandinEntities = std::map<int, int>;

// The monster drawn for an actor the table does not name.
inline constexpr int FALLBACK_STANDIN_ENTITY = 1;
// The project's own table, in its project folder.
inline constexpr const char* FILE_NAME_STANDIN_SPRITES = ".standin_sprites.json";

// The table a project starts with, by actor id.
inline constexpr std::array<std::pair<int, int>, 57> STANDIN_ENTITIES_DEFAULT{
    {{0, 1},    {1, 1},    {2, 4},    {3, 25},   {4, 7},    {10, 4},   {11, 7},   {12, 2},   {13, 5},   {14, 26},
     {15, 8},   {22, 152}, {23, 155}, {24, 158}, {25, 280}, {26, 153}, {27, 156}, {28, 159}, {29, 271}, {30, 282},
     {31, 283}, {32, 284}, {33, 285}, {34, 286}, {35, 287}, {36, 288}, {37, 422}, {38, 423}, {39, 424}, {40, 425},
     {41, 426}, {42, 427}, {43, 428}, {44, 429}, {45, 430}, {46, 488}, {47, 488}, {48, 488}, {49, 488}, {50, 488},
     {51, 488}, {52, 488}, {53, 488}, {54, 488}, {55, 488}, {56, 488}, {57, 488}, {58, 1},   {59, 4},   {60, 1},
     {61, 4},   {62, 25},  {63, 7},   {64, 1},   {65, 4},   {66, 1},   {67, 4}}};

// STANDIN_ENTITIES_DEFAULT as a table.
StandinEntities default_standin_entities();

// Reads a table file: one JSON object whose keys are actor ids as decimal text and whose values
// are monster indices. Throws std::runtime_error (or the filesystem's error) for a file that
// cannot be read or does not hold such an object; the message says what was wrong.
StandinEntities read_standin_entities(const std::filesystem::path& path);

// Writes the table in that form, keys in ascending order. The file is replaced in one step, so an
// interrupted write leaves the old table.
void write_standin_entities(const std::filesystem::path& path, const StandinEntities& table);

}  // namespace lanternox
