#pragma once

#include <functional>
#include <optional>

#include "lanternox/core/types/item_data.h"

namespace lanternox {

class AbstractModule;
class ViewClass;

// What the main window shows: the module and item data of the entry whose view was requested
// last, and the class of the view shown (null before any view was shown).
struct ShownView {
    AbstractModule* module = nullptr;
    const ViewClass* view_class = nullptr;
    std::optional<ItemData> item_data{};
};

// Modules that must know the shown view (to apply something to "the open monster") ask here; the
// main window answers while it exists. Main thread only.
using ShownViewSource = std::function<ShownView()>;
void set_shown_view_source(ShownViewSource source);
// An empty ShownView when no main window answers.
ShownView shown_view();

}  // namespace lanternox
