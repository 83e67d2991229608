#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* ITEM_P_PATH = "BALANCE/item_p.bin";

// One item of the item data; its position in the list is its item id.
struct ItemPEntry {
    uint16_t buy_price = 0;
    uint16_t sell_price = 0;
    uint8_t category = 0;  // a dungeon item category id of the static data
    uint8_t sprite = 0;
    uint16_t item_id = 0;
    uint16_t move_id = 0;
    uint8_t range_min = 0;
    uint8_t range_max = 0;
    uint8_t palette = 0;
    uint8_t action_name = 0;  // what the dungeon menus call using it, 0 to 15
    bool is_valid = false;
    bool is_in_td = false;
    bool ai_flag_1 = false;
    bool ai_flag_2 = false;
    bool ai_flag_3 = false;

    std::string to_string() const;
    friend bool operator==(const ItemPEntry&, const ItemPEntry&) = default;
};

// BALANCE/item_p.bin: the data of every item.
class ItemP : public Model {
public:
    std::vector<ItemPEntry> item_list;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<ItemP>(*this); }
};

class ItemPHandler : public TypedHandler<ItemP> {
public:
    const char* name() const override { return "ITEM_P"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ItemPHandler ITEM_P;
}

}  // namespace lanternox_files
