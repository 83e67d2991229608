#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

class Str;
class StringCodec;

// The text-string CSV exchanged by the strings editor: one row per string, in file order, the
// string in the row's first field. Line breaks inside a string travel as a backslash and the letter
// n, so every string takes one line of the file.

// Every string as a row ending in a single line feed. A field is quoted only when it holds a comma,
// a double quote, a carriage return or a line break (double quotes then doubled); an empty string is written as "" so
// that its row reads back as one empty field.
std::string strings_to_csv(const std::vector<std::string>& strings);

// The first field of every row of `csv`, with each backslash-n turned into a line break. Rows may
// end in LF, CR LF or CR; a quoted field may span lines (a CR LF inside it reads as LF, a lone CR
// stays a CR, so a string's carriage return survives an export and import); a double quote inside
// an unquoted field is an ordinary character; a leading UTF-8 byte-order mark is skipped and empty
// lines are no rows. Throws FormatError ("CSV: line N: ...") for invalid UTF-8, an unterminated
// quoted field and text after a closing quote.
std::vector<std::string> strings_from_csv(std::string_view csv);

// Replaces the strings of `str` by those of `csv`. Nothing changes unless the file holds exactly as
// many strings as `str` and every one of them can be written in `codec`: a malformed file throws
// FormatError, a wrong count or a string the encoding cannot hold UserValueError.
void import_strings_csv(Str& str, std::string_view csv, const StringCodec& codec);

}  // namespace lanternox_files
