#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::map_bg {

// Ground map backgrounds.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class MapBgModule : public AbstractModule {
public:
    static const char* name() { return "map_bg"; }
    static const char* class_name() { return "MapBgModule"; }
    static std::vector<std::string> depends_on() { return {"tiled_img"}; }
    static int sort_order() { return 120; }

    explicit MapBgModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::map_bg
