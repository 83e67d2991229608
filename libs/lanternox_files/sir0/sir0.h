#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lanternox_files/core/model.h"

namespace lanternox_files {

// The content of a SIR0 pointer-relocation wrapper. Inside the file the content's pointers hold
// file offsets; here they hold offsets into `content`, so the wrapped format can be read as if
// it stood alone.
class Sir0 : public Model {
public:
    Sir0() = default;
    Sir0(std::vector<uint8_t> content_bytes, std::vector<uint32_t> pointer_offsets, uint32_t data_pointer_offset)
        : content(std::move(content_bytes)),
          content_pointer_offsets(std::move(pointer_offsets)),
          data_pointer(data_pointer_offset) {}

    // The wrapped bytes, with every listed pointer relative to the start of the content. A file
    // read from the ROM keeps its 0xAA alignment padding at the end.
    std::vector<uint8_t> content;
    // Offsets into `content` of the 32-bit pointers, ascending.
    std::vector<uint32_t> content_pointer_offsets;
    // Offset into `content` of the wrapped format's header ("sub-header").
    uint32_t data_pointer = 0;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Sir0>(*this); }
};

}  // namespace lanternox_files
