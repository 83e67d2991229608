/*
 * Implements CommonAt's decompression and its text and copy forms. decompress rejects a declared
 * size above MAX_DECOMPRESSED_SIZE, then passes type, payload and size to at_codec::decode, which
 * checks the payload against that size.
 */
#include "lanternox_files/common_at/common_at.h"

#include "lanternox_files/common_at/at_codec.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

std::vector<uint8_t> CommonAt::decompress() const {
    if (decompressed_size > MAX_DECOMPRESSED_SIZE) {
        throw FormatError("AT", "declared size " + std::to_string(decompressed_size) + " exceeds the maximum");
    }
    return at_codec::decode(type, payload, decompressed_size);
}

std::string CommonAt::to_string() const {
    return std::string("CommonAt(") + common_at_type_name(type) + ", " + std::to_string(payload.size()) + " -> " +
           std::to_string(decompressed_size) + " bytes)";
}

std::unique_ptr<Model> CommonAt::clone() const {
    return std::make_unique<CommonAt>(*this);
}

}  // namespace lanternox_files
