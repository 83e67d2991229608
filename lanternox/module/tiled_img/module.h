#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::tiled_img {

// Hosts the tile-editing kit (animation context, tile and palette providers, tiled drawers) that
// the map background and dungeon graphics editors build on. It keeps no state, adds no tree
// entries and answers no open requests.
class TiledImgModule : public AbstractModule {
public:
    static const char* name() { return "tiled_img"; }
    static const char* class_name() { return "TiledImgModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 0; }

    explicit TiledImgModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::tiled_img
