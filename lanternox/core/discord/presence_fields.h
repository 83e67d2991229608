#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanternox {

// Fields that a module, a page (or older controller) or an item record shows to the Discord
// presence, under the names its text table reads (presence_texts.cpp): "dungeon_name",
// "langname", "wte_filename", "type", "floor_id", "dungeon.dungeon_id", "list_of_bgps",
// "list_of_w16s". A class derives from it beside its own base; the presence finds it with
// dynamic_cast. A field the object does not have is nothing, and the presence then shows the ROM
// text instead.
class PresenceFields {
public:
    virtual ~PresenceFields() = default;

    virtual std::optional<std::string> presence_text(std::string_view /*field*/) const { return std::nullopt; }
    virtual std::optional<int64_t> presence_number(std::string_view /*field*/) const { return std::nullopt; }
    // Entry `index` of a list field; nothing as well when the index lies outside the list.
    virtual std::optional<std::string> presence_list_entry(std::string_view /*field*/, int64_t /*index*/) const {
        return std::nullopt;
    }

protected:
    PresenceFields() = default;
    PresenceFields(const PresenceFields&) = default;
    PresenceFields& operator=(const PresenceFields&) = default;
};

}  // namespace lanternox
