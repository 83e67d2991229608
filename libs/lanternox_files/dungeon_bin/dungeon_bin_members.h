#pragma once

#include <string_view>

namespace lanternox_files {

class Handler;

// The handler that reads a dungeon.bin member of this name, chosen by the name's extension, or
// nullptr when the member's kind has no model (it is then kept as raw bytes).
const Handler* dungeon_bin_member_handler(std::string_view name);

}  // namespace lanternox_files
