#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternox_files/common_at/common_at_type.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

// A compressed container: the kind, the size of the data once decompressed and the compressed
// payload. Decompressing is always possible, whatever kind the process currently allows for
// writing; the allow switches of the handler only guard compression.
class CommonAt : public Model {
public:
    // No container may declare more than this; it bounds the memory a hostile file can ask for.
    static constexpr uint32_t MAX_DECOMPRESSED_SIZE = 16u << 20;

    CommonAtType type = CommonAtType::UNCOMPRESSED;
    uint32_t decompressed_size = 0;
    std::vector<uint8_t> payload;

    // Throws FormatError ("AT") when the payload does not decode to exactly decompressed_size
    // bytes or has bytes left over.
    std::vector<uint8_t> decompress() const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override;

    friend bool operator==(const CommonAt& a, const CommonAt& b) {
        return a.type == b.type && a.decompressed_size == b.decompressed_size && a.payload == b.payload;
    }
};

}  // namespace lanternox_files
