/*
 * Compares status page data field by field and adds the icon and title to the base text.
 */
#include "lanternox/core/modules/widget/status_page_data.h"

namespace lanternox {

bool LxStatusPageData::equals(const ItemRecord& other) const {
    const auto* data = dynamic_cast<const LxStatusPageData*>(&other);
    return data != nullptr && data->icon_name == icon_name && data->title == title && data->description == description;
}

std::string LxStatusPageData::to_string() const {
    // The description is left out of this text.
    return ItemRecord::to_string() + "(" + icon_name + ", " + title + ")";
}

}  // namespace lanternox
