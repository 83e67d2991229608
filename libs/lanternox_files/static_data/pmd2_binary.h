#pragma once

#include <cstdint>
#include <string>

#include "lanternox_files/static_data/named_list.h"
#include "lanternox_files/static_data/pmd2_binary_block.h"

namespace lanternox_files {

// One game binary (the ARM9 program or an overlay) of one edition: where it is loaded, how long
// it is, and the named places inside it.
struct Pmd2Binary {
    std::string name;  // the section name: "arm9", "overlay0" ... "overlay29"
    uint32_t loadaddress = 0;
    uint32_t length = 0;
    std::string description;
    NamedList<Pmd2BinaryBlock> blocks;

    // The address a block has once the binary is loaded.
    uint32_t address_of(const Pmd2BinaryBlock& block) const { return loadaddress + block.offset; }
};

}  // namespace lanternox_files
