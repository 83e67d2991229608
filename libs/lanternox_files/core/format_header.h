#pragma once

#include <cstdint>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace lanternox_files {

// Our file formats open with a four-character magic and a 16-bit version. Reads both and throws
// FormatError when the magic is another ("is not LXMA") or the version one this build does not
// know ("is unsupported (2)").
void read_format_header(lxbase::ByteReader& r, const char (&magic)[4], uint16_t version);
// Writes that header.
void write_format_header(lxbase::ByteWriter& w, const char (&magic)[4], uint16_t version);

}  // namespace lanternox_files
