#pragma once

#include <filesystem>
#include <map>

namespace lanternox {

// Actor id (position in the game's actor list) -> monster data index of the monster drawn for
// actors that have no monster of their own.
using StandinEntities = std::map<int, int>;

// The monster drawn for an actor the table does not name.
inline constexpr int FALLBACK_STANDIN_ENTITIY = 1;
// The project's own table, in its project folder.
inline constexpr const char* FILE_NAME_STANDIN_SPRITES = ".standin_sprites.json";

// The table a project starts with.
const StandinEntities& STANDIN_ENTITIES_DEFAULT();

// Reads a table file: one JSON object whose keys are actor ids as decimal text and whose values
// are monster indices. Throws std::runtime_error (or the filesystem's error) for a file that
// cannot be read or does not hold such an object; the message says what was wrong.
StandinEntities read_standin_entities(const std::filesystem::path& path);

// Writes the table in that form, keys in ascending order. The file is replaced in one step, so an
// interrupted write leaves the old table.
void write_standin_entities(const std::filesystem::path& path, const StandinEntities& table);

}  // namespace lanternox
