#pragma once

#include <string>

#include "lanternox/core/types/item_data.h"

namespace lanternox {

// The item data of a status page: a large icon (icon-theme name), a title and a description.
// Editors derive empty marker types from it to tell their folders apart; the page treats them all
// alike.
class LxStatusPageData : public ItemRecord {
public:
    LxStatusPageData(std::string icon_name_, std::string title_, std::string description_)
        : icon_name(std::move(icon_name_)), title(std::move(title_)), description(std::move(description_)) {}

    std::string icon_name;
    std::string title;
    std::string description;

    bool equals(const ItemRecord& other) const override;
    std::string to_string() const override;
};

}  // namespace lanternox
