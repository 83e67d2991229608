#pragma once

#include <string>

#include "lanternox/core/types/item_data.h"

namespace lanternox {

class AbstractModule;
class ViewClass;

// The data of one navigation entry: what it shows and which view of which module it opens.
// Build it with designated initialisers; the tree copies it, so changing it later changes nothing.
struct ItemTreeEntry {
    std::string icon{};  // icon name
    std::string name{};
    AbstractModule* module = nullptr;
    const ViewClass* view_class = nullptr;
    ItemData item_data{};
    // Read back from a row it is always false; adding and updating ignore it.
    bool modified = false;
};

}  // namespace lanternox
