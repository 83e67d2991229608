#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* MD_EVO_PATH = "BALANCE/md_evo.bin";
inline constexpr size_t MAX_EVOS = 8;
inline constexpr size_t MAX_EGGS = 6;

// What a monster evolves into and which children hatch from its eggs, as md indices.
struct MdEvoEntry {
    std::vector<uint16_t> evos;
    std::vector<uint16_t> eggs;
    friend bool operator==(const MdEvoEntry&, const MdEvoEntry&) = default;
};

// The stat bonuses given when a monster evolves into this one; negative values are allowed.
struct MdEvoStats {
    int16_t hp_bonus = 0;
    int16_t atk_bonus = 0;
    int16_t spatk_bonus = 0;
    int16_t def_bonus = 0;
    int16_t spdef_bonus = 0;
    friend bool operator==(const MdEvoStats&, const MdEvoStats&) = default;
};

// The evolution file: both tables are indexed by md index and have the same length.
class MdEvo : public Model {
public:
    std::vector<MdEvoEntry> evo_entries;
    std::vector<MdEvoStats> evo_stats;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<MdEvo>(*this); }
    friend bool operator==(const MdEvo& a, const MdEvo& b) {
        return a.evo_entries == b.evo_entries && a.evo_stats == b.evo_stats;
    }
};

// Writing refuses tables of different lengths and lists longer than MAX_EVOS or MAX_EGGS.
class MdEvoHandler : public TypedHandler<MdEvo> {
public:
    const char* name() const override { return "MD_EVO"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const MdEvoHandler MD_EVO;
}

}  // namespace lanternox_files
