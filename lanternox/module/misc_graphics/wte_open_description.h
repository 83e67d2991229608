#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/types/item_data.h"

namespace lanternox::misc_graphics {

// The item data of a texture row: the .wte file (or member of DUNGEON/dungeon.bin), its
// same-stem .wtu when there is one, and whether both live in the container.
class WteOpenDescription : public ItemRecord, public PresenceFields {
public:
    explicit WteOpenDescription(std::string wte, std::optional<std::string> wtu = std::nullopt,
                                bool in_container = false)
        : wte_filename(std::move(wte)), wtu_filename(std::move(wtu)), in_dungeon_bin(in_container) {}

    std::string wte_filename;
    std::optional<std::string> wtu_filename;
    bool in_dungeon_bin = false;

    bool equals(const ItemRecord& other) const override {
        const auto& description = static_cast<const WteOpenDescription&>(other);
        return wte_filename == description.wte_filename && wtu_filename == description.wtu_filename &&
               in_dungeon_bin == description.in_dungeon_bin;
    }
    std::string to_string() const override { return "WteOpenDescription(" + wte_filename + ")"; }
    // "wte_filename": the texture's name, for the presence line.
    std::optional<std::string> presence_text(std::string_view field) const override {
        if (field == "wte_filename") return wte_filename;
        return std::nullopt;
    }
};

}  // namespace lanternox::misc_graphics
