#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reading a whole file into memory, the one way the program does it. A file that cannot be opened
// or read throws std::filesystem::filesystem_error carrying the path and the system's reason
// (a folder given as the file fails with "Is a directory"); a read never returns a quiet empty
// or short result.
namespace lxbase {

std::vector<uint8_t> read_file(const std::filesystem::path& path);
// The same bytes as a string, for text formats (no decoding or newline handling happens).
std::string read_text_file(const std::filesystem::path& path);

}  // namespace lxbase
