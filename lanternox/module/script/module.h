#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::script {

// Script maps and their scenes.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class ScriptModule : public AbstractModule {
public:
    static const char* name() { return "script"; }
    static const char* class_name() { return "ScriptModule"; }
    static std::vector<std::string> depends_on() { return {"map_bg"}; }
    static int sort_order() { return 50; }

    explicit ScriptModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::script
