#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* M_LEVEL_BIN_PATH = "BALANCE/m_level.bin";

// What one level gives a monster: the experience needed to reach it and what it adds to each stat.
struct LevelEntry {
    int32_t experience_required = 0;
    uint16_t hp_growth = 0;
    uint8_t attack_growth = 0;
    uint8_t special_attack_growth = 0;
    uint8_t defense_growth = 0;
    uint8_t special_defense_growth = 0;

    friend bool operator==(const LevelEntry&, const LevelEntry&) = default;
};

// The level-up data of one monster: one record per level, starting at level 1. Item i of
// BALANCE/m_level.bin holds md index i + 1, as SIR0 around a compressed container of these bytes.
class LevelBinEntry : public Model {
public:
    std::vector<LevelEntry> levels;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<LevelBinEntry>(*this); }
    friend bool operator==(const LevelBinEntry& a, const LevelBinEntry& b) { return a.levels == b.levels; }
};

class LevelBinEntryHandler : public TypedHandler<LevelBinEntry> {
public:
    const char* name() const override { return "LEVEL_BIN_ENTRY"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // An item of BALANCE/m_level.bin: SIR0 around a compressed container around the entry.
    std::shared_ptr<LevelBinEntry> decode_item(std::span<const uint8_t> item) const;
    // The item's bytes; compresses with the allowed kind that gives the smallest payload.
    std::vector<uint8_t> encode_item(const LevelBinEntry& entry) const;
};

namespace FileType {
extern const LevelBinEntryHandler LEVEL_BIN_ENTRY;
}

}  // namespace lanternox_files
