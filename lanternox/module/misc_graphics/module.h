#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::misc_graphics {

// Fonts, textures and other graphics.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class MiscGraphicsModule : public AbstractModule {
public:
    static const char* name() { return "misc_graphics"; }
    static const char* class_name() { return "MiscGraphicsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 800; }

    explicit MiscGraphicsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::misc_graphics
