#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/fixed_room/tile_rule_type.h"
#include "lanternox_files/static_data/pmd2_script_direction.h"

namespace lanternox_files {

inline constexpr const char* FIXED_BIN_PATH = "BALANCE/fixed.bin";

// A cell of a fixed room: a tile rule, or an entity of the global entity table (EntityRule), or,
// in rooms the layout preview builds, one tile of a generated floor (DirectRule). A direction
// makes a monster on the cell face it.
struct TileRule {
    TileRuleType tr_type = TileRuleType::FLOOR_ROOM;
    std::optional<Pmd2ScriptDirection> direction;

    friend bool operator==(const TileRule& a, const TileRule& b) {
        return a.tr_type == b.tr_type && same_direction(a.direction, b.direction);
    }
    static bool same_direction(const std::optional<Pmd2ScriptDirection>& a,
                               const std::optional<Pmd2ScriptDirection>& b) {
        return a.has_value() == b.has_value() && (!a || a->ssa_id == b->ssa_id);
    }
};

struct EntityRule {
    int entity_rule_id = 0;  // index into the entity spawn table
    std::optional<Pmd2ScriptDirection> direction;

    friend bool operator==(const EntityRule& a, const EntityRule& b) {
        return a.entity_rule_id == b.entity_rule_id && TileRule::same_direction(a.direction, b.direction);
    }
};

// What stands on a tile of a generated floor.
enum class GeneratedTileType : uint8_t { NOTHING, PLAYER_SPAWN, ENEMY, STAIRS, TRAP, BURIED_ITEM, ITEM };

struct GeneratedTile {
    DmaType terrain = DmaType::FLOOR;
    GeneratedTileType typ = GeneratedTileType::NOTHING;
    RoomType room_type = RoomType::ROOM;

    friend bool operator==(const GeneratedTile&, const GeneratedTile&) = default;
};

struct DirectRule {
    GeneratedTile tile;
    int itmtpmon_id = 0;  // the monster, item or trap shown on the tile
    std::optional<Pmd2ScriptDirection> direction;

    friend bool operator==(const DirectRule& a, const DirectRule& b) {
        return a.tile == b.tile && a.itmtpmon_id == b.itmtpmon_id && TileRule::same_direction(a.direction, b.direction);
    }
};

using FixedFloorActionRule = std::variant<TileRule, EntityRule, DirectRule>;

// One fixed room: width × height cells (counted in tileset chunks), one action per cell in
// row-major order, the cell at column x and row y being actions[y * width + x].
struct FixedFloor {
    int width = 0;
    int height = 0;
    std::vector<FixedFloorActionRule> actions;

    // A room of size_y rows and size_x columns holding `actions` (row-major) as given. Error when
    // their number is not size_x × size_y.
    static FixedFloor new_floor(int size_y, int size_x, std::vector<FixedFloorActionRule> actions);

    // Gives the room the new size: cells inside both the old and the new size keep their action,
    // new cells are room floor (FLOOR_ROOM without direction). Error for a negative size.
    void resize(int new_width, int new_height);

    const FixedFloorActionRule& at(int x, int y) const;
    FixedFloorActionRule& at(int x, int y);

    friend bool operator==(const FixedFloor&, const FixedFloor&) = default;
};

// BALANCE/fixed.bin: the fixed rooms, by fixed room id.
class FixedBin : public Model {
public:
    std::vector<FixedFloor> fixed_floors;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<FixedBin>(*this); }
};

// Needs the option static_data: the directions of the cells are the script directions of the
// static data, stored by their ssa_id.
class FixedBinHandler : public TypedHandler<FixedBin> {
public:
    const char* name() const override { return "FIXED_BIN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Error for a room whose actions do not fill it, a DirectRule (generated floors are never
    // stored), or an entity that cannot be placed (its id + 16 is a tile rule's value, or does
    // not fit the stored value); OverflowError for a size that does not fit 16 bits.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const FixedBinHandler FIXED_BIN;
}

}  // namespace lanternox_files
