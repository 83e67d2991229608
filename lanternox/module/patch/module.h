#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::patch {

// Built-in and custom assembly patches and the effect code of items, moves and special processes.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class PatchModule : public AbstractModule {
public:
    static const char* name() { return "patch"; }
    static const char* class_name() { return "PatchModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 10; }

    explicit PatchModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::patch
