#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox_files {

// The game's fixed item lists (rewards, shop stock ...): TABLEDAT/list_00.bin and on.
inline constexpr int ITEM_LIST_COUNT = 26;
// "TABLEDAT/list_03.bin" for 3: the number with at least two digits.
std::string item_list_path(int list_id);

// One fixed item list: category and item weights, in the same model and encoding as the item
// lists of the dungeon floors.
class ItemList : public Model, public MappaItemList {
public:
    ItemList() = default;
    explicit ItemList(MappaItemList list) : MappaItemList(std::move(list)) {}

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<ItemList>(*this); }
};

// Reads and writes one fixed item list. Needs no options: ids are stored as they are, so a list
// keeps ids the item data does not know.
class ItemListHandler : public TypedHandler<ItemList> {
public:
    const char* name() const override { return "ITEM_LIST"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ItemListHandler ITEM_LIST;
}

}  // namespace lanternox_files
