#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lanternox_files/common_at/common_at.h"
#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// The compressed container. Besides reading and writing containers it compresses data, and it
// holds the process-wide switches of the kinds compression may use: every kind except ATUPX is
// allowed at start; the project allows ATUPX when the ROM's patch provides support for it.
class CommonAtHandler : public TypedHandler<CommonAt> {
public:
    const char* name() const override { return "COMMON_AT"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    void allow(CommonAtType type) const;
    void disallow(CommonAtType type) const;
    bool is_allowed(CommonAtType type) const;

    // Compresses with the given kind; CompressionNotAllowedError when the kind is not allowed.
    CommonAt compress(std::span<const uint8_t> data, CommonAtType type) const;
    // Compresses with whichever allowed kind gives the smallest payload.
    CommonAt compress(std::span<const uint8_t> data) const;
};

namespace FileType {
extern const CommonAtHandler COMMON_AT;
}

}  // namespace lanternox_files
