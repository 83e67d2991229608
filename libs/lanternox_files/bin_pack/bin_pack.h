#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"

namespace lanternox_files {

// ROM paths of the three monster sprite packs. Items of the dungeon and attack packs are
// compressed containers of WAN sprites; items of the ground pack are WAN sprites as they stand.
inline constexpr const char* MONSTER_BIN = "MONSTER/monster.bin";
inline constexpr const char* M_ATTACK_BIN = "MONSTER/m_attack.bin";
inline constexpr const char* M_GROUND_BIN = "MONSTER/m_ground.bin";

// A pack of indexed byte strings. Indices outside the pack throw BinPackIndexError.
class BinPack : public Model {
public:
    BinPack() = default;
    explicit BinPack(std::vector<std::vector<uint8_t>> items) : entries(std::move(items)) {}

    size_t size() const { return entries.size(); }
    const std::vector<uint8_t>& get(size_t index) const;
    const std::vector<uint8_t>& operator[](size_t index) const { return get(index); }
    void set(size_t index, std::vector<uint8_t> data);
    void append(std::vector<uint8_t> data) { entries.push_back(std::move(data)); }
    const std::vector<std::vector<uint8_t>>& items() const { return entries; }

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override;

    friend bool operator==(const BinPack& a, const BinPack& b) { return a.entries == b.entries; }

private:
    std::vector<std::vector<uint8_t>> entries;
};

}  // namespace lanternox_files
