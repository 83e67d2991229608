#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::sprite {

// Monster and object sprites.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class SpriteModule : public AbstractModule {
public:
    static const char* name() { return "sprite"; }
    static const char* class_name() { return "SpriteModule"; }
    static std::vector<std::string> depends_on() { return {"gfxcrunch"}; }
    static int sort_order() { return 130; }

    explicit SpriteModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::sprite
