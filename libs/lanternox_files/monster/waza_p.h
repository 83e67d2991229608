#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* WAZA_P_PATH = "BALANCE/waza_p.bin";
inline constexpr const char* WAZA_P2_PATH = "BALANCE/waza_p2.bin";

// Where a move reaches and whom it aims at; four numbers of 0..15.
struct WazaMoveRangeSettings {
    uint8_t target = 0;
    uint8_t range = 0;
    uint8_t condition = 0;
    uint8_t unused = 0;

    friend bool operator==(const WazaMoveRangeSettings&, const WazaMoveRangeSettings&) = default;
};

// One move (its position in `moves` is its move id in learnsets).
struct WazaMove {
    uint16_t base_power = 0;
    uint8_t type = 0;      // PokeType
    uint8_t category = 0;  // physical, special or status
    WazaMoveRangeSettings settings_range;
    WazaMoveRangeSettings settings_range_ai;
    uint8_t base_pp = 0;
    uint8_t ai_weight = 0;
    uint8_t miss_accuracy = 0;
    uint8_t accuracy = 0;
    uint8_t ai_condition1_chance = 0;
    uint8_t number_chained_hits = 0;
    uint8_t max_upgrade_level = 0;
    uint8_t crit_chance = 0;
    bool affected_by_magic_coat = false;
    bool is_snatchable = false;
    bool uses_mouth = false;
    bool ignores_taunted = false;
    bool ai_frozen_check = false;
    uint8_t range_check_text = 0;
    uint16_t move_id = 0;
    uint8_t message_id = 0;

    friend bool operator==(const WazaMove&, const WazaMove&) = default;
};

struct LevelUpMove {
    uint16_t move_id = 0;
    uint16_t level_id = 0;

    friend bool operator==(const LevelUpMove&, const LevelUpMove&) = default;
};

// The moves one monster learns: by level (in level order), by TM/HM and from eggs.
struct MoveLearnset {
    std::vector<LevelUpMove> level_up_moves;
    std::vector<uint32_t> tm_hm_moves;
    std::vector<uint32_t> egg_moves;

    friend bool operator==(const MoveLearnset&, const MoveLearnset&) = default;
};

// A move data file: every move, and the learnsets addressed by md index. A monster whose md
// index is not below the learnset count learns nothing.
class WazaP : public Model {
public:
    std::vector<WazaMove> moves;
    std::vector<MoveLearnset> learnsets;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<WazaP>(*this); }
    friend bool operator==(const WazaP& a, const WazaP& b) {
        return a.moves == b.moves && a.learnsets == b.learnsets;
    }
};

class WazaPHandler : public TypedHandler<WazaP> {
public:
    const char* name() const override { return "WAZA_P"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // A new level-up record: the move first, then the level.
    static LevelUpMove get_level_up_model(uint16_t move_id, uint16_t level_id) { return {move_id, level_id}; }
    static MoveLearnset get_learnset_model(std::vector<LevelUpMove> level_up_moves, std::vector<uint32_t> tm_hm_moves,
                                           std::vector<uint32_t> egg_moves) {
        return {std::move(level_up_moves), std::move(tm_hm_moves), std::move(egg_moves)};
    }
};

namespace FileType {
extern const WazaPHandler WAZA_P;
}

}  // namespace lanternox_files
