#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::lists {

// The game's lists and value tables kept in the binaries.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class ListsModule : public AbstractModule {
public:
    static const char* name() { return "lists"; }
    static const char* class_name() { return "ListsModule"; }
    static std::vector<std::string> depends_on() { return {"monster", "map_bg"}; }
    static int sort_order() { return 20; }

    explicit ListsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::lists
