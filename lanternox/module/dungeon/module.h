#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::dungeon {

// Dungeons, their floors and fixed rooms.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class DungeonModule : public AbstractModule {
public:
    static const char* name() { return "dungeon"; }
    static const char* class_name() { return "DungeonModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 210; }

    explicit DungeonModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::dungeon
