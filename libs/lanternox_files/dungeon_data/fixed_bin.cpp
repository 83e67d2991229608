/*
 * Keeps the fixed-room file as an opaque byte copy: loading copies the input span and saving
 * returns the stored bytes unchanged.
 */
#include "lanternox_files/dungeon_data/fixed_bin.h"

namespace lanternox_files {

namespace FileType {
const FixedBinHandler FIXED_BIN;
}

std::string FixedBin::to_string() const {
    return "FixedBin(" + std::to_string(bytes.size()) + " bytes)";
}

std::shared_ptr<Model> FixedBinHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    return std::make_shared<FixedBin>(std::vector<uint8_t>(data.begin(), data.end()));
}

std::vector<uint8_t> FixedBinHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // Throws std::bad_cast for any model that is not a FixedBin.
    return dynamic_cast<const FixedBin&>(model).bytes;
}

}  // namespace lanternox_files
