#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/item/item_enums.h"

namespace lanternox_files {

inline constexpr const char* ITEM_S_P_PATH = "BALANCE/item_s_p.bin";
// Items from this id on are exclusive items: each has an entry of the exclusive item data at
// index id - FIRST_EXCLUSIVE_ITEM_ID.
inline constexpr uint16_t FIRST_EXCLUSIVE_ITEM_ID = 444;

// What an exclusive item is bound to, and to which one (a type or a monster, by its `type`).
// A type number no member has still loads and saves unchanged.
struct ItemSPEntry {
    ItemSPType type = ItemSPType::TYPE;
    uint16_t parameter = 0;

    friend bool operator==(const ItemSPEntry&, const ItemSPEntry&) = default;
};

// BALANCE/item_s_p.bin: the exclusive item data.
class ItemSP : public Model {
public:
    std::vector<ItemSPEntry> item_list;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<ItemSP>(*this); }
};

class ItemSPHandler : public TypedHandler<ItemSP> {
public:
    const char* name() const override { return "ITEM_SP"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ItemSPHandler ITEM_SP;
}

}  // namespace lanternox_files
