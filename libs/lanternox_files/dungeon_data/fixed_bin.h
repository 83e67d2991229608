#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* FIXED_BIN_PATH = "BALANCE/fixed.bin";

// BALANCE/fixed.bin, the fixed rooms. Until their editor exists the file is kept as its bytes:
// whatever is read is written back unchanged.
class FixedBin : public Model {
public:
    FixedBin() = default;
    explicit FixedBin(std::vector<uint8_t> content) : bytes(std::move(content)) {}

    std::vector<uint8_t> bytes;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<FixedBin>(*this); }
};

// Accepts the option static_data (the rooms' entity tables will need it) and ignores it for now.
class FixedBinHandler : public TypedHandler<FixedBin> {
public:
    const char* name() const override { return "FIXED_BIN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const FixedBinHandler FIXED_BIN;
}

}  // namespace lanternox_files
