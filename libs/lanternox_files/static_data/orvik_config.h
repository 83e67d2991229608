#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/static_data/pmd2_data.h"

namespace nds {
class Rom;
}

namespace lanternox_files {

// The static data of the ROM's edition, chosen by the header's game code. A code without an
// edition in the data file throws UserValueError naming the code.
std::shared_ptr<Pmd2Data> get_orvik_config_for_rom(const nds::Rom& rom);
std::shared_ptr<Pmd2Data> get_orvik_config_for_game_code(std::string_view game_code);

// The game codes the shipped data file has editions for, in file order.
std::vector<std::string> supported_game_codes();

// Reads the edition of `game_code` from static data XML text. The shipped file goes through
// here too; a fault in the text (bad XML, a missing or malformed attribute, a reference to
// something that does not exist) throws lanternox_files::Error naming the element.
std::shared_ptr<Pmd2Data> read_orvik_config(std::string_view xml, std::string_view game_code);

}  // namespace lanternox_files
