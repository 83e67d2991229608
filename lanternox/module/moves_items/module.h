#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::moves_items {

// Move and item data, item lists and sort keys.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class MovesItemsModule : public AbstractModule {
public:
    static const char* name() { return "moves_items"; }
    static const char* class_name() { return "MovesItemsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 75; }

    explicit MovesItemsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::moves_items
