#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::monster {

// Monster entries: data, stats, learnsets, evolutions and personalities.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class MonsterModule : public AbstractModule {
public:
    static const char* name() { return "monster"; }
    static const char* class_name() { return "MonsterModule"; }
    static std::vector<std::string> depends_on() { return {"portrait", "sprite"}; }
    static int sort_order() { return 70; }

    explicit MonsterModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::monster
