#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* FLOOR_RANKS_PATH = "BALANCE/f_ranks.bin";
inline constexpr const char* FLOOR_MISSION_FORBIDDEN_PATH = "BALANCE/fforbid.bin";

// One step of a regrouping: the floors [start, end) of old floor list `list` (positions from 0);
// without start and end, the whole old list.
struct FloorReorderPart {
    int list = 0;
    std::optional<int> start;
    std::optional<int> end;
};
// Per new floor list, in the new order, the parts it is made of.
using FloorReorderList = std::vector<std::vector<FloorReorderPart>>;

// A small value per floor (rank, mission-forbidden flag ...), per floor list, addressed by floor
// number: the floor's position in its list + 1. Entry 0 of a list belongs to no floor.
class FloorAttributes : public Model {
public:
    std::vector<std::vector<uint8_t>> lists;

    // Nothing for a list or number the file does not hold.
    std::optional<int> get_floor_attr(size_t list, size_t number) const;
    // Grows the tables as needed. OverflowError for a value outside 0..255.
    void set_floor_attr(size_t list, size_t number, int value);
    // A positive count inserts `count` entries of `value` at `first_number`; a negative one
    // removes the -count entries just before `first_number` (the floors removed before it).
    void extend_nb_floors(size_t list, size_t first_number, int count, int value);
    // Makes the list hold exactly `entry_count` entries (new ones 0).
    void adjust_nb_floors(size_t list, size_t entry_count);
    // Rebuilds the tables for regrouped floor lists. A new list takes entry 0 from the old list
    // of its first part; entries the old tables lack count as 0.
    void reorder_floors(const FloorReorderList& reorder);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<FloorAttributes>(*this); }

private:
    std::vector<uint8_t>& list_at(size_t list);
};

class FloorAttributeHandler : public TypedHandler<FloorAttributes> {
public:
    const char* name() const override { return "FLOOR_ATTRIBUTES"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const FloorAttributeHandler FLOOR_ATTRIBUTES;
}

}  // namespace lanternox_files
