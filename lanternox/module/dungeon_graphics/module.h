#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::dungeon_graphics {

// Dungeon tilesets and backgrounds.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class DungeonGraphicsModule : public AbstractModule {
public:
    static const char* name() { return "dungeon_graphics"; }
    static const char* class_name() { return "DungeonGraphicsModule"; }
    static std::vector<std::string> depends_on() { return {"tiled_img"}; }
    static int sort_order() { return 220; }

    explicit DungeonGraphicsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::dungeon_graphics
