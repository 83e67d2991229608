#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {
class LevelBinEntry;
}

namespace lanternox::monster {

// The seven columns of the level stats CSV: level, experience and the five growths.
using StatsRow = std::array<std::string, 7>;

// The column headers in the interface language, translated on first use: "Level", "Exp. Points",
// "HP+", "ATK+", "Sp. ATK+", "DEF+", "Sp. DEF+".
const StatsRow& stats_csv_headers();

// The level entry as CSV: the header row, then one row per level (numbered from 1). Fields are
// quoted only where needed; every line ends with CR LF.
std::string stats_to_csv(const lanternox_files::LevelBinEntry& entry);

// Reads a level stats CSV (UTF-8, an optional byte order mark, CR LF or LF line ends) and returns
// one row per level in level order, each holding the seven values as written in the file. Columns
// with other names are ignored. Throws lanternox_files::UserValueError when a header is missing,
// a value is no whole number or does not fit its field (experience i32, HP u16, the rest u8), or
// the levels are not exactly 1 to 100; lanternox_files::FormatError for text that is not CSV.
std::vector<StatsRow> stats_from_csv(std::string_view csv);

// Splits CSV text into rows of fields (quoted fields may hold commas, quotes and line breaks).
// Empty lines give no row. Throws lanternox_files::FormatError for invalid UTF-8 or an
// unterminated quote.
std::vector<std::vector<std::string>> parse_csv(std::string_view csv);

}  // namespace lanternox::monster
