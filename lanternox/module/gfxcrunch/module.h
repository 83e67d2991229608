#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::gfxcrunch {

// The external sprite converter; it has no entries of its own.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class GfxcrunchModule : public AbstractModule {
public:
    static const char* name() { return "gfxcrunch"; }
    static const char* class_name() { return "GfxcrunchModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 0; }

    explicit GfxcrunchModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::gfxcrunch
